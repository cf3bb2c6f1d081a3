// Registry of the simulated machine: case-insensitive key and value names, keys
// that refuse write access, values of any type copied as stored.
#include <cstring>

#include "platform/registry.h"
#include "sim/machine.h"

namespace plat {

struct RegKeyObject {
    sim::RegKeyNode* node;
    uint32_t access;
};

namespace {
const uint32_t kWriteBits = 0x0006;  // KEY_SET_VALUE | KEY_CREATE_SUB_KEY

RegKeyObject* Opened(sim::RegKeyNode* node, uint32_t access) {
    ++sim::current().open_keys;
    return new RegKeyObject{node, access};
}
}  // namespace

uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key) {
    sim::Machine& m = sim::current();
    *key = nullptr;
    sim::RegKeyNode* node = m.find_key(root, path == nullptr ? "" : path);
    if (node == nullptr) return kErrFileNotFound;
    if (node->deny_write && (access & kWriteBits) != 0) return kErrAccessDenied;
    *key = Opened(node, access);
    return kErrSuccess;
}

uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    if (key == nullptr) return kErrInvalidHandle;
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
            if ((parent->access & 0x0004) == 0 || node->deny_write) {  // KEY_CREATE_SUB_KEY
                if (!slot) node->subkeys.erase(part);
                return kErrAccessDenied;
            }
            slot = std::make_unique<sim::RegKeyNode>();
        }
        node = slot.get();
    }
    if (node->deny_write && (access & kWriteBits) != 0) return kErrAccessDenied;
    *key = Opened(node, access);
    return kErrSuccess;
}

uint32_t SetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
    if (key == nullptr) return kErrInvalidHandle;
    if ((key->access & 0x0002) == 0) return kErrAccessDenied;  // KEY_SET_VALUE
    if (key->node->fail_value_writes || key->node->failing_values.count(name == nullptr ? "" : name) != 0) {
        return kErrAccessDenied;
    }
    key->node->values[name == nullptr ? "" : name] =
        sim::RegValue{type, std::string(static_cast<const char*>(data), size)};
    return kErrSuccess;
}

uint32_t DeleteTree(RegKey parent, const char* subkey) {
    if (parent == nullptr) return kErrInvalidHandle;
    std::vector<std::string> parts = sim::SplitPath(subkey == nullptr ? "" : subkey);
    if (parts.empty()) return kErrInvalidParameter;
    sim::RegKeyNode* node = parent->node;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        auto it = node->subkeys.find(parts[i]);
        if (it == node->subkeys.end()) return kErrFileNotFound;
        node = it->second.get();
    }
    auto it = node->subkeys.find(parts.back());
    if (it == node->subkeys.end()) return kErrFileNotFound;
    if (it->second->deny_write) return kErrAccessDenied;
    node->subkeys.erase(it);
    return kErrSuccess;
}

void CloseKey(RegKey key) {
    if (key == nullptr) return;
    --sim::current().open_keys;
    delete key;
}

}  // namespace plat
