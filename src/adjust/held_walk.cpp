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

Found Examine(const HeldFolders& held, const char* name, const char* path, plat::EntryAccess access,
              Examined* found) {
    auto open = [&](plat::EntryAccess a) {
        return held.Empty() ? plat::OpenEntry(name, a) : plat::OpenEntryBelow(held.Innermost(), name, a);
    };
    found->entry = nullptr;
    found->administrative = false;
    plat::FileHandle entry = open(access);
    bool granted = entry != nullptr;
    if (!granted) entry = open(plat::EntryAccess::Look);
    if (entry == nullptr) return Found::Nothing;
    uint32_t attributes = plat::EntryAttributes(entry);
    if (attributes != plat::kInvalidAttributes && (attributes & plat::kAttrReparsePoint) != 0) {
        bool known = plat::EntryReparseTarget(entry, path, found->target, plat::kMaxPath);
        found->administrative = known && plat::EntryOwnedByAdministration(entry);
        plat::CloseFile(entry);
        return known ? Found::Link : Found::Nothing;
    }
    if (attributes != plat::kInvalidAttributes && granted) {
        found->entry = entry;
        return (attributes & plat::kAttrDirectory) != 0 ? Found::Folder : Found::File;
    }
    plat::CloseFile(entry);
    return Found::Nothing;
}

}  // namespace rov
