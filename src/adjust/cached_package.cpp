// _RemoveBinFile@4: Presvia's cached installer package must go before the
// installation; when it cannot be deleted the user is asked to do it by hand.
#include "frame/entries.h"
#include "frame/property.h"
#include "frame/text.h"
#include "platform/files.h"
#include "platform/message_box.h"

namespace {

const char kPackage[] = "Bin\\inst\\PVBin.msi";
const char kMessage[] = "Please delete the following file Before installation.\n ";
const char kCaption[] = "File Need to Remove";

}  // namespace

uint32_t body::RemoveBinFile(plat::InstallerHandle session) {
    char path[plat::kMaxPath];
    if (!rov::ReadProperty(session, "INSTALLDIR", path, sizeof(path))) return 0;
    // A path that does not fit names another file once cut: leave it alone.
    if (!rov::TextAppend(path, sizeof(path), kPackage)) return 0;

    // Archive alone clears read-only, hidden and system so the delete can work.
    // A failure here is also how a missing package shows.
    if (!plat::SetAttributes(path, plat::kAttrArchive)) return 0;
    if (plat::RemoveFile(path)) return 0;

    rov::WriteProperty(session, "QKPVBinExists", "1");
    // Room for the message with any path that fits the path limit: the user
    // sees the whole path to delete.
    char message[sizeof(kMessage) + plat::kMaxPath];
    rov::TextCopy(message, sizeof(message), kMessage);
    rov::TextAppend(message, sizeof(message), path);
    plat::ShowMessageBox(message, kCaption, plat::kMbOkCancel);
    return 0;
}
