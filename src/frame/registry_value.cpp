#include "frame/registry_value.h"

namespace rov {

bool KeyHolder::Open(plat::RegRoot root, const char* path, uint32_t access) {
    if (key_ != nullptr) {
        plat::CloseKey(key_);
        key_ = nullptr;
    }
    plat::RegKey key = nullptr;
    if (plat::OpenKey(root, path, access, &key) != plat::kErrSuccess) return false;
    key_ = key;
    return true;
}

bool ReadRegText(plat::RegKey key, const char* name, char* buffer, uint32_t capacity) {
    if (key == nullptr || capacity == 0) return false;
    uint32_t size = capacity;
    if (plat::QueryValue(key, name, nullptr, buffer, &size) != plat::kErrSuccess || size > capacity) {
        buffer[0] = '\0';
        return false;
    }
    if (size > 0 && buffer[size - 1] == '\0') return true;
    if (size < capacity) {
        buffer[size] = '\0';
        return true;
    }
    buffer[0] = '\0';
    return false;
}

bool ReadRegNumber(plat::RegKey key, const char* name, uint32_t* number) {
    if (key == nullptr) return false;
    uint32_t value = 0;
    uint32_t size = sizeof(value);
    if (plat::QueryValue(key, name, nullptr, &value, &size) != plat::kErrSuccess) return false;
    *number = value;
    return true;
}

}  // namespace rov
