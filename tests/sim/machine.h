// A simulated Windows machine for the native tests.
//
// A test builds the machine it needs in a few lines: installer session with
// properties, product and feature states; registry keys and values of any type,
// keys that refuse write access; folders and files with attributes and version
// resources; the ANSI code page; the display's density; the Internet library's
// answers; the shell's special folders. The platform functions of src/platform are
// implemented against the current machine (tests/sim/*.cpp), behaving as Windows
// does at the points the library relies on, and every open handle, search and
// memory block is counted so a test can see a leak.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "platform/bound_libraries.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win32/call_slots.h"
#include "platform/version.h"
#include "scenarios/scenario.h"

namespace sim {

// Case-insensitive ordering for key, value and file names (ASCII folding, as the
// names the library uses are ASCII; the trail byte of a double-byte character
// in code page 932 is never folded).
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
std::string Upper(const std::string& text);

// Length of the character at p in the current machine's code page: 2 for a lead
// byte of code page 932 followed by a trail byte, else 1.
size_t CharLength(const char* p);

struct RegValue {
    uint32_t type = plat::kRegSz;
    std::string data;  // raw bytes as stored
};

struct RegKeyNode {
    bool deny_write = false;         // opens for reading, refuses write and delete access (KEY_WRITE, DELETE)
    bool fail_value_writes = false;  // RegSetValueExA on this key fails
    std::set<std::string, NoCaseLess> failing_values;  // RegSetValueExA of these names fails
    std::map<std::string, std::unique_ptr<RegKeyNode>, NoCaseLess> subkeys;
    std::map<std::string, RegValue, NoCaseLess> values;  // "" is the default value
};

struct FileNode {
    std::string name;  // as stored on disk
    uint32_t attributes = plat::kAttrArchive;
    std::vector<std::unique_ptr<FileNode>> children;  // in listing order
    // Version resource: absent, present with a fixed record, or present without one.
    bool has_version_resource = false;
    std::optional<plat::FixedVersion> fixed;
    std::optional<std::string> file_version_text;  // overrides the text the installer reports
    // File times, UTC file times as the machine's clock gives them.
    uint64_t creation_time = 0;
    uint64_t write_time = 0;
    bool fail_set_attributes = false;  // SetFileAttributesA on it fails
    bool in_use = false;               // held open elsewhere, no sharing: opening to write and deleting fail
    // A reparse point, its data as Windows keeps it: a junction (mount point) or
    // a symbolic link, with its substitute name ("\??\C:\..." or, for a relative
    // symbolic link, a path from the link's folder). Paths through it lead to
    // its target; as the last part of a path it is the link itself.
    enum class Reparse { None, MountPoint, SymbolicLink };
    Reparse reparse = Reparse::None;
    std::string reparse_name;
    bool reparse_relative = false;
    // Who owns a reparse point: a standard user unless made by the system, the
    // Administrators group or TrustedInstaller (plat::EntryOwnedByAdministration).
    enum class Owner { StandardUser, System, Administrators, TrustedInstaller };
    Owner owner = Owner::StandardUser;
    bool denies_reading = false;  // its security refuses reading its data (listing) to everyone
    int holds = 0;                // opens that share reading only: no one else deletes, renames or writes it

    bool IsDirectory() const { return (attributes & plat::kAttrDirectory) != 0; }
    FileNode* Child(const std::string& child_name) const;
};

// What the simulated Internet library raises, as Windows raises a structured
// exception; only the structured-exception guard catches it.
struct StructuredException {
    uint32_t code;  // 0xC0000005: access violation
};

// Where the simulated Internet library raises one.
// In InClose the handle is released first, then the fault is raised.
enum class InternetRaise { Nowhere, InConnectedState, InCheckConnection, InOpen, InClose };

// Shell calls and message boxes are recorded as the scenario tables state them.
using ShellCall = scn::ShellCall;
using MessageBoxCall = scn::MessageBox;

// A top-level window. It is there until the clock reaches gone_at; a close
// request makes it go at once unless it ignores the request.
struct Window {
    std::string class_name;
    std::u16string title;
    bool ignores_close = false;  // WM_CLOSE leaves it open
    bool hung = false;           // its thread answers no sent message and handles nothing posted
    std::optional<uint64_t> gone_at;
    int close_requests = 0;  // WM_CLOSE messages it handled
};

// A message posted to a window, as the library posted it.
struct PostedMessage {
    size_t window;  // index in Machine::windows
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

// A running process: listed by snapshots taken from started_at until ends_at.
struct Process {
    std::string exe_name;
    uint64_t started_at = 0;
    std::optional<uint64_t> ends_at;
};

class Machine;

// Stages, on demand, what the machine does not hold yet: each hook is called
// when the library first asks for something (a property, a product's state, a
// key, a value, a path, a folder listing) and may add it through the machine's
// builders before the answer is given. Fuzz runs stage the machine from their
// input this way, so every entry meets outside data wherever it reads, without
// a list of what each entry reads. Tests that build their machine up front set
// no stager.
class Stager {
public:
    virtual ~Stager() = default;
    virtual void property(Machine&, const std::string& /*name*/, uint32_t /*capacity*/) {}
    virtual void product(Machine&, const std::string& /*code*/) {}
    virtual void feature(Machine&, const std::string& /*code*/, const std::string& /*feature*/) {}
    virtual void key(Machine&, plat::RegRoot, const std::string& /*path*/) {}
    virtual void value(Machine&, RegKeyNode& /*key*/, const std::string& /*name*/, uint32_t /*capacity*/) {}
    virtual void path(Machine&, const std::string& /*path*/) {}
    virtual void listing(Machine&, const std::string& /*folder*/, const std::string& /*pattern*/) {}
    // Before a window look-up or enumeration, and before a process snapshot.
    virtual void windows(Machine&) {}
    virtual void processes(Machine&) {}
    // After every sleep: a waiting entry's world may change here.
    virtual void slept(Machine&) {}
};

// Product version "a.b.c.d" as a fixed record, file version equal unless given.
plat::FixedVersion Version(const char* product, const char* file = nullptr);

class Machine {
public:
    static const plat::InstallerHandle kSession = 0x1001;

    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // --- installer session -------------------------------------------------
    plat::InstallerHandle session() const { return kSession; }
    Machine& property(const std::string& name, const std::string& value);
    std::string property(const std::string& name) const;  // "" when unset
    bool has_property(const std::string& name) const;
    Machine& product(const std::string& code, int32_t state);
    Machine& product(cat::Product label, int32_t state) { return product(cat::kProductCode[label], state); }
    Machine& feature(const std::string& code, const std::string& feature, int32_t state);

    // The session of a deferred action, as Windows runs one in the installation
    // script: only CustomActionData, ProductCode and UserSID can be read (any
    // other property reads as ""), every property write is refused and no
    // message box can open (an attempt is recorded in message_boxes all the same,
    // so a scenario expecting none fails, and answered IDCANCEL).
    bool deferred = false;
    static bool ReadableDeferred(const std::string& name);

    // What the library did with the installer, in order.
    std::vector<std::string> product_queries;                                         // product codes asked for
    std::vector<std::pair<std::string, std::optional<std::string>>> property_writes;  // nullopt: removed
    std::vector<std::string> refused_property_writes;  // names written in a deferred session
    int feature_queries = 0;

    // --- registry ----------------------------------------------------------
    Machine& key(plat::RegRoot root, const std::string& path, bool deny_write = false);
    Machine& value(plat::RegRoot root, const std::string& path, const std::string& name, uint32_t type,
                   const std::string& bytes);
    Machine& text_value(plat::RegRoot root, const std::string& path, const std::string& name,
                        const std::string& text);  // REG_SZ, terminator stored
    Machine& number_value(plat::RegRoot root, const std::string& path, const std::string& name, uint32_t number);
    RegKeyNode* find_key(plat::RegRoot root, const std::string& path);

    // --- files -------------------------------------------------------------
    Machine& folder(const std::string& path, uint32_t attributes = plat::kAttrDirectory);
    Machine& file(const std::string& path, uint32_t attributes = plat::kAttrArchive);
    Machine& versioned_file(const std::string& path, const plat::FixedVersion& version);
    Machine& unversioned_resource(const std::string& path);  // a resource without a fixed record
    Machine& file_version_text(const std::string& path, const std::string& text);
    Machine& system_directory(const std::string& path);  // "" makes the query fail
    FileNode* find_file(const std::string& path) const;
    uint32_t attributes(const std::string& path) const;
    // For checks after a call: the node at path, even past the path limit.
    FileNode* stored_file(const std::string& path) const;
    // The node at path with a reparse point as its last part followed too (a
    // folder listed or a file's folder), within the path limit.
    FileNode* resolved_file(const std::string& path) const;
    // A junction (folder, target a full path) or symbolic link (folder or file,
    // target full or taken from the link's folder) at path, replacing what was
    // there. False, changing nothing, when what is there is held (OpenEntry with
    // EntryAccess::Hold): it can be neither removed nor renamed. Owned by a
    // standard user unless another owner is given.
    bool reparse_point(const std::string& path, const std::string& target, bool symbolic_link, bool folder,
                       FileNode::Owner owner = FileNode::Owner::StandardUser);
    // Makes the empty plain folder at path a junction to target in place, as
    // its owner can with FSCTL_SET_REPARSE_POINT: that asks only to write
    // attributes, which a hold (sharing reading only) does not keep out. False
    // when path is not an empty folder without a reparse point.
    bool junction_in_place(const std::string& path, const std::string& target);
    // Deletes the file at path as another program would (DeleteFileA, its
    // folders followed): false when it is missing, a folder, held or in use.
    bool remove_file(const std::string& path);
    // Takes node out of the folder that lists it; false when no folder does.
    bool unlink(const FileNode* node);
    // Called as a file delete starts (by name, or through a handle with the
    // path it was opened by), after whatever the entry checked first: a test
    // plants a link here, as another program could.
    std::function<void(Machine&, const std::string&)> before_remove;
    // Called before every file call that names an entry: every open of an
    // entry as itself (OpenEntry with its path, OpenEntryBelow with the held
    // folder's path and the name joined), and each by-path search, attribute
    // query or change, open for writing and delete with its path: a test
    // stages here what another program could do between two opens, such as
    // taking out an entry not yet held or making an emptied held folder a
    // junction in place.
    std::function<void(Machine&, const std::string&)> before_open;
    std::vector<std::string> entries_opened_by_path;  // OpenEntry's paths, in order
    // The entry called name directly inside folder, found in the folder itself
    // (what became of the folder's path since does not matter), path being
    // the name joined to the path the folder was opened by; nullptr when
    // folder is not a folder or holds no such entry.
    FileNode* entry_below(const FileNode& folder, const std::string& name, const std::string& path) const;
    std::string system_dir = "C:\\WINDOWS\\system32";
    std::string windows_dir = "C:\\WINDOWS";  // GetSystemWindowsDirectoryA; "" makes the query fail
    // A file "a.b.c.d" (or without a version resource: nullopt) in the system directory.
    Machine& system_file(const std::string& name, const std::optional<std::string>& file_version);
    std::vector<std::string> version_reads;  // paths whose version block was asked for, in order
    std::string current_directory = "C:\\";  // relative paths are taken from here (ends in a backslash)
    uint32_t last_error = 0;                 // the thread's last-error code (SetLastError)

    // --- display -----------------------------------------------------------
    Machine& display(int32_t pixels_per_inch_x, int32_t pixels_per_inch_y);
    int32_t pixels_per_inch_x = 96;
    int32_t pixels_per_inch_y = 96;
    bool memory_dc_fails = false;  // CreateCompatibleDC gives none

    // --- Internet library --------------------------------------------------
    bool internet_connected = false;        // InternetGetConnectedState's answer
    std::set<std::string> reachable_sites;  // addresses InternetCheckConnectionA reaches
    bool internet_open_fails = false;       // InternetOpenA gives no handle
    InternetRaise internet_raise = InternetRaise::Nowhere;
    std::vector<std::string> internet_calls;  // what the library was asked, in order
    int guarded_exceptions = 0;               // exceptions the guard stopped

    // --- shell special folders ---------------------------------------------
    // The folder of a CSIDL lies at path; with exists false it is not made yet.
    Machine& special_folder(int32_t csidl, const std::string& path, bool exists = true);
    std::map<int32_t, std::string> special_folders;

    // --- clock and sleeping ------------------------------------------------
    // UTC as a file time (100 ns since 1601); a sleep moves it on, takes no real
    // time, and is recorded.
    uint64_t clock = 132539328000000000ull;        // 2021-01-01 00:00:00 UTC
    std::vector<uint32_t> sleeps;                  // milliseconds of each sleep, in order
    std::function<void(Machine&)> while_sleeping;  // what a test looks at during each sleep

    // The clock once ms more have passed, for windows and processes that end later.
    uint64_t after_ms(uint64_t ms) const { return clock + ms * 10000u; }

    // --- windows -------------------------------------------------------------
    // Top-level windows in the system's order (z-order: first found first).
    Machine& window(const std::string& class_name, const std::u16string& title);
    std::vector<Window> windows;
    bool window_open(size_t index) const;
    std::vector<std::string> window_lookups;  // "class X", "title X", "wide title X", in order
    int window_enumerations = 0;
    std::vector<uint32_t> title_read_timeouts;  // the time-out of each title read, in order
    std::vector<uint32_t> title_read_rooms;     // the room given for each title, in characters
    std::vector<uint32_t> caption_read_rooms;   // the room of each stored caption read, in characters
    std::vector<PostedMessage> posted;

    // --- processes, libraries, operating system --------------------------------
    Machine& process(const std::string& exe_name, std::optional<uint64_t> ends_at = std::nullopt);
    std::vector<Process> processes;         // the system's own few, and what a test adds
    bool process_snapshot_fails = false;    // CreateToolhelp32Snapshot gives none
    bool process_first_read_fails = false;  // Process32First fails
    int snapshots_taken = 0;
    // Libraries of the system folder by name (case-insensitive) with their
    // exports: msi.dll, version.dll and wininet.dll are there; erase one to
    // stage a machine without it.
    std::map<std::string, std::set<std::string>, NoCaseLess> libraries;
    std::vector<std::string> library_loads;  // names loaded or bound, in order (a bind once per call)
    // Binds library (one of plat::kBoundLibraryFiles) for the current call the first time
    // this call needs it (platform/bound_libraries.h) and looks function up
    // in it: false when either is missing, or when the call has no record
    // to bind into. A bound library counts as open until its call ends. A
    // test that calls below the exports binds into the machine's own call,
    // which ends with the machine.
    bool bind(const std::string& library, const char* function);
    // The thread the library is called on: its id, the top of its stack, and
    // the stack point where the host's calls start; a call from inside a
    // bound library's function (inside_library) starts deeper. A test that
    // moves stack_base stands in for a new thread given the same id.
    uint32_t thread_id = 0x0A10;
    uintptr_t stack_base = 0x00130000;
    uintptr_t stack_point = 0x0012F000;
    // The calls in progress, kept as the library keeps them.
    plat::CallTable call_table = {};
    plat::CallBindings own_call = {};
    // Export calls in progress that found no free slot (more threads inside
    // the library at once than it has slots): they bind nothing, as on Windows.
    int calls_without_slot = 0;
    // Loads of each library not yet released: at 0 its code is gone.
    std::map<std::string, int, NoCaseLess> library_references;
    std::vector<std::string> library_releases;  // names released, in order
    // Runs inside a bound library's function as it starts, as code the
    // library calls back could (a host's callback that calls another export);
    // not while it is already running. When the function's library is no
    // longer loaded afterwards, its code is gone: the call is recorded in
    // unloaded_calls and fails.
    std::function<void(Machine&, const std::string& function)> inside_library;
    std::vector<std::string> unloaded_calls;  // "library!function" run after its library went
    uint32_t platform_id = 2;                 // GetVersionExA: 2 is the NT family

    // --- shell and message boxes ---------------------------------------------
    std::vector<ShellCall> shell_calls;
    std::vector<MessageBoxCall> message_boxes;
    std::vector<int32_t> message_box_answers;         // answers in order; IDOK once they run out
    std::function<void(Machine&)> while_message_box;  // what happens on the machine while a box is open

    // --- text --------------------------------------------------------------
    // 1252 (single-byte, Western) or 932 (double-byte, Japanese).
    Machine& code_page(unsigned cp);
    unsigned code_page() const { return code_page_; }

    // --- resources -----------------------------------------------------------
    Machine& fail_allocations(bool fail);
    bool allocations_fail = false;
    int open_keys = 0;
    int open_searches = 0;
    int live_blocks = 0;
    int open_dcs = 0;
    int open_internet_handles = 0;
    int open_snapshots = 0;
    int open_libraries = 0;
    int open_files = 0;
    int open_handles() const {
        return open_keys + open_searches + live_blocks + open_dcs + open_internet_handles + open_snapshots +
               open_libraries + open_files;
    }

    // What stages the machine on demand (not owned); nullptr: nothing is added.
    Stager* stager = nullptr;

    std::map<std::string, std::string> properties;
    std::map<std::string, int32_t, NoCaseLess> products;
    std::map<std::pair<std::string, std::string>, int32_t> features;  // (upper code, feature)
    RegKeyNode registry[3];
    FileNode files;  // the root above the drives

private:
    FileNode* make_path(const std::string& path, uint32_t attributes);
    FileNode* walk(const std::string& path, bool follow_last) const;
    std::string from_current(const std::string& path) const;
    // Asks the stager about a path or key once per look-up, never from inside
    // its own staging (which looks paths and keys up through the builders).
    void stage_path(const std::string& path) const;
    void stage_key(plat::RegRoot root, const std::string& path) const;
    mutable bool staging_ = false;
    bool inside_library_running_ = false;
    unsigned code_page_ = 1252;
};

// The machine the platform functions act on; a test creates one per case.
Machine& current();

// Splits "C:\a\\b\" into its non-empty parts, walking by character (a trail
// byte that looks like a backslash does not split).
std::vector<std::string> SplitPath(const std::string& path);

}  // namespace sim
