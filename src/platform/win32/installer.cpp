// Windows Installer: msi.dll, bound for the call (platform/bound_libraries.h).
// Every call is passed through unchanged; the installer's own contract is the
// one the header states. Without the library or the function a call fails as
// the installer fails it: no property read or written, the state unknown, no
// version.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include "platform/installer.h"
#include "platform/win32/system_library.h"

namespace plat {

using win32::BoundFunctionAs;
using win32::kInstallerLibrary;

uint32_t GetProperty(InstallerHandle session, const char* name, char* buffer, uint32_t* count) {
    auto get = BoundFunctionAs<decltype(&MsiGetPropertyA)>(kInstallerLibrary, "MsiGetPropertyA");
    if (get == nullptr) return ERROR_PROC_NOT_FOUND;
    DWORD n = *count;
    UINT result = get(static_cast<MSIHANDLE>(session), name, buffer, &n);
    *count = n;
    return result;
}

uint32_t SetProperty(InstallerHandle session, const char* name, const char* value) {
    auto set = BoundFunctionAs<decltype(&MsiSetPropertyA)>(kInstallerLibrary, "MsiSetPropertyA");
    if (set == nullptr) return ERROR_PROC_NOT_FOUND;
    return set(static_cast<MSIHANDLE>(session), name, value);
}

int32_t ProductState(const char* product_code) {
    auto query = BoundFunctionAs<decltype(&MsiQueryProductStateA)>(kInstallerLibrary, "MsiQueryProductStateA");
    if (query == nullptr) return kStateUnknown;
    return query(product_code);
}

int32_t FeatureState(const char* product_code, const char* feature) {
    auto query = BoundFunctionAs<decltype(&MsiQueryFeatureStateA)>(kInstallerLibrary, "MsiQueryFeatureStateA");
    if (query == nullptr) return kStateUnknown;
    return query(product_code, feature);
}

uint32_t FileVersionText(const char* path, char* buffer, uint32_t* count) {
    auto read = BoundFunctionAs<decltype(&MsiGetFileVersionA)>(kInstallerLibrary, "MsiGetFileVersionA");
    if (read == nullptr) return ERROR_PROC_NOT_FOUND;
    DWORD n = *count;
    UINT result = read(path, buffer, &n, nullptr, nullptr);
    *count = n;
    return result;
}

}  // namespace plat
