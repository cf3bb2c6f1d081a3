// Waiting until no other installation is running.
#include "frame/entries.h"
#include "frame/text.h"
#include "platform/clock.h"
#include "platform/modules.h"
#include "platform/os_version.h"
#include "platform/processes.h"

namespace {

const uint32_t kPollMs = 1000;
const char kInstallerProgram[] = "MSIEXEC.EXE";

// On NT the installer service keeps a process of its own, so one alone does not
// mean another installation runs; elsewhere any installer process counts as busy.
const int32_t kBusyCountNt = 2;
const int32_t kBusyCountOther = 1;

// Installer processes running now; 1 when the list cannot be read.
int32_t CountInstallerProcesses() {
    plat::ProcessSnapshot snapshot = plat::OpenProcessSnapshot();
    if (snapshot == nullptr) return 1;
    plat::ProcessEntry entry;
    int32_t count = 1;
    if (plat::FirstProcess(snapshot, &entry)) {
        count = 0;
        do {
            // Only the end of the name is looked at, so a full path counts too.
            if (rov::TextEndsWithNoCase(entry.exe_name, kInstallerProgram)) ++count;
        } while (plat::NextProcess(snapshot, &entry));
    }
    plat::CloseProcessSnapshot(snapshot);
    return count;
}

}  // namespace

extern "C" int16_t ROV_ENTRY InstallerIdle() {
    // The installer library is looked up, never called: being there is the test.
    plat::Library msi = plat::LoadNamedLibrary("msi.dll");
    if (msi == nullptr) return 0;
    if (!plat::HasExport(msi, "MsiQueryProductStateA")) {
        plat::ReleaseLibrary(msi);
        return 0;
    }
    const int32_t busy = plat::OsPlatformId() == plat::kPlatformWin32Nt ? kBusyCountNt : kBusyCountOther;
    while (CountInstallerProcesses() >= busy) plat::SleepFor(kPollMs);
    plat::ReleaseLibrary(msi);
    return 1;
}
