// Holtrun's leftovers: the "Open" verb of its project-file class, and each
// user's keyboard-shortcut file.
#include "adjust/folder_search.h"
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

// Reparse points followed on the way down one profile before it is given up
// (a loop of them would never end; Windows XP and Server 2003 stop after 31,
// later Windows after 63). The way through Vista's compatibility junctions
// takes two.
const unsigned kMaxTurns = 8;
// Folders held at once: the profile folder and those on the way below it.
const unsigned kMaxHeld = 12;

// The folders held open, from the profile folder down, until the file is
// deleted (see DeleteInsideProfile).
class HeldFolders {
public:
    HeldFolders() = default;
    ~HeldFolders() { ReleaseFrom(0); }
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // Takes the folder over; false (and it is closed) when no room is left.
    bool Add(plat::FileHandle folder) {
        if (count_ == kMaxHeld) {
            plat::CloseFile(folder);
            return false;
        }
        held_[count_++] = folder;
        return true;
    }
    // Closes all but the first keep.
    void ReleaseFrom(unsigned keep) {
        while (count_ > keep) plat::CloseFile(held_[--count_]);
    }

private:
    plat::FileHandle held_[kMaxHeld] = {};
    unsigned count_ = 0;
};

// What one part of the way is, opened as itself.
enum class Found { Nothing, Folder, File, Link };

// Opens the entry at path without following it; the last part of the way,
// the file to delete, with the right to delete it. A folder is held (added to
// held); a file is held in *file for the caller; a reparse point's target is
// put in target and the link closed. Nothing: missing, unreadable, or a folder
// or file that cannot be held (a folder that refuses listing is walked only as
// a reparse point, as Windows' compatibility junctions are; a last part that
// does not open to be deleted is left in place).
Found Examine(const char* path, bool last, HeldFolders* held, plat::FileHandle* file, char* target) {
    plat::FileHandle entry = plat::OpenEntry(path, last ? plat::EntryAccess::Delete : plat::EntryAccess::Hold);
    bool holding = entry != nullptr;
    if (!holding) entry = plat::OpenEntry(path, plat::EntryAccess::Look);
    if (entry == nullptr) return Found::Nothing;
    uint32_t attributes = plat::EntryAttributes(entry);
    if (attributes != plat::kInvalidAttributes && (attributes & plat::kAttrReparsePoint) != 0) {
        bool known = plat::EntryReparseTarget(entry, path, target, plat::kMaxPath);
        plat::CloseFile(entry);
        return known ? Found::Link : Found::Nothing;
    }
    if (attributes != plat::kInvalidAttributes && holding) {
        if ((attributes & plat::kAttrDirectory) == 0) {
            *file = entry;
            return Found::File;
        }
        return held->Add(entry) ? Found::Folder : Found::Nothing;
    }
    plat::CloseFile(entry);
    return Found::Nothing;
}

// The part of target below folder ("" for folder itself), or nullptr when
// target lies elsewhere. Letter case aside, as the file system compares names.
const char* PartBelow(const char* target, const char* folder) {
    uint32_t length = rov::TextLength(folder);
    if (rov::TextFitLength(target, length) != length) return nullptr;
    char start[plat::kMaxPath];
    if (!rov::TextCopyPrefix(start, sizeof(start), target, length) || !rov::TextEqualNoCase(start, folder)) {
        return nullptr;
    }
    if (target[length] == '\0') return target + length;
    return target[length] == '\\' ? target + length + 1 : nullptr;
}

// Deletes the keyboard-shortcut file of one profile, but only inside that
// profile folder. The profile belongs to its user, who can turn any folder on
// the way into a junction, or the file into a link, to steer an elevated
// delete onto a file of their choosing elsewhere.
//
// The way is walked part by part from the profile folder. A reparse point on
// it (Vista's "Local Settings" and "Application Data" are junctions into
// "AppData\Local") is followed only when its target lies inside the profile
// folder: the walk then starts again at the profile folder, by the names of
// the target, with the parts still to go after the link. Any other reparse
// point, or one whose target cannot be read, passes the profile over. So the
// path finally deleted is made of the profile folder and plain folders below
// it, none of them a reparse point.
//
// Nothing is left between the check and the delete. The file is opened as
// itself (a link is not followed) with the right to delete it, checked
// through that handle to be a plain file, and marked for deletion through the
// same handle (ntdll's file disposition, which Windows 2000 has too): nothing
// is opened by name after the check. Each folder on the way stays held open,
// sharing reading only, from its check until the delete is done, so none can
// be renamed, removed or replaced by a link; the file, held by the open that
// deletes it, cannot be removed so that its emptied folder is made a
// junction (a hold keeps out only writers of data, not the attribute writer
// that plants a junction in an empty folder). An open that deletes on close
// is not used: it would delete whatever it reached before it could be checked.
void DeleteInsideProfile(const char* profile, const char* product_folder) {
    char rest[plat::kMaxPath];  // the names still to walk, joined by backslashes
    if (!rov::TextJoin(rest, sizeof(rest), {kShortcutsBefore, product_folder, kShortcutsAfter})) return;
    HeldFolders held;
    plat::FileHandle unused = nullptr;
    char target[plat::kMaxPath];
    // The profile folder itself must be a folder, not a link to one elsewhere.
    if (Examine(profile, false, &held, &unused, target) != Found::Folder) {
        if (unused != nullptr) plat::CloseFile(unused);
        return;
    }
    char walked[plat::kMaxPath];  // the folder reached, a plain one, held
    if (!rov::TextCopy(walked, sizeof(walked), profile)) return;
    for (unsigned turns = 0;;) {
        char name[plat::kMaxPath];
        const char* separator = rov::TextFind(rest, "\\");
        uint32_t name_length = separator != nullptr ? static_cast<uint32_t>(separator - rest) : rov::TextLength(rest);
        const char* after = separator != nullptr ? separator + 1 : rest + name_length;
        char path[plat::kMaxPath];
        if (!rov::TextCopyPrefix(name, sizeof(name), rest, name_length) ||
            !rov::TextJoin(path, sizeof(path), {walked, "\\", name})) {
            return;
        }
        char next[plat::kMaxPath];
        plat::FileHandle file = nullptr;
        switch (Examine(path, *after == '\0', &held, &file, target)) {
            case Found::Nothing:
                return;
            case Found::Folder:
                if (*after == '\0' || !rov::TextCopy(next, sizeof(next), after)) return;
                rov::TextCopy(rest, sizeof(rest), next);
                rov::TextCopy(walked, sizeof(walked), path);
                break;
            case Found::File:
                // Deleted through the handle it was checked on; a file on
                // the way, where a folder should be, ends the walk.
                if (*after == '\0') plat::DeleteEntry(file);
                plat::CloseFile(file);
                return;
            case Found::Link: {
                const char* below = PartBelow(target, profile);
                if (below == nullptr || ++turns > kMaxTurns) return;
                const char* joint = (*below != '\0' && *after != '\0') ? "\\" : "";
                if (!rov::TextJoin(next, sizeof(next), {below, joint, after}) || next[0] == '\0') return;
                rov::TextCopy(rest, sizeof(rest), next);
                rov::TextCopy(walked, sizeof(walked), profile);
                held.ReleaseFrom(1);
                break;
            }
        }
    }
}

}  // namespace

uint32_t body::DeleteHoltrunRegKey(plat::InstallerHandle) {
    rov::KeyHolder shell;
    if (!shell.Open(plat::RegRoot::ClassesRoot, "Holtrun.Project\\shell", plat::kKeyDelete)) return 0;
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
    if (!ProfilesRoot(root)) return 0;

    // Every subfolder of the root counts, whether or not a user owns it; most
    // hold no such file, which is normal. The name is inserted as text.
    rov::FolderSearch walk;
    char profile[plat::kMaxPath];
    while (rov::NextSubfolder(&walk, root, profile, sizeof(profile))) DeleteInsideProfile(profile, product_folder);
    return 0;
}
