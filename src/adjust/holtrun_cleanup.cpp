// Holtrun's leftovers: the "Open" verb of its project-file class, and each
// user's keyboard-shortcut file.
#include "adjust/delete_inside_folder.h"
#include "adjust/folder_search.h"
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/registry_tree.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "platform/shell.h"

namespace {

// Below each profile folder, around the product's folder name.
const char kShortcutsBefore[] = "Local Settings\\Application Data\\Quenrow\\";
const char kShortcutsAfter[] = "\\keyboard shortcuts.txt";

// The folder that holds every user's profile folder: the current user's
// profile folder without its trailing backslashes and its last part. False
// when the shell does not know it or no backslash is left to cut at.
bool ProfilesRoot(char* root) {
    if (!plat::SpecialFolderPath(plat::kFolderProfile, root, false)) return false;
    root[plat::kMaxPath - 1] = '\0';
    for (char* last = rov::TextFindLast(root, '\\'); last != nullptr && last[1] == '\0';
         last = rov::TextFindLast(root, '\\')) {
        *last = '\0';
    }
    char* cut = rov::TextFindLast(root, '\\');
    if (cut == nullptr) return false;
    *cut = '\0';
    return true;
}

}  // namespace

uint32_t body::DeleteHoltrunRegKey(plat::InstallerHandle) {
    rov::KeyHolder shell;
    if (!shell.Open(plat::RegRoot::ClassesRoot, cat::kHoltrunProjectShellKey, plat::kKeyDelete)) return 0;
    rov::DeleteKeyTree(shell.get(), "Open");
    return 0;
}

int16_t body::DeleteHoltrunKeyboardShortcuts(const char* product_folder) {
    // The caller names one folder inside the maker's per-user data folder. Anything
    // that could lead elsewhere (a separator, a drive, a parent reference) or that
    // names nothing is refused, so no file outside that folder can be deleted.
    // A name too long for the path is refused below, where the path is joined.
    if (product_folder == nullptr || product_folder[0] == '\0' || rov::TextEqual(product_folder, "..")) return 0;
    if (rov::TextFindLast(product_folder, '\\') != nullptr || rov::TextFindLast(product_folder, '/') != nullptr ||
        rov::TextFindLast(product_folder, ':') != nullptr) {
        return 0;
    }
    char root[plat::kMaxPath];
    char below[plat::kMaxPath];
    if (!ProfilesRoot(root) ||
        !rov::TextJoin(below, sizeof(below), {kShortcutsBefore, product_folder, kShortcutsAfter})) {
        return 0;
    }

    // Every subfolder of the root counts, whether or not a user owns it; most
    // hold no such file, which is normal. The name is inserted as text. Each
    // profile belongs to its user: its file is reached only through folders
    // held inside it.
    rov::FolderSearch walk;
    char profile[plat::kMaxPath];
    while (rov::NextSubfolder(&walk, root, profile, sizeof(profile))) rov::DeleteInsideFolder(profile, below);
    return 0;
}
