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

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/version.h"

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
    bool deny_write = false;         // opens for reading, refuses write access (KEY_WRITE, KEY_ALL_ACCESS)
    bool fail_value_writes = false;  // RegSetValueExA on this key fails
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

    bool IsDirectory() const { return (attributes & plat::kAttrDirectory) != 0; }
    FileNode* Child(const std::string& child_name) const;
};

// What the simulated Internet library raises, as Windows raises a structured
// exception; only the structured-exception guard catches it.
struct StructuredException {
    uint32_t code;  // 0xC0000005: access violation
};

// Where the simulated Internet library raises one.
enum class InternetRaise { Nowhere, InConnectedState, InCheckConnection };

// One ShellExecuteA call, as the library made it (nullopt: a null pointer).
struct ShellCall {
    std::optional<std::string> verb;
    std::string file;
    std::optional<std::string> parameters;
    std::optional<std::string> directory;
    int32_t show;
};

// One MessageBoxA call (no owner window).
struct MessageBoxCall {
    std::string text;
    std::string caption;
    uint32_t type;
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

    // What the library did with the installer, in order.
    std::vector<std::string> product_queries;  // product codes asked for
    std::vector<std::pair<std::string, std::optional<std::string>>> property_writes;  // nullopt: removed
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
    std::string system_dir = "C:\\WINDOWS\\system32";
    // A file "a.b.c.d" (or without a version resource: nullopt) in the system directory.
    Machine& system_file(const std::string& name, const std::optional<std::string>& file_version);
    std::vector<std::string> version_reads;  // paths whose version block was asked for, in order
    std::string current_directory = "C:\\";  // relative paths are taken from here
    uint32_t last_error = 0;                  // the thread's last-error code (SetLastError)

    // --- display -----------------------------------------------------------
    Machine& display(int32_t pixels_per_inch_x, int32_t pixels_per_inch_y);
    int32_t pixels_per_inch_x = 96;
    int32_t pixels_per_inch_y = 96;
    bool memory_dc_fails = false;  // CreateCompatibleDC gives none

    // --- Internet library --------------------------------------------------
    bool internet_connected = false;          // InternetGetConnectedState's answer
    std::set<std::string> reachable_sites;    // addresses InternetCheckConnectionA reaches
    bool internet_open_fails = false;         // InternetOpenA gives no handle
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
    uint64_t clock = 132539328000000000ull;  // 2021-01-01 00:00:00 UTC
    std::vector<uint32_t> sleeps;            // milliseconds of each sleep, in order

    // --- shell and message boxes ---------------------------------------------
    std::vector<ShellCall> shell_calls;
    std::vector<MessageBoxCall> message_boxes;
    std::vector<int32_t> message_box_answers;  // answers in order; IDOK once they run out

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
    int open_files = 0;
    int open_handles() const {
        return open_keys + open_searches + live_blocks + open_dcs + open_internet_handles + open_files;
    }

    std::map<std::string, std::string> properties;
    std::map<std::string, int32_t, NoCaseLess> products;
    std::map<std::pair<std::string, std::string>, int32_t> features;  // (upper code, feature)
    RegKeyNode registry[3];
    FileNode files;  // the root above the drives

private:
    FileNode* make_path(const std::string& path, uint32_t attributes);
    unsigned code_page_ = 1252;
};

// The machine the platform functions act on; a test creates one per case.
Machine& current();

// Splits "C:\a\\b\" into its non-empty parts, walking by character (a trail
// byte that looks like a backslash does not split).
std::vector<std::string> SplitPath(const std::string& path);

}  // namespace sim
