// Staging a machine state in a real Windows registry (Wine's), through the
// same keys the Windows Installer reads, so that it reports the product and
// feature states a test asks for without installing anything.
//
// The registry views: the library reads the maker's keys, the system's and
// the classes in the view of its own width, which is this program's (a 32-bit
// program on 64-bit Windows sees HKLM\Software through Wow6432Node). Wine's
// msi.dll reads the installer's product and feature registration in the 64-bit
// view whatever the width of its caller.
//
// Product states: 5 (installed for this machine), 1 (advertised), 2 (installed
// for another user), -1 (unknown).  Feature states: 3 (local), 4 (source),
// 2 (absent), 1 (advertised), -1 (unknown feature).  Every key written is
// remembered; Reset() deletes them all (restoring write access first), so one
// process can stage scenario after scenario.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace wstage {

const REGSAM kLibraryView = sizeof(void*) == 4 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;
const REGSAM kInstallerView = KEY_WOW64_64KEY;

// "{12345678-9ABC-DEF0-1234-56789ABCDEF0}" -> "87654321CBA90FED2143658709BADCFE"
// (each group reversed by character, the last two groups by byte pairs).
// Empty when the text is not a braced GUID.
std::string Squished(const std::string& braced);

// The 20-character form of a GUID the installer stores in feature-component lists.
std::string Packed85(const std::string& braced);

// "\\?\" + path with doubled backslashes made single, for the wide functions
// that take paths past the path limit.
std::wstring LongPath(const std::string& path);

// Why this machine cannot make a junction (symbolic false) or a symbolic link,
// found out once by making one in the temporary folder; "" when it can.
std::string CannotMakeLinks(bool symbolic);

class Machine {
public:
    ~Machine() { Reset(); }

    // False (with Error() set) when a key cannot be written or the state
    // cannot be staged here.
    bool Product(const std::string& code, int state);
    bool Feature(const std::string& code, const std::string& feature, int state);

    // Registry contents under HKLM or HKCU, in the library's view unless told
    // otherwise.  `path` is below the root.
    bool Key(HKEY root, const std::string& path, REGSAM view = kLibraryView);
    bool StringValue(HKEY root, const std::string& path, const std::string& name, const std::string& value,
                     REGSAM view = kLibraryView);
    bool DwordValue(HKEY root, const std::string& path, const std::string& name, DWORD value,
                    REGSAM view = kLibraryView);
    // A value of any type, its bytes as stored.
    bool Value(HKEY root, const std::string& path, const std::string& name, DWORD type, const std::string& bytes);
    // The key stays readable; opening it for writing fails with access denied.
    bool DenyWrite(HKEY root, const std::string& path);

    // A folder (path ending in a backslash) or a file, parents made as needed;
    // paths may pass the path limit.  A file with a product version is a small
    // program whose version resource holds it (and the file version, or the
    // product version again when that is empty); a file without one is empty.
    // `base` is a program with a version resource to copy and restamp.
    bool File(const std::string& path, const std::string& product_version, const std::string& file_version,
              const std::string& base);

    // The attributes of a staged file or folder, replacing all its bits.
    bool Attributes(const std::string& path, DWORD attributes);
    // Its creation and last-write times.
    bool Times(const std::string& path, const FILETIME& when);
    // Keeps it open for writing with no sharing until Reset: another program's
    // open for writing and delete fail with a sharing violation.
    bool HoldOpen(const std::string& path);
    // A junction (a folder ending in a backslash; target a full path) or a
    // symbolic link (a folder or a file; target full or taken from the link's
    // folder) at path, parents made as needed; with denies_listing its security
    // refuses listing it to everyone, as Windows' compatibility junctions do.
    bool Link(const std::string& path, const std::string& target, bool symbolic, bool denies_listing);

    // Removes everything staged since the last Reset.
    void Reset();

    const std::string& Error() const { return error_; }

private:
    bool Create(HKEY root, const std::string& path, REGSAM view, HKEY* out);
    bool Fail(const std::string& what, LONG code);
    void Remember(HKEY root, const std::string& path, REGSAM view);

    struct Staged {
        HKEY root;
        std::string path;
        REGSAM view;
    };
    std::vector<Staged> staged_;         // top-most keys created, deleted by Reset
    std::vector<Staged> locked_;         // keys whose write access was taken away
    std::vector<std::wstring> folders_;  // top-most folders created, removed by Reset
    std::vector<HANDLE> held_;           // files kept open, closed by Reset
    std::string error_;
};

}  // namespace wstage
