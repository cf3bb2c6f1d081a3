// Content folders of an installed product made hidden: project folders, the
// pop-up elements folder of Zolvik, and the Elements folders of the virtual sets.
//
// The folder values end in a backslash, so relative parts are appended directly.
// A path that does not fit the path limit is never cut short into another path:
// that folder is left alone. A folder value that is not absolute, or does not
// end in its backslash (appending would reach a sibling), changes nothing.
//
// Run deferred, as the system, in folders a user may be able to write: every
// folder is reached and changed as system_change.h says, so a user's link on
// the way hides nothing.
#include "adjust/system_change.h"
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/folder_value.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"

namespace {

// Which product's sets are hidden, by the running package's product code, in
// the order the codes are compared. The content libraries keep their folder in
// a value of their own and fall back to the product's folder.
struct ElementsRow {
    cat::Product product;
    const char* key;
    const char* own_folder_value;  // nullptr: InstallDir only
    bool samples_layout;
};

const ElementsRow kElementsRows[] = {
    {cat::VX_E1, cat::kVantyxDemoKey, nullptr, true},   {cat::VX_K1, cat::kVantyxKeyKey, nullptr, false},
    {cat::VX_K2, cat::kVantyxKeyKey, nullptr, true},    {cat::VX_E2, cat::kVantyxKeyKey, "KTL1Dir", false},
    {cat::VX_E3, cat::kVantyxKeyKey, "KTL2Dir", false}, {cat::VX_E4, cat::kVantyxKeyKey, "KTL3Dir", false},
    {cat::VX_E5, cat::kVantyxKeyKey, "KTL4Dir", false},
};

// In the samples layout the sets lie in one sub-folder per run of names, by
// the name's 1-based position in the list. The fourth run shares the third's
// sub-folder: there is no fourth.
struct SamplesFolder {
    unsigned last_position;
    const char* folder;
};

const SamplesFolder kSamplesFolders[] = {
    {14, "KTL1 Samples\\"},
    {26, "KTL2 Samples\\"},
    {50, "KTL3 Samples\\"},
};
static_assert(cat::kVirtualSetCount == 50, "the samples layout covers 50 set names");

const char* SamplesFolderOf(unsigned position) {
    for (const SamplesFolder& s : kSamplesFolders) {
        if (position <= s.last_position) return s.folder;
    }
    return "";
}

const ElementsRow* RowOf(const char* product_code) {
    for (const ElementsRow& row : kElementsRows) {
        if (rov::TextEqualNoCase(product_code, cat::kProductCode[row.product])) return &row;
    }
    return nullptr;
}

}  // namespace

uint32_t body::HideProjectDirectories(plat::InstallerHandle session) {
    char install_dir[plat::kMaxPath];
    if (!rov::ReadProperty(session, rov::reader::HideProjectDirectories, "INSTALLDIR", install_dir,
                           sizeof(install_dir)))
        return 0;
    if (!rov::IsAppendableFolder(install_dir)) return 0;
    char projects_dir[plat::kMaxPath];
    if (!rov::TextJoin(projects_dir, sizeof(projects_dir), {install_dir, "Projects"})) return 0;
    rov::ReachedEntry reached;
    if (!reached.Open(projects_dir, plat::EntryAccess::Hold)) return 0;
    plat::FileHandle projects = reached.get();

    // Each project folder gets exactly the hidden bit: read-only, system and
    // archive go, so a read-only project folder ends up hidden and writable.
    // The names come from the held folder and are opened inside it; a link
    // among them is no project folder and stays as it is.
    if (rov::PlainAttributes(projects, true) != plat::kInvalidAttributes) {
        plat::FindEntry entry;
        for (bool first = true; plat::NextEntryBelow(projects, first, &entry); first = false) {
            // A folder whose path would not fit the path limit is left alone,
            // as a by-path change could not have reached it.
            char folder_path[plat::kMaxPath];
            if ((entry.attributes & plat::kAttrDirectory) == 0 || rov::TextEqual(entry.name, ".") ||
                rov::TextEqual(entry.name, "..") ||
                !rov::TextJoin(folder_path, sizeof(folder_path), {projects_dir, "\\", entry.name})) {
                continue;
            }
            rov::FileHolder folder(plat::OpenEntryBelow(projects, entry.name, plat::EntryAccess::Attributes));
            if (folder.get() != nullptr && rov::PlainAttributes(folder.get(), true) != plat::kInvalidAttributes) {
                plat::SetEntryBasics(folder.get(), plat::kAttrHidden, 0);
            }
        }
    }
    return 0;
}

uint32_t body::HidePVElementsDirectories(plat::InstallerHandle) {
    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, cat::kZolvikKey, plat::kKeyRead)) return 0;
    char install_dir[plat::kMaxPath];
    if (!rov::ReadRegText(key.get(), "InstallDir", install_dir, sizeof(install_dir))) return 0;
    if (!rov::IsAppendableFolder(install_dir)) return 0;
    char folder[plat::kMaxPath];
    if (!rov::TextJoin(folder, sizeof(folder), {install_dir, "Content\\Pictures\\Pop Ups\\Pop Up Elements"})) return 0;
    rov::ReachedEntry elements;
    if (elements.Open(folder, plat::EntryAccess::Attributes))
        plat::SetEntryBasics(elements.get(), plat::kAttrHidden, 0);
    return 0;
}

uint32_t body::HideElementDirectories(plat::InstallerHandle session) {
    char product_code[plat::kMaxPath];
    if (!rov::ReadProperty(session, rov::reader::HideElementDirectories, "ProductCode", product_code,
                           sizeof(product_code)))
        return 0;
    const ElementsRow* row = RowOf(product_code);
    if (row == nullptr) return 0;

    rov::KeyHolder key;
    if (!key.Open(plat::RegRoot::LocalMachine, row->key, plat::kKeyRead)) return 0;
    char content_dir[plat::kMaxPath];
    bool read = row->own_folder_value != nullptr &&
                rov::ReadRegText(key.get(), row->own_folder_value, content_dir, sizeof(content_dir));
    if (!read && !rov::ReadRegText(key.get(), "InstallDir", content_dir, sizeof(content_dir))) return 0;
    // The value read is the folder: a content library's own value that is
    // relative, or lacks its final backslash, does not fall back to
    // InstallDir, it ends the entry.
    if (!rov::IsAppendableFolder(content_dir)) return 0;
    char sets_dir[plat::kMaxPath];
    if (!rov::TextJoin(sets_dir, sizeof(sets_dir), {content_dir, "Content\\Virtual Sets\\"})) return 0;

    // Each Elements folder keeps every bit it had and gains the hidden one.
    for (unsigned i = 0; i < cat::kVirtualSetCount; ++i) {
        char candidate[plat::kMaxPath];
        const char* samples = row->samples_layout ? SamplesFolderOf(i + 1) : "";
        if (!rov::TextJoin(candidate, sizeof(candidate), {sets_dir, samples, cat::kVirtualSet[i], "\\Elements"})) {
            continue;
        }
        rov::ReachedEntry elements;
        if (!elements.Open(candidate, plat::EntryAccess::Attributes)) continue;
        uint32_t attributes = rov::PlainAttributes(elements.get(), true);
        if (attributes != plat::kInvalidAttributes)
            plat::SetEntryBasics(elements.get(), attributes | plat::kAttrHidden, 0);
    }
    return 0;
}
