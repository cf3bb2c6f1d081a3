#include "adjust/delete_inside_folder.h"

#include "frame/text.h"
#include "platform/files.h"

namespace rov {

namespace {

// Reparse points followed on the way down before it is given up (a loop of
// them would never end; Windows XP and Server 2003 stop after 31, later
// Windows after 63). The way through Vista's compatibility junctions takes two.
const unsigned kMaxTurns = 8;
// Folders held at once: the root and those on the way below it.
const unsigned kMaxHeld = 12;

// The folders held open, from the root down, until the file is deleted.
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
    bool Empty() const { return count_ == 0; }
    // The folder held last, inside which the next name is opened.
    plat::FileHandle Innermost() const { return held_[count_ - 1]; }

private:
    plat::FileHandle held_[kMaxHeld] = {};
    unsigned count_ = 0;
};

// What one part of the way is, opened as itself.
enum class Found { Nothing, Folder, File, Link };

// Opens one part of the way as itself, to hold it, or with the right to
// delete it when it is the last; without either right when those are
// refused. The root (nothing held yet) is opened by its path, every other
// part by its name inside the innermost held folder. A folder is held (added
// to held); a file is held in *file for the caller; a reparse point's target
// (path: the part's path by name) is put in target and the link closed.
// Nothing: missing, unreadable, or a folder or file that cannot be held (a
// folder that refuses listing is walked only as a reparse point, as Windows'
// compatibility junctions are; a last part that does not open to be deleted
// is left in place).
Found Examine(const char* name, const char* path, bool last, HeldFolders* held, plat::FileHandle* file,
              char* target) {
    auto open = [&](plat::EntryAccess access) {
        return held->Empty() ? plat::OpenEntry(name, access) : plat::OpenEntryBelow(held->Innermost(), name, access);
    };
    plat::FileHandle entry = open(last ? plat::EntryAccess::Delete : plat::EntryAccess::Hold);
    bool holding = entry != nullptr;
    if (!holding) entry = open(plat::EntryAccess::Look);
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
    uint32_t length = TextLength(folder);
    if (TextFitLength(target, length) != length) return nullptr;
    char start[plat::kMaxPath];
    if (!TextCopyPrefix(start, sizeof(start), target, length) || !TextEqualNoCase(start, folder)) return nullptr;
    if (target[length] == '\0') return target + length;
    return target[length] == '\\' ? target + length + 1 : nullptr;
}

}  // namespace

bool DeleteInsideFolder(const char* root, const char* below) {
    char rest[plat::kMaxPath];  // the names still to walk, joined by backslashes
    if (!TextCopy(rest, sizeof(rest), below)) return false;
    HeldFolders held;
    plat::FileHandle file = nullptr;
    char target[plat::kMaxPath];
    // The root itself must be a folder, not a link to one elsewhere.
    if (Examine(root, root, false, &held, &file, target) != Found::Folder) {
        if (file != nullptr) plat::CloseFile(file);
        return false;
    }
    char walked[plat::kMaxPath];  // the path of the innermost held folder
    if (!TextCopy(walked, sizeof(walked), root)) return false;
    for (unsigned turns = 0;;) {
        char name[plat::kMaxPath];
        const char* separator = TextFind(rest, "\\");
        uint32_t name_length = separator != nullptr ? static_cast<uint32_t>(separator - rest) : TextLength(rest);
        const char* after = separator != nullptr ? separator + 1 : rest + name_length;
        char path[plat::kMaxPath];
        if (!TextCopyPrefix(name, sizeof(name), rest, name_length) || name[0] == '\0' || TextEqual(name, ".") ||
            TextEqual(name, "..") || !TextJoin(path, sizeof(path), {walked, "\\", name})) {
            return false;
        }
        char next[plat::kMaxPath];
        file = nullptr;
        switch (Examine(name, path, *after == '\0', &held, &file, target)) {
            case Found::Nothing:
                return false;
            case Found::Folder:
                if (*after == '\0' || !TextCopy(next, sizeof(next), after)) return false;
                TextCopy(rest, sizeof(rest), next);
                TextCopy(walked, sizeof(walked), path);
                break;
            case Found::File: {
                // Deleted through the handle it was checked on; a file on
                // the way, where a folder should be, ends the walk.
                bool deleted = *after == '\0' && plat::DeleteEntry(file);
                plat::CloseFile(file);
                return deleted;
            }
            case Found::Link: {
                const char* inside = PartBelow(target, root);
                if (inside == nullptr || ++turns > kMaxTurns) return false;
                const char* joint = (*inside != '\0' && *after != '\0') ? "\\" : "";
                if (!TextJoin(next, sizeof(next), {inside, joint, after}) || next[0] == '\0') return false;
                TextCopy(rest, sizeof(rest), next);
                TextCopy(walked, sizeof(walked), root);
                held.ReleaseFrom(1);
                break;
            }
        }
    }
}

}  // namespace rov
