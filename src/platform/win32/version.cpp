// Version resources: version.dll.
#include <windows.h>

#include "platform/version.h"

namespace plat {

uint32_t VersionInfoSize(const char* path) {
    DWORD ignored = 0;
    return GetFileVersionInfoSizeA(path, &ignored);
}

bool VersionInfoRead(const char* path, uint32_t size, void* block) {
    return GetFileVersionInfoA(path, 0, size, block) != FALSE;
}

bool VersionRoot(const void* block, FixedVersion* version) {
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block, "\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    version->file_ms = info->dwFileVersionMS;
    version->file_ls = info->dwFileVersionLS;
    version->product_ms = info->dwProductVersionMS;
    version->product_ls = info->dwProductVersionLS;
    return true;
}

}  // namespace plat
