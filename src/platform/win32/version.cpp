// Version resources: version.dll, bound for the call
// (platform/bound_libraries.h). Without it no version block is read.
#include <windows.h>

#include "platform/version.h"
#include "platform/win32/system_library.h"

namespace plat {

using win32::BoundFunctionAs;
using win32::kVersionLibrary;

uint32_t VersionInfoSize(const char* path) {
    auto size = BoundFunctionAs<decltype(&GetFileVersionInfoSizeA)>(kVersionLibrary, "GetFileVersionInfoSizeA");
    if (size == nullptr) return 0;
    DWORD ignored = 0;
    return size(path, &ignored);
}

bool VersionInfoRead(const char* path, uint32_t size, void* block) {
    auto read = BoundFunctionAs<decltype(&GetFileVersionInfoA)>(kVersionLibrary, "GetFileVersionInfoA");
    return read != nullptr && read(path, 0, size, block) != FALSE;
}

bool VersionRoot(const void* block, FixedVersion* version) {
    auto query = BoundFunctionAs<decltype(&VerQueryValueA)>(kVersionLibrary, "VerQueryValueA");
    if (query == nullptr) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!query(block, "\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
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
