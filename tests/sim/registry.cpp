// Registry of the simulated machine: case-insensitive key and value names, keys
// that refuse write access, values of any type copied as stored. Each handle
// keeps the access it was opened with, and every operation checks the right it
// needs on it, as Windows does.
#include <cstring>
#include <iterator>

#include "platform/registry.h"
#include "sim/machine.h"

namespace plat {

struct RegKeyObject {
    sim::RegKeyNode* node;
    uint32_t access;
};

namespace {
// What a key closed to writing refuses: changing it, and deleting it.
const uint32_t kRefusedByClosedKey = kKeySetValue | kKeyCreateSubKey | kKeyDelete;

bool Refuses(const sim::RegKeyNode& node, uint32_t access) {
    return node.deny_write && (access & kRefusedByClosedKey) != 0;
}

bool Grants(RegKey key, uint32_t right) { return (key->access & right) == right; }

RegKeyObject* Opened(sim::RegKeyNode* node, uint32_t access) {
    ++sim::current().open_keys;
    return new RegKeyObject{node, access};
}

// parent\path, or nullptr when a key on the way is missing.
sim::RegKeyNode* FindBelow(sim::RegKeyNode* parent, const char* path) {
    sim::RegKeyNode* node = parent;
    for (const std::string& part : sim::SplitPath(path == nullptr ? "" : path)) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}
}  // namespace

uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key) {
    sim::Machine& m = sim::current();
    *key = nullptr;
    sim::RegKeyNode* node = m.find_key(root, path == nullptr ? "" : path);
    if (node == nullptr) return kErrFileNotFound;
    if (Refuses(*node, access)) return kErrAccessDenied;
    *key = Opened(node, access);
    return kErrSuccess;
}

// The parent handle's own rights do not matter for a relative open.
uint32_t OpenSubKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key) {
    *key = nullptr;
    if (parent == nullptr) return kErrInvalidHandle;
    sim::RegKeyNode* node = FindBelow(parent->node, subkey);
    if (node == nullptr) return kErrFileNotFound;
    if (Refuses(*node, access)) return kErrAccessDenied;
    *key = Opened(node, access);
    return kErrSuccess;
}

uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    if (key == nullptr) return kErrInvalidHandle;
    if (!Grants(key, kKeyQueryValue)) return kErrAccessDenied;
    sim::Machine& m = sim::current();
    if (m.stager != nullptr) m.stager->value(m, *key->node, name == nullptr ? "" : name, data == nullptr ? 0 : *size);
    auto it = key->node->values.find(name == nullptr ? "" : name);
    if (it == key->node->values.end()) return kErrFileNotFound;
    const sim::RegValue& value = it->second;
    if (type != nullptr) *type = value.type;
    uint32_t capacity = *size;
    *size = static_cast<uint32_t>(value.data.size());
    if (data == nullptr) return kErrSuccess;
    if (value.data.size() > capacity) return kErrMoreData;
    std::memcpy(data, value.data.data(), value.data.size());
    return kErrSuccess;
}

uint32_t CreateKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key) {
    *key = nullptr;
    if (parent == nullptr) return kErrInvalidHandle;
    sim::RegKeyNode* node = parent->node;
    for (const std::string& part : sim::SplitPath(subkey == nullptr ? "" : subkey)) {
        auto& slot = node->subkeys[part];
        if (!slot) {
            if (!Grants(parent, kKeyCreateSubKey) || node->deny_write) {
                if (!slot) node->subkeys.erase(part);
                return kErrAccessDenied;
            }
            slot = std::make_unique<sim::RegKeyNode>();
        }
        node = slot.get();
    }
    if (Refuses(*node, access)) return kErrAccessDenied;
    *key = Opened(node, access);
    return kErrSuccess;
}

uint32_t SetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
    if (key == nullptr) return kErrInvalidHandle;
    if (!Grants(key, kKeySetValue)) return kErrAccessDenied;
    if (key->node->fail_value_writes || key->node->failing_values.count(name == nullptr ? "" : name) != 0) {
        return kErrAccessDenied;
    }
    key->node->values[name == nullptr ? "" : name] =
        sim::RegValue{type, std::string(static_cast<const char*>(data), size)};
    return kErrSuccess;
}

uint32_t EnumSubKey(RegKey key, uint32_t index, char* name, uint32_t capacity) {
    if (key == nullptr) return kErrInvalidHandle;
    if (!Grants(key, kKeyEnumerateSubKeys)) return kErrAccessDenied;
    if (index >= key->node->subkeys.size()) return kErrNoMoreItems;
    auto it = key->node->subkeys.begin();
    std::advance(it, index);
    const std::string& found = it->first;
    if (found.size() + 1 > capacity) return kErrMoreData;
    std::memcpy(name, found.c_str(), found.size() + 1);
    return kErrSuccess;
}

// Windows opens the key itself for DELETE; the parent handle's rights do not matter.
uint32_t DeleteKey(RegKey parent, const char* subkey) {
    if (parent == nullptr) return kErrInvalidHandle;
    std::vector<std::string> parts = sim::SplitPath(subkey == nullptr ? "" : subkey);
    if (parts.empty()) return kErrInvalidParameter;
    std::string leaf = parts.back();
    parts.pop_back();
    sim::RegKeyNode* holder = parent->node;
    for (const std::string& part : parts) {
        auto it = holder->subkeys.find(part);
        if (it == holder->subkeys.end()) return kErrFileNotFound;
        holder = it->second.get();
    }
    auto it = holder->subkeys.find(leaf);
    if (it == holder->subkeys.end()) return kErrFileNotFound;
    if (Refuses(*it->second, kKeyDelete) || !it->second->subkeys.empty()) return kErrAccessDenied;
    holder->subkeys.erase(it);
    return kErrSuccess;
}

void CloseKey(RegKey key) {
    if (key == nullptr) return;
    --sim::current().open_keys;
    delete key;
}

}  // namespace plat
