// _ModifyFileTime@4: Presvia's new-user profile files get a fresh last-write
// time, so the program takes them for newer than a user's own copies.
#include "adjust/system_change.h"
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/folder_value.h"
#include "frame/registry_value.h"
#include "frame/text.h"

uint32_t body::ModifyFileTime(plat::InstallerHandle) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, cat::kPresviaKey, plat::kKeyRead)) return 0;
    char profiles_dir[plat::kMaxPath];
    if (!rov::ReadRegText(key.get(), "InstallDir", profiles_dir, sizeof(profiles_dir))) return 0;
    if (!rov::IsAbsoluteFolder(profiles_dir)) return 0;
    // Appended as it stands: a value ending in a backslash gives a doubled
    // separator, which the file system reads as one.
    if (!rov::TextAppend(profiles_dir, sizeof(profiles_dir), "\\Bin\\NewUserProfiles\\")) return 0;

    // A file that is missing, or whose path does not fit, is passed over; so
    // is one reached through a link a user made (system_change.h).
    for (unsigned i = 0; i < cat::kProfileFileCount; ++i) {
        char path[plat::kMaxPath];
        if (rov::TextJoin(path, sizeof(path), {profiles_dir, cat::kProfileFile[i]})) {
            rov::StampWriteTime(path);
        }
    }
    return 0;
}
