// Registry of the simulated machine: case-insensitive key and value names, keys
// that refuse write access, values of any type copied as stored.
#include <cstring>

#include "platform/registry.h"
#include "sim/machine.h"

namespace plat {

struct RegKeyObject {
    sim::RegKeyNode* node;
};

uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key) {
    sim::Machine& m = sim::current();
    *key = nullptr;
    sim::RegKeyNode* node = m.find_key(root, path == nullptr ? "" : path);
    if (node == nullptr) return kErrFileNotFound;
    const uint32_t kWriteBits = 0x0006;  // KEY_SET_VALUE | KEY_CREATE_SUB_KEY
    if (node->deny_write && (access & kWriteBits) != 0) return kErrAccessDenied;
    *key = new RegKeyObject{node};
    ++m.open_keys;
    return kErrSuccess;
}

uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    if (key == nullptr) return kErrInvalidHandle;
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

void CloseKey(RegKey key) {
    if (key == nullptr) return;
    --sim::current().open_keys;
    delete key;
}

}  // namespace plat
