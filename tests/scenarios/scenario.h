// Scenarios shared by the native tier (simulated machine) and the Wine tier (a
// real Windows Installer session, registry and file system).
//
// A scenario states its whole world in a few lines: the machine to stage, the
// entry to call by its exported name with its arguments, and what must follow.
// Each tier stages the machine its own way; a tier that cannot stage a case says
// so through `wine_skip`.
#pragma once

#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "frame/entries.h"
#include "host/entry_info.h"
#include "platform/installer.h"
#include "platform/registry.h"

namespace scn {

struct Product {
    std::string code;
    int32_t state;  // as the installer reports it: 5, 2, 1, -1 ...
};

struct Feature {
    std::string code;
    std::string feature;
    int32_t state;  // 3 local, 4 source, ...
};

struct Property {
    std::string name;
    std::string value;  // in expectations, "" means unset
};

struct RegKey {
    plat::RegRoot root;
    std::string path;
    bool deny_write = false;  // opens for reading, refuses KEY_WRITE
};

struct RegValue {
    plat::RegRoot root;
    std::string key;
    std::string name;  // "" is the default value
    uint32_t type;
    std::string bytes;  // as stored, terminator included for texts
};

// Every folder and file a scenario stages lies below this folder, so a tier that
// stages them on a real disk removes the one tree afterwards.
const char kStageRoot[] = "C:\\RovendalStage\\";

// A folder (path ending in a backslash) or a file. A file with a product version
// carries a version resource whose fixed record holds it (dotted "a.b.c.d") and
// the file version (the product version when empty): the installer's file-version
// text is the file version. A file without one has no version resource. Paths
// may pass the path limit (tests of long folders): a tier on a real disk stages
// them as long paths ("\\?\" and the wide functions).
struct File {
    std::string path;
    std::string product_version;
    std::string file_version;
    uint32_t attributes = 0;  // 0: a plain folder, or a file with the archive bit
    // Held open by another program with no sharing while the entry runs:
    // opening it for writing and deleting it fail.
    bool in_use = false;
    // Its attributes cannot be changed (only the simulated machine stages it).
    bool attributes_fixed = false;
    // A reparse point in its place, leading to link_target: a junction (a
    // folder; the target a full path) or, with symbolic_link, a symbolic link
    // (a folder or a file; the target full or taken from the link's folder).
    std::string link_target;
    bool symbolic_link = false;
    // Its security denies listing it to everyone, as that of Windows' own
    // compatibility junctions ("Local Settings", "Application Data") does.
    bool denies_listing = false;
};

// A junction at folder (ending in a backslash) leading to target; with
// compatibility, one as Windows makes for old programs, which nobody may list.
inline File Junction(const std::string& folder, const std::string& target, bool compatibility = false) {
    File f{folder};
    f.link_target = target;
    f.denies_listing = compatibility;
    return f;
}
// A symbolic link at path (a folder when it ends in a backslash) leading to target.
inline File SymbolicLink(const std::string& path, const std::string& target) {
    File f{path};
    f.link_target = target;
    f.symbolic_link = true;
    return f;
}

// A file in the Windows system directory, as a program of the library's width
// sees it (a 32-bit one on 64-bit Windows is shown SysWOW64). The DirectX ladder's files
// ("ddraw.dll", "d3drg8x.dll", "dplayx.dll", "dinput.dll", "d3d8.dll",
// "mpg2splt.ax", "dpnet.dll", "d3d9.dll") that a scenario does not list are
// absent from the system directory.
struct SystemFile {
    std::string name;
    std::optional<std::string> file_version;  // "a.b.c.d"; nullopt: no version resource
};

// The screen's logical pixels per inch, across and down.
struct Display {
    int32_t x;
    int32_t y;
};

// The Internet as the Internet library sees it.
struct Network {
    bool connected;           // InternetGetConnectedState answers yes
    bool site_answers;        // the maker's site (cat::kMakerSite) accepts a connection
    bool open_fails = false;  // InternetOpenA gives no handle
    // An access violation raised inside the library's connected-state query,
    // connection check, handle opening or closing (only the simulated machine
    // can stage one).
    enum Raise { Nowhere, InConnectedState, InCheckConnection, InOpen, InClose } raise = Nowhere;
};

// A shell special folder (SHGetSpecialFolderPathA): CSIDL 0x1C local
// application data, 5 documents, 0x26 program files, 0x28 the user's profile.
struct SpecialFolder {
    int32_t csidl;
    std::string path;
    bool exists = true;  // false: not made yet; a query with the create flag makes it
};

// The Windows folder and the system folder, where the library finds the
// system's own programs and documents. The simulated machine has them in these
// spellings; a Windows tier compares file names without regard to case.
const char kWindowsFolder[] = "C:\\WINDOWS\\";
const char kSystemFolder[] = "C:\\WINDOWS\\system32\\";

// The Windows folder's explorer.exe, as the library starts it.
inline std::string Explorer() { return std::string(kWindowsFolder) + "explorer.exe"; }

// Whether a file the library opened is explorer.exe.
inline bool IsExplorer(const std::string& file) {
    const std::string name = "\\explorer.exe";
    if (file.size() < name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = file[file.size() - name.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != name[i]) return false;
    }
    return true;
}

// The program-files folder the shell gives a program of this build's width on
// 64-bit Windows, where both Wine tiers run: a 32-bit program has its own.
inline const char* ProgramFilesFolder() { return sizeof(void*) == 4 ? "C:\\Program Files (x86)" : "C:\\Program Files"; }

// A top-level window of the desktop, in the system's order (first listed,
// first found). It closes on a close request unless it ignores it; it may
// close by itself once some time has passed (after so many pauses of a wait).
struct Window {
    std::string class_name;
    std::u16string title;
    bool ignores_close = false;
    std::optional<uint32_t> gone_after_ms;
    bool hung = false;  // its thread answers no message
};

// A running process, as the process list names it; it may end after a while.
struct Process {
    std::string exe_name;
    std::optional<uint32_t> ends_after_ms;
};

// The Windows Installer library as a program loading it by name finds it.
enum class InstallerLibrary { Present, Missing, LacksExport };

// Answers to a message box besides its buttons' (IDOK, IDCANCEL): the user
// presses Esc, or closes the box with its close box. Both count as Cancel on
// a box with a Cancel button.
const int32_t kPressEscape = -2;
const int32_t kCloseBox = -1;

struct Machine {
    std::vector<Product> products;
    std::vector<Feature> features;
    std::vector<Property> properties;
    std::vector<RegKey> keys;
    std::vector<RegValue> values;
    std::vector<File> files;
    std::vector<SystemFile> system_files;
    std::optional<Display> display;            // unset: the machine's default
    std::optional<Network> network;            // unset: no connection
    std::vector<SpecialFolder> folders;        // special folders not listed are unknown to the shell
    std::vector<int32_t> message_box_answers;  // the user's answers, in order (IDOK once they run out)
    std::vector<Window> windows;
    std::vector<Process> processes;   // besides those of the system itself
    bool process_list_fails = false;  // no process snapshot can be taken
    uint32_t platform_id = 2;         // the version query's platform: 2 is the NT family
    InstallerLibrary installer_library = InstallerLibrary::Present;
    // The entry runs as a deferred action does on Windows: it can read only
    // CustomActionData, ProductCode and UserSID, write no property and show no
    // message box. Only the simulated machine enforces it: Wine hands a
    // deferred action every property.
    bool deferred = false;

    // Named builders, named as the simulated machine's, for a machine staged
    // with more than its products and features, so that a row says what each
    // part is: Machine().product(cat::VX_K1).key(HKLM, kVantyxKey).
    Machine& product(cat::Product p, int32_t state = plat::kStateDefault) {
        products.push_back(Product{cat::kProductCode[p], state});
        return *this;
    }
    Machine& product(const Product& p) {
        products.push_back(p);
        return *this;
    }
    Machine& feature(const std::string& code, const std::string& name, int32_t state) {
        features.push_back(Feature{code, name, state});
        return *this;
    }
    Machine& property(const std::string& name, const std::string& value) {
        properties.push_back(Property{name, value});
        return *this;
    }
    Machine& key(plat::RegRoot root, const std::string& path, bool deny_write = false) {
        keys.push_back(RegKey{root, path, deny_write});
        return *this;
    }
    Machine& value(plat::RegRoot root, const std::string& key, const std::string& name, uint32_t type,
                   const std::string& bytes) {
        values.push_back(RegValue{root, key, name, type, bytes});
        return *this;
    }
    Machine& value(const RegValue& v) {
        values.push_back(v);
        return *this;
    }
    Machine& text_value(plat::RegRoot root, const std::string& key, const std::string& name, const std::string& text);
    Machine& number_value(plat::RegRoot root, const std::string& key, const std::string& name, uint32_t n);
    Machine& file(const File& f) {
        files.push_back(f);
        return *this;
    }
};

// What an entry must have left behind.
struct KeyAfter {
    plat::RegRoot root;
    std::string path;
    bool exists;
};
struct ValueAfter {
    plat::RegRoot root;
    std::string key;
    std::string name;              // "" is the default value
    std::optional<uint32_t> type;  // nullopt: the value must be absent
    std::string bytes;             // as stored, terminator included for texts
    // A REG_DWORD of the clock's seconds since 1970-01-01 UTC when the entry ran
    // (bytes unused): exact on the simulated clock, within a few seconds of the
    // real clock under Wine.
    bool clock_seconds = false;
};
struct FileAfter {
    std::string path;
    uint32_t attributes;  // plat::kInvalidAttributes: the file must be gone
    // nullopt: times not checked. true: its last-write time was set during the
    // call and its creation time kept; false: its last-write time is untouched.
    std::optional<bool> stamped = std::nullopt;
};
// A ShellExecuteA call, no owner window (nullopt: a null pointer).
struct ShellCall {
    std::optional<std::string> verb;
    std::string file;
    std::optional<std::string> parameters;
    std::optional<std::string> directory;
    int32_t show;
};
// A MessageBoxA call, no owner window.
struct MessageBox {
    std::string text;
    std::string caption;
    uint32_t type;
};

// A staged window afterwards: still open or gone, and how many close requests
// were posted to it.
struct WindowAfter {
    size_t window;  // index in Machine::windows
    bool open;
    int close_requests;
};

struct Call {
    std::string entry;                             // exported name, such as "_GetProductInstallState@4"
    std::vector<std::optional<std::string>> args;  // texts of a plain entry; nullopt passes a null pointer
};

struct Expect {
    std::optional<int32_t> result;     // for plain entries (16-bit results compared on their low 16 bits)
    std::vector<Property> properties;  // final values; "" means unset
    std::optional<std::string> text;   // for text results: the text handed back
    bool null_text = false;            // for text results: a null pointer handed back
    std::vector<KeyAfter> keys;        // keys that must (or must not) be there afterwards
    std::vector<ValueAfter> values;    // values that must be there exactly (or be absent)
    std::vector<FileAfter> files;      // attributes of files and folders afterwards
    // Every shell call and message box of the call, in order: an empty list means none.
    std::vector<ShellCall> shell_calls;
    std::vector<MessageBox> message_boxes;
    std::vector<WindowAfter> windows;
    std::optional<std::vector<uint32_t>> sleeps;  // every pause, in order; nullopt: not checked
    std::optional<int> window_lookups;            // look-ups of one window by class or title
};

struct Scenario {
    std::string name;  // letters, digits and underscores: it names a test
    Machine machine;
    Call call;
    Expect expect;
    std::string wine_skip;  // why the Wine tier cannot stage it, or ""
};

// Helpers that keep tables short.
inline Product Installed(cat::Product p, int32_t state = plat::kStateDefault) {
    return Product{cat::kProductCode[p], state};
}
inline std::string Code(cat::Product p) { return cat::kProductCode[p]; }
inline RegValue Text(plat::RegRoot root, const std::string& key, const std::string& name, const std::string& text) {
    return RegValue{root, key, name, plat::kRegSz, text + std::string(1, '\0')};
}
inline RegValue Bytes(plat::RegRoot root, const std::string& key, const std::string& name, uint32_t type,
                      const std::string& bytes) {
    return RegValue{root, key, name, type, bytes};
}
inline RegValue Number(plat::RegRoot root, const std::string& key, const std::string& name, uint32_t n) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return RegValue{root, key, name, plat::kRegDword, bytes};
}
inline Machine& Machine::text_value(plat::RegRoot root, const std::string& key, const std::string& name,
                                    const std::string& text) {
    return value(Text(root, key, name, text));
}
inline Machine& Machine::number_value(plat::RegRoot root, const std::string& key, const std::string& name, uint32_t n) {
    return value(Number(root, key, name, n));
}

// What a value must be afterwards.
inline ValueAfter TextAfter(plat::RegRoot root, const std::string& key, const std::string& name,
                            const std::string& text) {
    return ValueAfter{root, key, name, plat::kRegSz, text + std::string(1, '\0')};
}
inline ValueAfter AbsentAfter(plat::RegRoot root, const std::string& key, const std::string& name) {
    return ValueAfter{root, key, name, std::nullopt, ""};
}
inline ValueAfter ClockAfter(plat::RegRoot root, const std::string& key, const std::string& name) {
    return ValueAfter{root, key, name, plat::kRegDword, "", true};
}

// A folder below base, exactly length characters long with its final
// backslash, in parts of at most 60 characters.
inline std::string LongFolder(const std::string& base, size_t length) {
    std::string dir = base;
    while (dir.size() + 1 < length) dir += dir.size() % 60 == 59 ? '\\' : 'd';
    return dir + '\\';
}

// Folder values that an entry deletes, hides or stamps below, as a property or
// the maker's registry may give them; only an absolute one is used. Each but
// the empty one leads to `lands` (relative ones from the current folder of
// the simulated machine, "C:\\"), where a table stages what the entry would
// change: named after `folder`, a folder name with its backslash.
struct FolderValue {
    std::string name;
    std::string value;
    bool used;          // absolute: the entry changes things below it
    std::string lands;  // "" for the empty value: nothing is staged
    std::string wine_skip;
};
inline std::vector<FolderValue> FolderValues(const std::string& folder) {
    const std::string stage = std::string(kStageRoot).substr(3);  // "RovendalStage\\"
    const std::string lands = kStageRoot + folder;
    const char* no_share = "no UNC share can be staged here";
    return {
        {"empty", "", false, "", ""},
        {"relative", stage + folder, false, lands, ""},
        {"drive_relative", "C:" + stage + folder, false, lands, ""},
        {"rooted", "\\" + stage + folder, false, lands, ""},
        // A server without a share: what is appended would be taken for one.
        {"server_only", "\\\\server\\", false, "\\\\server\\", no_share},
        {"unc", "\\\\server\\share\\" + folder, true, "\\\\server\\share\\" + folder, no_share},
    };
}

// Scenario builders shared by the tables.
inline const plat::RegRoot HKLM = plat::RegRoot::LocalMachine;
inline const plat::RegRoot HKCR = plat::RegRoot::ClassesRoot;

// A custom action: its result is always 0, its findings are the properties.
inline Scenario CA(std::string name, Machine machine, const char* entry, std::vector<Property> expect,
                   std::string wine_skip = "") {
    return Scenario{std::move(name), std::move(machine), Call{entry, {}}, Expect{std::nullopt, std::move(expect)},
                    std::move(wine_skip)};
}

// A plain entry with its text arguments (nullopt passes a null pointer), and one without arguments.
inline Scenario PlainCall(std::string name, Machine machine, const char* entry,
                          std::vector<std::optional<std::string>> args, int32_t result, std::string wine_skip = "") {
    return Scenario{std::move(name), std::move(machine), Call{entry, std::move(args)}, Expect{result, {}},
                    std::move(wine_skip)};
}
inline Scenario Plain(std::string name, Machine machine, const char* entry, int32_t result,
                      std::string wine_skip = "") {
    return PlainCall(std::move(name), std::move(machine), entry, {}, result, std::move(wine_skip));
}

// An entry that changes the registry: the values and keys it must leave behind
// (result: for plain entries).
inline Scenario Leaves(std::string name, Machine machine, Call call, std::optional<int32_t> result,
                       std::vector<ValueAfter> values, std::vector<KeyAfter> keys = {}) {
    Expect expect;
    expect.result = result;
    expect.values = std::move(values);
    expect.keys = std::move(keys);
    return Scenario{std::move(name), std::move(machine), std::move(call), std::move(expect), ""};
}

// Style of an export, from the entry list.
using EntryInfo = rov::EntryInfo;

inline const std::vector<EntryInfo>& Entries() {
    static const std::vector<EntryInfo> entries(std::begin(rov::kEntryTable), std::end(rov::kEntryTable));
    return entries;
}

inline const EntryInfo* FindEntry(const std::string& export_name) { return rov::FindEntry(export_name.c_str()); }

// The scenario tables, one per feature area.
std::vector<Scenario> InstallStateScenarios();
std::vector<Scenario> PresviaEditionScenarios();
std::vector<Scenario> DiscIdScenarios();
std::vector<Scenario> VersionCheckScenarios();
std::vector<Scenario> DirectXScenarios();
std::vector<Scenario> RuntimeCheckScenarios();
std::vector<Scenario> ShellVerbScenarios();
std::vector<Scenario> UpdateClientScenarios();
std::vector<Scenario> WebPageScenarios();
std::vector<Scenario> ApplicationScenarios();
std::vector<Scenario> HideFolderScenarios();
std::vector<Scenario> CleanupScenarios();
std::vector<Scenario> DeferredScenarios();

// Every table, for runners that take them all.
inline std::vector<std::vector<Scenario> (*)()> AllScenarioTables() {
    return {&InstallStateScenarios, &PresviaEditionScenarios, &DiscIdScenarios,     &VersionCheckScenarios,
            &DirectXScenarios,      &RuntimeCheckScenarios,   &ShellVerbScenarios,  &UpdateClientScenarios,
            &WebPageScenarios,      &ApplicationScenarios,    &HideFolderScenarios, &CleanupScenarios,
            &DeferredScenarios};
}

// Every scenario of every table, in table order.
inline std::vector<Scenario> AllScenarios() {
    std::vector<Scenario> all;
    for (auto table : AllScenarioTables()) {
        for (Scenario& s : table()) all.push_back(std::move(s));
    }
    return all;
}

// The scenario of that name in all, or nullptr.
inline const Scenario* FindScenario(const std::vector<Scenario>& all, const std::string& name) {
    for (const Scenario& s : all) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace scn

namespace scn {
// GoogleTest prints a scenario by its name.
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }
}  // namespace scn
