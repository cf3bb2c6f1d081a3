// _RemoveBinFile@4: Presvia's cached installer package must go before the
// installation; when it cannot be deleted the user is asked to do it by hand
// (immediate only: a deferred action can reach neither the user nor a property).
#include "adjust/system_change.h"
#include "frame/entries.h"
#include "frame/folder_value.h"
#include "frame/property.h"
#include "frame/text.h"
#include "platform/message_box.h"

namespace {

const char kPackage[] = "Bin\\inst\\PVBin.msi";
const char kMessage[] = "Please delete the following file Before installation.\n ";
const char kCaption[] = "File Need to Remove";

// The installer's UILevel values at which a custom action may ask the user:
// Full UI (5) and Reduced UI (4). Windows Installer itself shows no dialog of
// an action below them; at Basic UI (3: msiexec /qb, /passive, unattended with
// a progress bar) and without UI (2: /qn) nobody is there to answer a box,
// often not even on a desktop anyone sees (an installation run as the system
// account).
const char kFullUiLevel[] = "5";
const char kReducedUiLevel[] = "4";

enum class Outcome { Absent, Deleted, Kept };

// Reached as system_change.h says, so a user's link on the way deletes
// nothing, and cleared and deleted through the handle it was checked on. A
// package another program keeps from being deleted is opened for its
// attributes alone: they are cleared and it is kept. Absent also stands for
// an attribute change that fails.
Outcome ClearAndDelete(const char* path) {
    rov::ReachedEntry package;
    bool may_delete = package.Open(path, plat::EntryAccess::Remove);
    if (!may_delete && !package.Open(path, plat::EntryAccess::Attributes)) return Outcome::Absent;
    uint32_t attributes = plat::EntryAttributes(package.get());
    if (attributes == plat::kInvalidAttributes || !plat::SetEntryBasics(package.get(), plat::kAttrArchive, 0)) {
        return Outcome::Absent;
    }
    bool file = (attributes & plat::kAttrDirectory) == 0;
    return may_delete && file && plat::DeleteEntry(package.get()) ? Outcome::Deleted : Outcome::Kept;
}

}  // namespace

uint32_t body::RemoveBinFile(plat::InstallerHandle session) {
    rov::PropertySource properties(session, rov::reader::RemoveBinFile);
    char path[plat::kMaxPath];
    if (!properties.Read("INSTALLDIR", path, sizeof(path))) return 0;
    // An empty or relative folder would delete below the current folder, and
    // one without its final backslash in a sibling folder.
    if (!rov::IsAppendableFolder(path)) return 0;
    // A path that does not fit names another file once cut: leave it alone.
    if (!rov::TextAppend(path, sizeof(path), kPackage)) return 0;

    // Archive alone clears read-only, hidden and system so the delete can work.
    // A failure here is also how a missing package shows.
    Outcome outcome = ClearAndDelete(path);
    if (outcome != Outcome::Kept) return 0;
    // Deferred, the entry runs as the system, which deletes what the user's
    // token could not; where even that fails there is nobody to ask (the box
    // would open on a desktop nobody sees) and no property the package could
    // still read.
    if (properties.RunsFromData()) return 0;

    rov::WriteProperty(session, "QKPVBinExists", "1");
    // Below Reduced UI the box would wait, unseen, for ever and the
    // installation with it; the property alone tells the package. A level that
    // cannot be read is taken as one nobody answers.
    char ui_level[8];
    bool asks = properties.Read("UILevel", ui_level, sizeof(ui_level)) &&
                (rov::TextEqual(ui_level, kFullUiLevel) || rov::TextEqual(ui_level, kReducedUiLevel));
    if (!asks) return 0;
    // Room for the message with any path that fits the path limit: the user
    // sees the whole path to delete. The box runs in the installer's
    // custom-action server, which is not the foreground process: without these
    // flags it opens behind the installer's window.
    char message[sizeof(kMessage) + plat::kMaxPath];
    rov::TextCopy(message, sizeof(message), kMessage);
    rov::TextAppend(message, sizeof(message), path);
    plat::ShowMessageBox(message, kCaption, plat::kMbOkCancel | plat::kMbSetForeground | plat::kMbTopmost);
    return 0;
}
