// _RunDefrag@4: opens the system's disk defragmenter and returns at once; what
// becomes of it is the user's business.
#include "frame/entries.h"
#include "frame/system_file.h"
#include "platform/shell.h"

uint32_t body::RunDefrag(plat::InstallerHandle) {
    // The system's own console file: an .msc file runs what it names, so one
    // planted in the current folder must never be the one opened.
    char console[plat::kMaxPath];
    if (rov::SystemFilePath(rov::SystemFolder::kSystem, "dfrg.msc", console)) {
        plat::ShellPerform("open", console, nullptr, nullptr, plat::kShowNormal);
    }
    return 0;
}
