// rovendal-run: runs the library's entries on this machine and shows what an
// installer or script would see.
//
//   rovendal-run [--dll PATH] [--deferred] ENTRY [TEXT...] [NAME=VALUE...]
//   rovendal-run [--dll PATH] --report
//   rovendal-run --list
//   rovendal-run --help
//
// A custom action runs inside a real installer session made for it: a minimal
// package written to a temporary file, opened without installing anything and
// deleted afterwards.  The NAME=VALUE arguments are set as properties first;
// each property the entry reads or writes is printed before and after.  A plain
// entry gets its texts and its result is printed in its own width.  A property
// no entry reads or writes is refused (a misspelt name would otherwise be set
// and silently ignored); one that only other entries use is set with a
// warning.  CustomActionData is taken for any custom action, and the output
// says whether the entry took it as its own data.  --deferred runs a custom
// action as the installation script does (deferred_rules.h): only
// CustomActionData, ProductCode and UserSID readable, every property write and
// message box refused and shown.
// After the call, what the entry changed on the machine is printed,
// as far as its own file, registry, window and shell calls show
// (change_record.h).  --report
// runs every entry that changes nothing and returns at once.  The DLL is
// Rovendal.dll beside this program unless --dll names another; it must have
// this program's width: each build ships its own rovendal-run.exe beside its DLL.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/entry_info.h"
#include "host/installer_property.h"
#include "run/change_record.h"
#include "run/deferred_rules.h"

namespace {

const int kBits = sizeof(void*) * 8;

int Fail(const std::string& message) {
    std::fprintf(stderr, "rovendal-run: %s\n", message.c_str());
    return 2;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The DLL's width from its PE header, so a DLL of the other width is named as
// such instead of failing to load with a code nobody reads.  Empty when fine.
std::string WhyNotLoadable(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return "no DLL at " + path;
        return "cannot open the DLL " + path + " (error " + std::to_string(error) + ")";
    }
    unsigned char head[4096];
    DWORD got = 0;
    BOOL read = ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    DWORD pe = 0;
    if (read && got >= 0x40) std::memcpy(&pe, head + 0x3c, sizeof pe);
    // The signature and the machine field lie within what was read, counted
    // so that no header offset near 4 GiB wraps round.
    if (!read || got < 0x40 || head[0] != 'M' || head[1] != 'Z' || pe > got || got - pe < 6 ||
        std::memcmp(head + pe, "PE\0\0", 4) != 0)
        return path + " is not a Windows DLL";
    WORD machine = 0;
    std::memcpy(&machine, head + pe + 4, sizeof machine);
    int bits = machine == IMAGE_FILE_MACHINE_I386 ? 32 : machine == IMAGE_FILE_MACHINE_AMD64 ? 64 : 0;
    if (bits == 0) return path + " is built for another processor";
    if (bits != kBits)
        return path + " is a " + std::to_string(bits) + "-bit DLL; this rovendal-run is " + std::to_string(kBits) +
               "-bit: use the " + std::to_string(bits) + "-bit rovendal-run";
    return "";
}

// Empty when this program's own path does not fit (GetModuleFileNameA fills
// the buffer and cuts it short): a cut path would name another folder.
std::string BesideThisProgram(const char* name) {
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self) return "";
    std::string dir(self, n);
    size_t slash = dir.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + name;
}

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!current.empty()) names.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    return names;
}

// An installer session on a package made for it, with nothing installed.
class Session {
public:
    Session() {
        char dir[MAX_PATH], file[MAX_PATH];
        if (!GetTempPathA(sizeof dir, dir) || !GetTempFileNameA(dir, "rvr", 0, file)) {
            error_ = "cannot make a temporary file for the installer session";
            return;
        }
        path_ = file;
        if (MsiOpenDatabaseA(file, MSIDBOPEN_CREATE, &db_) != ERROR_SUCCESS) {
            error_ = "cannot create an installer package in " + path_;
            return;
        }
        const char* const setup[] = {
            "CREATE TABLE `Property` (`Property` CHAR(72) NOT NULL, `Value` CHAR(0) NOT NULL "
            "PRIMARY KEY `Property`)",
            "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ProductName', 'rovendal-run')",
            "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ProductLanguage', '1033')",
            "INSERT INTO `Property` (`Property`, `Value`) VALUES ('ProductVersion', '1.0.0')",
            "INSERT INTO `Property` (`Property`, `Value`) VALUES ('Manufacturer', 'Rovendal')",
        };
        for (const char* sql : setup)
            if (!Execute(sql)) {
                error_ = std::string("cannot prepare the installer package: ") + sql;
                return;
            }
        MSIHANDLE info = 0;
        if (MsiGetSummaryInformationA(db_, nullptr, 5, &info) == ERROR_SUCCESS) {
            MsiSummaryInfoSetPropertyA(info, PIDSI_TEMPLATE, VT_LPSTR, 0, nullptr,
                                       kBits == 64 ? "x64;1033" : "Intel;1033");
            MsiSummaryInfoSetPropertyA(info, PIDSI_REVNUMBER, VT_LPSTR, 0, nullptr,
                                       "{0E5A7C00-0000-4000-8000-00000000F0F0}");
            MsiSummaryInfoSetPropertyA(info, PIDSI_PAGECOUNT, VT_I4, 200, nullptr, nullptr);
            MsiSummaryInfoSetPropertyA(info, PIDSI_WORDCOUNT, VT_I4, 2, nullptr, nullptr);
            MsiSummaryInfoPersist(info);
            MsiCloseHandle(info);
        }
        MsiDatabaseCommit(db_);
        char ref[32];
        std::snprintf(ref, sizeof ref, "#%lu", static_cast<unsigned long>(db_));
        UINT rc = MsiOpenPackageA(ref, &session_);
        if (rc != ERROR_SUCCESS) error_ = "cannot open an installer session (error " + std::to_string(rc) + ")";
    }
    ~Session() {
        if (session_) MsiCloseHandle(session_);
        if (db_) MsiCloseHandle(db_);
        if (!path_.empty()) DeleteFileA(path_.c_str());
    }
    const std::string& error() const { return error_; }
    MSIHANDLE handle() const { return session_; }

    // The value, or "unset" (an empty value is no value to the installer).
    std::string Show(const std::string& name) const {
        std::string value;
        if (!rov::ReadWholeProperty(session_, name, &value)) return "(cannot be read)";
        return value.empty() ? "unset" : Quoted(value);
    }

private:
    bool Execute(const char* sql) {
        MSIHANDLE view = 0;
        bool ok = MsiDatabaseOpenViewA(db_, sql, &view) == ERROR_SUCCESS && MsiViewExecute(view, 0) == ERROR_SUCCESS;
        if (view) MsiCloseHandle(view);
        return ok;
    }

    std::string path_;
    std::string error_;
    MSIHANDLE db_ = 0;
    MSIHANDLE session_ = 0;
};

// What the call changed on the machine, for an entry that may change it or
// when something changed anyway.
void ShowChanges(const rov::EntryInfo& e) {
    const std::vector<std::string> changes = run::RecordedChanges();
    if (changes.empty() &&
        (e.changes & (rov::kChangesFiles | rov::kChangesRegistry | rov::kStartsProgram | rov::kChangesWindows)) != 0)
        std::printf("  changed: nothing\n");
    for (const std::string& c : changes) std::printf("  changed: %s\n", c.c_str());
}

bool Listed(const char* list, const std::string& name) {
    for (const std::string& n : Split(list))
        if (n == name) return true;
    return false;
}

// A property given on the command line: refused when no entry reads or writes
// it, a warning when this entry does not read it.  Empty when it may be set.
// CustomActionData is the data of any custom action's deferred form; run
// deferred, an entry reads nothing else but ProductCode and UserSID.
std::string CheckProperty(const rov::EntryInfo& e, const std::string& name, bool deferred) {
    if (deferred && !run::ReadableDeferred(name)) {
        std::string hint;
        for (const std::string& f : Split(e.data))
            hint += std::string(1, ROV_DATA_SEPARATOR) + f + ROV_DATA_SPLIT + "...";
        return "run deferred, an entry reads only CustomActionData, ProductCode and UserSID, not " + name +
               (hint.empty() ? "" : "; give it in the data: CustomActionData=" + std::string(e.name) + hint);
    }
    if (name == "CustomActionData" || (deferred && run::ReadableDeferred(name))) return "";
    if (Listed(e.reads, name)) return "";
    if (Listed(e.writes, name)) {
        std::fprintf(stderr, "rovendal-run: warning: %s does not read %s, it writes it; set anyway\n", e.export_name,
                     name.c_str());
        return "";
    }
    const rov::EntryInfo* user = nullptr;
    for (const rov::EntryInfo& other : rov::kEntryTable)
        if (!user && (Listed(other.reads, name) || Listed(other.writes, name))) user = &other;
    if (!user) {
        std::string hint;
        for (const rov::EntryInfo& other : rov::kEntryTable)
            for (const std::string& n : Split(other.reads))
                if (hint.empty() && _stricmp(n.c_str(), name.c_str()) == 0)
                    hint = " (property names are case-sensitive: " + n + "?)";
        return "no entry reads or writes a property named " + name + hint + "; " + e.export_name + " reads " +
               (e.reads[0] ? e.reads : "none");
    }
    std::fprintf(stderr, "rovendal-run: warning: %s does not read %s (%s %s it); set anyway\n", e.export_name,
                 name.c_str(), user->export_name, Listed(user->reads, name) ? "reads" : "writes");
    return "";
}

struct Property {
    std::string name;
    std::string role;  // read, written, read and written, given
    std::string before;
};

// Runs a custom action in a new session; prints its properties before and
// after, or, run deferred, what it was given and what was refused.
int RunCustomAction(FARPROC fn, const rov::EntryInfo& e, const std::vector<std::string>& settings, bool brief,
                    bool deferred) {
    Session session;
    if (!session.error().empty()) return Fail(session.error());
    std::vector<Property> shown;
    std::string data;
    auto note = [&](const std::string& name, const char* role) {
        for (Property& p : shown)
            if (p.name == name) {
                if (p.role != role) p.role = p.role == "given" ? role : "read and written";
                return;
            }
        shown.push_back({name, role, ""});
    };
    for (const std::string& s : settings) {
        size_t eq = s.find('=');
        std::string name = s.substr(0, eq);
        if (MsiSetPropertyA(session.handle(), name.c_str(), s.c_str() + eq + 1) != ERROR_SUCCESS)
            return Fail("cannot set the property " + name);
        note(name, "given");
        if (name == "CustomActionData") data = s.substr(eq + 1);
    }
    if (!deferred) {
        for (const std::string& n : Split(e.reads)) note(n, "read");
        for (const std::string& n : Split(e.writes)) note(n, "written");
    }
    for (Property& p : shown) p.before = session.Show(p.name);

    rov::Result r = rov::Call(reinterpret_cast<void*>(fn), e, session.handle(), nullptr, 0);

    if (brief) {  // one line: what it wrote
        std::string found;
        for (const std::string& n : Split(e.writes)) found += " " + n + " = " + session.Show(n);
        std::printf("%s:%s\n", e.export_name, found.c_str());
        return 0;
    }
    std::printf("%s: %scustom action, returned %lu\n", e.export_name, deferred ? "deferred " : "",
                static_cast<unsigned long>(static_cast<uint32_t>(r.number)));
    for (const Property& p : shown)
        std::printf("  %s (%s): before %s, after %s\n", p.name.c_str(), p.role.c_str(), p.before.c_str(),
                    session.Show(p.name).c_str());
    const std::string verdict = run::DataVerdict(e, data);
    if (!verdict.empty()) std::printf("  data: %s\n", verdict.c_str());
    if (deferred) {
        for (const std::string& n : run::PropertiesRead())
            if (!run::ReadableDeferred(n)) std::printf("  unreadable deferred: %s (read as empty)\n", n.c_str());
        for (const std::string& refused : run::Refused()) std::printf("  refused: %s\n", refused.c_str());
    }
    ShowChanges(e);
    return 0;
}

std::string ShowResult(const rov::EntryInfo& e, const rov::Result& r) {
    if (rov::HasTextResult(e)) return r.text ? "text " + Quoted(r.text) : "a null pointer";
    return (rov::HasNarrowResult(e) ? "16-bit " : "32-bit ") + std::to_string(r.number);
}

int RunPlain(FARPROC fn, const rov::EntryInfo& e, const std::vector<const char*>& texts) {
    rov::Result r = rov::Call(reinterpret_cast<void*>(fn), e, 0, texts.data(), texts.size());
    std::printf("%s: %s\n", e.export_name, ShowResult(e, r).c_str());
    ShowChanges(e);
    return 0;
}

std::string Changes(const rov::EntryInfo& e) {
    std::string what;
    const char* const names[] = {"files", "registry", "windows", "program"};
    for (int bit = 0; bit < 4; ++bit)
        if (e.changes & (1u << bit)) what += std::string(what.empty() ? "" : ", ") + names[bit];
    return what;
}

int Report(HMODULE dll) {
    int failed = 0;
    for (const rov::EntryInfo& e : rov::kEntryTable) {
        if (!rov::IsHarmless(e)) {
            std::printf("%s: not run: %s%s%s (name it to run it)\n", e.export_name,
                        e.changes ? ("changes " + Changes(e)).c_str() : "", e.changes && e.blocks[0] ? "; " : "",
                        e.blocks[0] ? (std::string("may block ") + e.blocks).c_str() : "");
            continue;
        }
        if (rov::TextCount(e) > 0) {
            std::printf("%s: not run: takes %d text(s) (name it with them to run it)\n", e.export_name,
                        rov::TextCount(e));
            continue;
        }
        FARPROC fn = GetProcAddress(dll, e.export_name);
        if (!fn) {
            std::printf("%s: not exported by this DLL\n", e.export_name);
            ++failed;
            continue;
        }
        if (rov::IsCustomAction(e))
            failed += RunCustomAction(fn, e, {}, true, false) != 0;
        else
            RunPlain(fn, e, {});
    }
    return failed ? 1 : 0;
}

const char kUsage[] =
    "usage: rovendal-run [--dll PATH] [--deferred] ENTRY [TEXT...] [NAME=VALUE...]\n"
    "       rovendal-run [--dll PATH] --report\n"
    "       rovendal-run --list\n"
    "       rovendal-run --help\n"
    "\n"
    "ENTRY        runs one entry, named as exported (_GetMarquelInstallState@0) or bare\n"
    "             (GetMarquelInstallState): a custom action in an installer session made\n"
    "             for it, with the NAME=VALUE properties set first and every property it\n"
    "             reads or writes shown before and after; a plain entry with its TEXTs,\n"
    "             its result shown in its width. Then what it changed on the machine.\n"
    "             CustomActionData=DATA gives a custom action its deferred form's data\n"
    "             (Name*PROP=value*...); the output says whether it took the data.\n"
    "--deferred   runs a custom action as the installation script does: it reads only\n"
    "             CustomActionData, ProductCode and UserSID, and every property it sets\n"
    "             and message box it shows is refused and shown\n"
    "--report     runs every entry that changes nothing and returns at once\n"
    "--list       every entry, its kind and what it reads, writes, changes or waits for\n"
    "--dll PATH   another copy of the DLL than Rovendal.dll beside this program\n"
    "             (of this program's width)\n"
    "\n"
    "Exit code 2: an unknown entry or property, wrong arguments, no DLL or one of the\n"
    "other width.\n"
    "\n"
    "%s\n";

void PrintUsage(FILE* to) {
    std::fprintf(to, kUsage,
                 kBits == 32 ? "This rovendal-run is 32-bit: it sees what the shipped PE32 sees on this machine\n"
                               "(on 64-bit Windows: C:\\Program Files (x86), HKLM\\Software\\Wow6432Node)."
                             : "This rovendal-run is 64-bit: it runs the 64-bit twin and sees the 64-bit folders\n"
                               "and registry (C:\\Program Files, HKLM\\Software). The shipped PE32 sees the 32-bit\n"
                               "ones on 64-bit Windows: run the 32-bit rovendal-run to see what it sees.");
}

int Usage() {
    PrintUsage(stderr);
    return 2;
}

// What each kind of --list means.
void ListEntries() {
    std::printf(
        "Kinds: CA      custom action: takes the installer handle, returns 0, its findings in properties\n"
        "       I16_n   plain entry taking n texts, 16-bit result\n"
        "       I32_n   plain entry taking n texts, 32-bit result\n"
        "       TXT_n   plain entry taking n texts, text result\n\n");
    for (const rov::EntryInfo& e : rov::kEntryTable) {
        std::string notes;
        auto add = [&](const std::string& n) { notes += (notes.empty() ? "" : "; ") + n; };
        if (e.reads[0]) add(std::string("reads ") + e.reads);
        if (e.writes[0]) add(std::string("writes ") + e.writes);
        if (e.changes) add("changes " + Changes(e));
        if (e.blocks[0]) add(std::string("may wait ") + e.blocks);
        std::printf("%-46s %-6s %s\n", e.export_name, e.kind_name, notes.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string dll_path = BesideThisProgram("Rovendal.dll");
    std::vector<std::string> args(argv + 1, argv + argc);
    bool deferred = false;
    for (bool more = true; more;) {
        more = false;
        if (args.size() >= 2 && args[0] == "--dll") {
            dll_path = args[1];
            args.erase(args.begin(), args.begin() + 2);
            more = true;
        } else if (!args.empty() && args[0] == "--deferred") {
            deferred = true;
            args.erase(args.begin());
            more = true;
        }
    }
    if (args.empty()) return Usage();
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") {
        PrintUsage(stdout);
        return 0;
    }
    if (args[0] == "--list") {
        ListEntries();
        return 0;
    }
    const rov::EntryInfo* e = nullptr;
    if (args[0] != "--report") {
        e = rov::FindEntry(args[0].c_str());
        if (!e) return Fail("no entry named " + args[0] + " (rovendal-run --list names them)");
    }
    if (deferred && (!e || !rov::IsCustomAction(*e))) return Fail("--deferred runs one custom action");
    if (deferred && !e->deferred)
        std::fprintf(stderr, "rovendal-run: warning: a package runs %s immediate, not deferred\n", e->export_name);
    std::vector<std::string> settings;
    std::vector<const char*> texts;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!e) return Usage();
        if (rov::IsCustomAction(*e)) {
            if (args[i].find('=') == std::string::npos || args[i][0] == '=')
                return Fail(std::string(e->export_name) +
                            " is a custom action: give it properties as NAME=VALUE, not " + Quoted(args[i]));
            std::string refusal = CheckProperty(*e, args[i].substr(0, args[i].find('=')), deferred);
            if (!refusal.empty()) return Fail(refusal);
            settings.push_back(args[i]);
        } else {
            texts.push_back(args[i].c_str());
        }
    }
    if (e && !rov::IsCustomAction(*e) && static_cast<int>(texts.size()) != rov::TextCount(*e))
        return Fail(std::string(e->export_name) + " takes " + std::to_string(rov::TextCount(*e)) + " text(s), not " +
                    std::to_string(texts.size()));

    if (dll_path.empty())
        return Fail("this program's own path is too long to find Rovendal.dll beside it: name it with --dll");
    std::string why = WhyNotLoadable(dll_path);
    if (!why.empty()) return Fail(why);
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    HMODULE dll = LoadLibraryA(dll_path.c_str());
    if (!dll) return Fail("cannot load " + dll_path + " (error " + std::to_string(GetLastError()) + ")");
    int status;
    if (!e) {
        status = Report(dll);
    } else if (FARPROC fn = GetProcAddress(dll, e->export_name)) {
        run::RecordChanges(dll);
        if (rov::IsCustomAction(*e)) run::WatchInstallerCalls(dll, deferred);
        status = rov::IsCustomAction(*e) ? RunCustomAction(fn, *e, settings, false, deferred) : RunPlain(fn, *e, texts);
    } else {
        status = Fail(dll_path + " does not export " + e->export_name);
    }
    FreeLibrary(dll);
    return status;
}
