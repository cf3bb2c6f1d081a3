#include "adjust/delete_inside_folder.h"

#include "adjust/held_walk.h"
#include "frame/text.h"
#include "platform/files.h"

namespace rov {

namespace {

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
    Examined found;
    // The root itself must be a folder, not a link to one elsewhere.
    Found root_kind = Examine(held, root, root, plat::EntryAccess::Hold, &found);
    FileHolder root_entry(found.entry);
    if (root_kind != Found::Folder || !held.Add(root_entry.Release())) return false;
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
        // The last part is opened with the right to delete it, the folders
        // on the way to be held.
        bool last = *after == '\0';
        switch (Examine(held, name, path, last ? plat::EntryAccess::Delete : plat::EntryAccess::Hold, &found)) {
            case Found::Nothing:
                return false;
            case Found::Folder:
                if (last) {
                    FileHolder folder(found.entry);
                    return false;
                }
                if (!held.Add(found.entry) || !TextCopy(next, sizeof(next), after)) return false;
                TextCopy(rest, sizeof(rest), next);
                TextCopy(walked, sizeof(walked), path);
                break;
            case Found::File: {
                // Deleted through the handle it was checked on; a file on
                // the way, where a folder should be, ends the walk.
                FileHolder file(found.entry);
                return last && plat::DeleteEntry(file.get());
            }
            case Found::Link: {
                const char* inside = PartBelow(found.target, root);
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
