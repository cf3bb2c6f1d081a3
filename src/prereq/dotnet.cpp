// Whether the .NET Framework 1.1 runtime is installed, from its setup
// registration. No other .NET release is looked for.
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/property.h"
#include "frame/registry_value.h"

namespace {

// Installed when "Install" reads, whatever its stored type, as the 32-bit
// number 1: a text "1", a value longer than 4 bytes, any other number or no
// value at all mean not installed.
bool DotNetTest() {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, cat::kDotNet11Key, plat::kKeyRead)) return false;
    uint32_t install = 0;
    return rov::ReadRegNumber(key.get(), "Install", &install) && install == 1;
}

}  // namespace

uint32_t body::IsDotNetInstalled(plat::InstallerHandle session) {
    // Written either way: a stale "Installed" from an earlier run is removed.
    if (DotNetTest()) {
        rov::WriteProperty(session, "QKDotNet", "Installed");
    } else {
        rov::RemoveProperty(session, "QKDotNet");
    }
    return 0;
}

int16_t body::IsDotNetExists() { return DotNetTest() ? 1 : 0; }
