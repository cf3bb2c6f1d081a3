// Windows Installer: msi.dll, linked at load time. Every call is passed through
// unchanged; the installer's own contract is the one the header states.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include "platform/installer.h"

namespace plat {

uint32_t GetProperty(InstallerHandle session, const char* name, char* buffer, uint32_t* count) {
    DWORD n = *count;
    UINT result = MsiGetPropertyA(static_cast<MSIHANDLE>(session), name, buffer, &n);
    *count = n;
    return result;
}

uint32_t SetProperty(InstallerHandle session, const char* name, const char* value) {
    return MsiSetPropertyA(static_cast<MSIHANDLE>(session), name, value);
}

int32_t ProductState(const char* product_code) {
    return MsiQueryProductStateA(product_code);
}

int32_t FeatureState(const char* product_code, const char* feature) {
    return MsiQueryFeatureStateA(product_code, feature);
}

uint32_t FileVersionText(const char* path, char* buffer, uint32_t* count) {
    DWORD n = *count;
    UINT result = MsiGetFileVersionA(path, buffer, &n, nullptr, nullptr);
    *count = n;
    return result;
}

}  // namespace plat
