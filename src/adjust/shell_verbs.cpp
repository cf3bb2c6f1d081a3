// The player's two verbs on presentation files, "Open with Marquel" and "Run in
// Marquel", below the shell key of the newest PowerPoint document class that is
// registered on the machine; and their removal.
//
// Explorer runs the command lines written here whenever a user picks a verb, so
// a command is written whole or not at all: a cut command line or a property
// that can close a quoted argument would make Explorer run something else.
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/folder_value.h"
#include "frame/property.h"
#include "frame/registry_tree.h"
#include "frame/registry_value.h"
#include "frame/text.h"

namespace {

// Document classes "PowerPoint.Show.12" down to "PowerPoint.Show.1".
const uint32_t kNewestClassVersion = 12;
const uint32_t kShellKeyCapacity = 64;

const char kOpenVerb[] = "Open with Marquel";
const char kOpenVerbCommand[] = "Open with Marquel\\command";
const char kOpenMenuText[] = "Open &with Marquel";
const char kRunVerb[] = "Run in Marquel";
const char kRunVerbCommand[] = "Run in Marquel\\command";
const char kRunMenuText[] = "Run &in Marquel";

// The command lines and the folder are built in the platform's path limit; the
// version is read into 32 characters.
const uint32_t kCommandCapacity = plat::kMaxPath;
const uint32_t kVersionCapacity = 32;

// "PowerPoint.Show.<version>\shell"; version is 1 to 12, written without leading zeros.
void ShellKeyPath(uint32_t version, char* path) {
    char digits[3] = {};
    if (version >= 10) {
        digits[0] = static_cast<char>('0' + version / 10);
        digits[1] = static_cast<char>('0' + version % 10);
    } else {
        digits[0] = static_cast<char>('0' + version);
    }
    rov::TextCopy(path, kShellKeyCapacity, "PowerPoint.Show.");
    rov::TextAppend(path, kShellKeyCapacity, digits);
    rov::TextAppend(path, kShellKeyCapacity, "\\shell");
}

// Opens the shell key of one document class with full access; a key that is
// missing or refuses full access does not count.
bool OpenShellKey(uint32_t version, rov::KeyHolder* key) {
    char path[kShellKeyCapacity];
    ShellKeyPath(version, path);
    return key->Open(plat::RegRoot::ClassesRoot, path, plat::kKeyAllAccess);
}

// A double quote would end the quoted program or argument it stands in and let
// the rest of the property choose what runs; a control character has no place
// in a command line. (No trail byte of a double-byte code page lies below 0x40
// or is 0x7F, so testing bytes finds only real characters.)
bool SafeInCommand(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != '\0'; ++p) {
        if (*p == '"' || *p < 0x20 || *p == 0x7F) return false;
    }
    return true;
}

// "<folder>Bin\Launcher.exe" /lh<exe=Marquel.exe> /lh<ver=<version>> /lh<cls=<class>> "/lh<path=<folder>Bin\>" "%1"
bool BuildOpenCommand(const char* folder, const char* version, char* command) {
    const char* const pieces[] = {
        "\"",
        folder,
        "Bin\\Launcher.exe\"",
        " /lh<exe=Marquel.exe>",
        " /lh<ver=",
        version,
        ">",
        " /lh<cls=",
        cat::kWindowClassName[cat::WC_MARQUEL],
        ">",
        " \"/lh<path=",
        folder,
        "Bin\\>\"",
        " \"%1\"",
    };
    return rov::TextJoin(command, kCommandCapacity, pieces);
}

// Creates (or opens) shell\subkey with full access and sets its default value.
// 0 on success, else the error of the creation or of the value write.
uint32_t WriteVerbEntry(plat::RegKey shell, const char* subkey, const char* text) {
    plat::RegKey key = nullptr;
    uint32_t result = plat::CreateKey(shell, subkey, plat::kKeyAllAccess, &key);
    if (result != plat::kErrSuccess) return result;
    result = plat::SetValue(key, nullptr, plat::kRegSz, text, rov::TextLength(text) + 1);
    plat::CloseKey(key);
    return result;
}

// The verb's menu text, then its command only when the menu text was written.
void WriteVerb(plat::RegKey shell, const char* verb, const char* menu_text, const char* command_key,
               const char* command) {
    if (WriteVerbEntry(shell, verb, menu_text) == plat::kErrSuccess) WriteVerbEntry(shell, command_key, command);
}

}  // namespace

uint32_t body::PowerPointShellExtInstall(plat::InstallerHandle session) {
    // Only the newest registered class gets the verbs, whatever happens below.
    rov::KeyHolder shell;
    uint32_t version = kNewestClassVersion;
    while (version >= 1 && !OpenShellKey(version, &shell)) --version;
    if (version == 0) return 0;

    // One character more than the property's capacity, for the final backslash:
    // a folder that then passes the path limit makes a command that does not fit.
    char folder[kCommandCapacity + 1];
    char product_version[kVersionCapacity];
    rov::PropertySource properties(session, rov::reader::PowerPointShellExtInstall);
    if (!properties.Read("INSTALLDIR", folder, kCommandCapacity)) return 0;
    if (!properties.Read("ProductVersion", product_version, sizeof(product_version))) return 0;
    // An empty or relative folder would point the verbs at a launcher below
    // whatever folder Explorer's process has current when a user picks one.
    if (!rov::IsAbsoluteFolder(folder)) return 0;
    if (!SafeInCommand(folder) || !SafeInCommand(product_version)) return 0;
    const char* last_backslash = rov::TextFindLast(folder, '\\');
    if (last_backslash == nullptr || last_backslash[1] != '\0') rov::TextAppend(folder, sizeof(folder), "\\");

    // A command that does not fit its buffer skips its verb: half a command line
    // would start another program. The run command holds the open command.
    char open_command[kCommandCapacity];
    char run_command[kCommandCapacity];
    bool open_fits = BuildOpenCommand(folder, product_version, open_command);
    bool run_fits = open_fits && rov::TextJoin(run_command, sizeof(run_command), {open_command, " /autopresent"});

    if (open_fits) WriteVerb(shell.get(), kOpenVerb, kOpenMenuText, kOpenVerbCommand, open_command);
    if (run_fits) WriteVerb(shell.get(), kRunVerb, kRunMenuText, kRunVerbCommand, run_command);
    return 0;
}

uint32_t body::PowerPointShellExtUninstall(plat::InstallerHandle) {
    // The uninstall does not know which class the install chose: it walks down
    // from the newest until one class has lost both verbs.
    for (uint32_t version = kNewestClassVersion; version >= 1; --version) {
        rov::KeyHolder shell;
        if (!OpenShellKey(version, &shell)) continue;
        if (rov::DeleteKeyTree(shell.get(), kOpenVerb) != plat::kErrSuccess) continue;
        if (rov::DeleteKeyTree(shell.get(), kRunVerb) == plat::kErrSuccess) break;
    }
    return 0;
}
