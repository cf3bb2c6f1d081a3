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

// Counts the installer processes running now into *count; false when the
// process list cannot be read (no snapshot, or its first record fails).
bool CountInstallerProcesses(int32_t* count) {
    plat::ProcessSnapshot snapshot = plat::OpenProcessSnapshot();
    if (snapshot == nullptr) return false;
    plat::ProcessEntry entry;
    bool readable = plat::FirstProcess(snapshot, &entry);
    *count = 0;
    if (readable) {
        do {
            // Only the end of the name is looked at, so a full path counts too.
            if (rov::TextEndsWithNoCase(entry.exe_name, kInstallerProgram)) ++*count;
        } while (plat::NextProcess(snapshot, &entry));
    }
    plat::CloseProcessSnapshot(snapshot);
    return readable;
}

}  // namespace

int16_t body::InstallerIdle() {
    // The installer library is looked up, never called: being there is the test.
    // Only the copy in the system folder counts; one beside the host is never
    // loaded.
    plat::Library msi = plat::LoadSystemLibrary("msi.dll");
    if (msi == nullptr) return 0;
    if (!plat::HasExport(msi, "MsiQueryProductStateA")) {
        plat::ReleaseLibrary(msi);
        return 0;
    }
    const int32_t busy = plat::OsPlatformId() == plat::kPlatformWin32Nt ? kBusyCountNt : kBusyCountOther;
    // A list that cannot be read tells nothing about other installations, and
    // would tell nothing on the next poll either: it ends the wait rather than
    // keep this installation waiting for ever.
    int32_t running = 0;
    while (CountInstallerProcesses(&running) && running >= busy) plat::SleepFor(kPollMs);
    plat::ReleaseLibrary(msi);
    return 1;
}
