#include "adjust/system_change.h"

#include "adjust/held_walk.h"
#include "frame/folder_value.h"
#include "frame/text.h"
#include "platform/clock.h"

namespace rov {

namespace {

const char* SkipSeparators(const char* p) {
    while (*p == '\\') ++p;
    return p;
}

}  // namespace

void ReachedEntry::Close() {
    entry_.Reset(nullptr);
    held_.ReleaseFrom(0);
}

bool ReachedEntry::Open(const char* path, plat::EntryAccess access) {
    Close();
    char way[plat::kMaxPath];  // the full path still to reach, from its volume root
    if (!TextCopy(way, sizeof(way), path)) return false;
    for (unsigned turns = 0;; ++turns) {
        held_.ReleaseFrom(0);
        const uint32_t root_length = VolumeRootLength(way);
        char walked[plat::kMaxPath];  // the path of the innermost held folder
        if (root_length == 0 || !TextCopyPrefix(walked, sizeof(walked), way, root_length)) return false;
        // The volume root cannot be renamed, removed or made a link: it is
        // looked at, not held, so no other program's open of it gets in the way.
        FileHolder root(plat::OpenEntry(walked, plat::EntryAccess::Look));
        if (root.get() == nullptr || PlainAttributes(root.get(), true) == plat::kInvalidAttributes) return false;
        held_.Add(root.Release());
        const char* rest = SkipSeparators(way + root_length);
        if (*rest == '\0') return false;  // the volume root itself is never changed
        char next[plat::kMaxPath];
        for (;;) {
            const char* separator = TextFind(rest, "\\");
            const uint32_t name_length =
                separator != nullptr ? static_cast<uint32_t>(separator - rest) : TextLength(rest);
            const char* after = SkipSeparators(rest + name_length);
            const bool last = *after == '\0';
            char name[plat::kMaxPath];
            char part_path[plat::kMaxPath];
            if (!TextCopyPrefix(name, sizeof(name), rest, name_length) || TextEqual(name, ".") ||
                TextEqual(name, "..")) {
                return false;
            }
            const char* joint = walked[TextLength(walked) - 1] == '\\' ? "" : "\\";
            if (!TextJoin(part_path, sizeof(part_path), {walked, joint, name})) return false;
            Examined found;
            Found kind = Examine(held_, name, part_path, last ? access : plat::EntryAccess::Hold, &found);
            if (kind == Found::Folder || kind == Found::File) {
                if (last) {
                    entry_.Reset(found.entry);
                    return true;
                }
                // A file where a folder should be ends the walk.
                FileHolder part(found.entry);
                if (kind == Found::File || !held_.Add(part.Release())) return false;
                TextCopy(walked, sizeof(walked), part_path);
                rest = after;
                continue;
            }
            // A link an administrator made on the way is followed from its
            // target's volume root, with the names still to go after it.
            // A folder held to be listed is one more folder on the way; any
            // other target must not be a link.
            bool on_the_way = !last || access == plat::EntryAccess::Hold;
            if (kind == Found::Nothing || !on_the_way || !found.administrative || turns >= kMaxTurns) return false;
            if (!TextJoin(next, sizeof(next), {found.target, "\\", after})) return false;
            break;
        }
        TextCopy(way, sizeof(way), next);
    }
}

uint32_t PlainAttributes(plat::FileHandle entry, bool want_folder) {
    uint32_t attributes = plat::EntryAttributes(entry);
    if (attributes == plat::kInvalidAttributes || (attributes & plat::kAttrReparsePoint) != 0 ||
        ((attributes & plat::kAttrDirectory) != 0) != want_folder) {
        return plat::kInvalidAttributes;
    }
    return attributes;
}

void StampWriteTime(const char* path) {
    uint64_t now = plat::SystemTimeNow();
    ReachedEntry file;
    if (!file.Open(path, plat::EntryAccess::Attributes) ||
        PlainAttributes(file.get(), false) == plat::kInvalidAttributes) {
        return;
    }
    plat::SetEntryBasics(file.get(), plat::kAttrNormal, 0);
    if (file.Open(path, plat::EntryAccess::Write) && PlainAttributes(file.get(), false) != plat::kInvalidAttributes) {
        plat::SetEntryBasics(file.get(), 0, now);
    }
}

}  // namespace rov
