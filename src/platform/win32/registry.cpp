// Windows registry: advapi32. HKEY values stand in for RegKey directly.
#include <windows.h>

#include "platform/registry.h"

namespace plat {

namespace {

HKEY RootKey(RegRoot root) {
    switch (root) {
        case RegRoot::ClassesRoot:
            return HKEY_CLASSES_ROOT;
        case RegRoot::CurrentUser:
            return HKEY_CURRENT_USER;
        case RegRoot::LocalMachine:
            break;
    }
    return HKEY_LOCAL_MACHINE;
}

}  // namespace

uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key) {
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(RootKey(root), path, 0, access, &opened);
    *key = (result == ERROR_SUCCESS) ? reinterpret_cast<RegKey>(opened) : nullptr;
    return static_cast<uint32_t>(result);
}

uint32_t OpenSubKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key) {
    HKEY opened = nullptr;
    LONG result = RegOpenKeyExA(reinterpret_cast<HKEY>(parent), subkey, 0, access, &opened);
    *key = (result == ERROR_SUCCESS) ? reinterpret_cast<RegKey>(opened) : nullptr;
    return static_cast<uint32_t>(result);
}

uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size) {
    DWORD value_type = 0;
    DWORD n = *size;
    LONG result =
        RegQueryValueExA(reinterpret_cast<HKEY>(key), name, nullptr, &value_type, static_cast<BYTE*>(data), &n);
    *size = n;
    if (type != nullptr) *type = value_type;
    return static_cast<uint32_t>(result);
}

uint32_t CreateKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key) {
    HKEY created = nullptr;
    LONG result = RegCreateKeyExA(reinterpret_cast<HKEY>(parent), subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                  nullptr, &created, nullptr);
    *key = (result == ERROR_SUCCESS) ? reinterpret_cast<RegKey>(created) : nullptr;
    return static_cast<uint32_t>(result);
}

uint32_t SetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size) {
    return static_cast<uint32_t>(
        RegSetValueExA(reinterpret_cast<HKEY>(key), name, 0, type, static_cast<const BYTE*>(data), size));
}

uint32_t EnumSubKey(RegKey key, uint32_t index, char* name, uint32_t capacity) {
    DWORD length = capacity;
    return static_cast<uint32_t>(
        RegEnumKeyExA(reinterpret_cast<HKEY>(key), index, name, &length, nullptr, nullptr, nullptr, nullptr));
}

uint32_t DeleteKey(RegKey parent, const char* subkey) {
    return static_cast<uint32_t>(RegDeleteKeyA(reinterpret_cast<HKEY>(parent), subkey));
}

void CloseKey(RegKey key) { RegCloseKey(reinterpret_cast<HKEY>(key)); }

}  // namespace plat
