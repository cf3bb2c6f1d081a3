#include "adjust/held_walk.h"

namespace rov {

bool HeldFolders::Add(plat::FileHandle folder) {
    if (count_ == kMaxHeld) {
        plat::CloseFile(folder);
        return false;
    }
    held_[count_++] = folder;
    return true;
}

void HeldFolders::ReleaseFrom(unsigned keep) {
    while (count_ > keep) plat::CloseFile(held_[--count_]);
}

Found Examine(const HeldFolders& held, const char* name, const char* path, plat::EntryAccess access, Examined* found) {
    auto open = [&](plat::EntryAccess a) {
        return held.Empty() ? plat::OpenEntry(name, a) : plat::OpenEntryBelow(held.Innermost(), name, a);
    };
    found->entry = nullptr;
    found->administrative = false;
    FileHolder entry(open(access));
    bool granted = entry.get() != nullptr;
    if (!granted) entry.Reset(open(plat::EntryAccess::Look));
    if (entry.get() == nullptr) return Found::Nothing;
    uint32_t attributes = plat::EntryAttributes(entry.get());
    if (attributes == plat::kInvalidAttributes) return Found::Nothing;
    if ((attributes & plat::kAttrReparsePoint) != 0) {
        bool known = plat::EntryReparseTarget(entry.get(), path, found->target, plat::kMaxPath);
        found->administrative = known && plat::EntryOwnedByAdministration(entry.get());
        return known ? Found::Link : Found::Nothing;
    }
    if (!granted) return Found::Nothing;
    found->entry = entry.Release();
    return (attributes & plat::kAttrDirectory) != 0 ? Found::Folder : Found::File;
}

}  // namespace rov
