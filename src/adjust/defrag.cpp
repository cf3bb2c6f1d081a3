// _RunDefrag@4: opens the system's disk defragmenter and returns at once; what
// becomes of it is the user's business.
#include "frame/entries.h"
#include "platform/shell.h"

extern "C" uint32_t ROV_ENTRY RunDefrag(plat::InstallerHandle) {
    plat::ShellPerform("open", "dfrg.msc", nullptr, nullptr, plat::kShowNormal);
    return 0;
}
