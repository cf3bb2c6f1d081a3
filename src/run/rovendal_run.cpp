// rovendal-run: runs the library's entries on this machine and shows what an
// installer or script would see.
//
//   rovendal-run [--dll PATH] ENTRY [TEXT...] [NAME=VALUE...]
//   rovendal-run [--dll PATH] --report
//   rovendal-run --list
//
// A custom action runs inside a real installer session made for it: a minimal
// package written to a temporary file, opened without installing anything and
// deleted afterwards.  The NAME=VALUE arguments are set as properties first;
// each property the entry reads or writes is printed before and after.  A plain
// entry gets its texts and its result is printed in its own width.  --report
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

namespace {

const int kBits = sizeof(void*) * 8;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "rovendal-run: %s\n", message.c_str());
    return 2;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The DLL's width from its PE header, so a DLL of the other width is named as
// such instead of failing to load with a code nobody reads.  Empty when fine.
std::string WhyNotLoadable(const std::string& path)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return "no DLL at " + path;
        return "cannot open the DLL " + path + " (error " + std::to_string(error) + ")";
    }
    unsigned char head[4096];
    DWORD got = 0;
    BOOL read = ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    DWORD pe = got >= 0x40 ? *reinterpret_cast<const DWORD*>(head + 0x3c) : 0;
    if (!read || got < 0x40 || head[0] != 'M' || head[1] != 'Z' || pe + 6 > got ||
        std::memcmp(head + pe, "PE\0\0", 4) != 0)
        return path + " is not a Windows DLL";
    WORD machine = *reinterpret_cast<const WORD*>(head + pe + 4);
    int bits = machine == IMAGE_FILE_MACHINE_I386 ? 32 : machine == IMAGE_FILE_MACHINE_AMD64 ? 64 : 0;
    if (bits == 0)
        return path + " is built for another processor";
    if (bits != kBits)
        return path + " is a " + std::to_string(bits) + "-bit DLL; this rovendal-run is " + std::to_string(kBits) +
               "-bit: use the " + std::to_string(bits) + "-bit rovendal-run";
    return "";
}

std::string BesideThisProgram(const char* name)
{
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string dir(self, n);
    size_t slash = dir.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : dir.substr(0, slash + 1)) + name;
}

std::vector<std::string> Split(const char* list)
{
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list;; ++p) {
        if (*p == ',' || *p == '\0') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current += *p;
        }
    }
    return names;
}

// An installer session on a package made for it, with nothing installed.
class Session {
public:
    Session()
    {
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
            MsiSummaryInfoSetPropertyA(info, PIDSI_TEMPLATE, VT_LPSTR, 0, nullptr, kBits == 64 ? "x64;1033" : "Intel;1033");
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
        if (rc != ERROR_SUCCESS)
            error_ = "cannot open an installer session (error " + std::to_string(rc) + ")";
    }
    ~Session()
    {
        if (session_)
            MsiCloseHandle(session_);
        if (db_)
            MsiCloseHandle(db_);
        if (!path_.empty())
            DeleteFileA(path_.c_str());
    }
    const std::string& error() const { return error_; }
    MSIHANDLE handle() const { return session_; }

    // The value, or "unset" (an empty value is no value to the installer).
    std::string Show(const std::string& name) const
    {
        std::string value;
        if (!rov::ReadWholeProperty(session_, name, &value))
            return "(cannot be read)";
        return value.empty() ? "unset" : Quoted(value);
    }

private:
    bool Execute(const char* sql)
    {
        MSIHANDLE view = 0;
        bool ok = MsiDatabaseOpenViewA(db_, sql, &view) == ERROR_SUCCESS && MsiViewExecute(view, 0) == ERROR_SUCCESS;
        if (view)
            MsiCloseHandle(view);
        return ok;
    }

    std::string path_;
    std::string error_;
    MSIHANDLE db_ = 0;
    MSIHANDLE session_ = 0;
};

struct Property {
    std::string name;
    std::string role;  // read, written, read and written, given
    std::string before;
};

// Runs a custom action in a new session; prints its properties before and after.
int RunCustomAction(FARPROC fn, const rov::EntryInfo& e, const std::vector<std::string>& settings, bool brief)
{
    Session session;
    if (!session.error().empty())
        return Fail(session.error());
    std::vector<Property> shown;
    auto note = [&](const std::string& name, const char* role) {
        for (Property& p : shown)
            if (p.name == name) {
                if (p.role != role)
                    p.role = p.role == "given" ? role : "read and written";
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
    }
    for (const std::string& n : Split(e.reads))
        note(n, "read");
    for (const std::string& n : Split(e.writes))
        note(n, "written");
    for (Property& p : shown)
        p.before = session.Show(p.name);

    rov::Result r = rov::Call(reinterpret_cast<void*>(fn), e, session.handle(), nullptr, 0);

    if (brief) {  // one line: what it wrote
        std::string found;
        for (const std::string& n : Split(e.writes))
            found += " " + n + " = " + session.Show(n);
        std::printf("%s:%s\n", e.export_name, found.c_str());
        return 0;
    }
    std::printf("%s: custom action, returned %lu\n", e.export_name,
                static_cast<unsigned long>(static_cast<uint32_t>(r.number)));
    for (const Property& p : shown)
        std::printf("  %s (%s): before %s, after %s\n", p.name.c_str(), p.role.c_str(), p.before.c_str(),
                    session.Show(p.name).c_str());
    return 0;
}

std::string ShowResult(const rov::EntryInfo& e, const rov::Result& r)
{
    if (rov::HasTextResult(e))
        return r.text ? "text " + Quoted(r.text) : "a null pointer";
    return (rov::HasNarrowResult(e) ? "16-bit " : "32-bit ") + std::to_string(r.number);
}

int RunPlain(FARPROC fn, const rov::EntryInfo& e, const std::vector<const char*>& texts)
{
    rov::Result r = rov::Call(reinterpret_cast<void*>(fn), e, 0, texts.data(), texts.size());
    std::printf("%s: %s\n", e.export_name, ShowResult(e, r).c_str());
    return 0;
}

std::string Changes(const rov::EntryInfo& e)
{
    std::string what;
    const char* const names[] = {"files", "registry", "windows", "programs"};
    for (int bit = 0; bit < 4; ++bit)
        if (e.changes & (1u << bit))
            what += std::string(what.empty() ? "" : ", ") + names[bit];
    return what;
}

int Report(HMODULE dll)
{
    int failed = 0;
    for (const rov::EntryInfo& e : rov::kEntryTable) {
        if (!rov::IsHarmless(e)) {
            std::printf("%s: not run: %s%s%s (name it to run it)\n", e.export_name,
                        e.changes ? ("changes " + Changes(e)).c_str() : "",
                        e.changes && e.blocks[0] ? "; " : "", e.blocks[0] ? (std::string("may block ") + e.blocks).c_str() : "");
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
            failed += RunCustomAction(fn, e, {}, true) != 0;
        else
            RunPlain(fn, e, {});
    }
    return failed ? 1 : 0;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: rovendal-run [--dll PATH] ENTRY [TEXT...] [NAME=VALUE...]\n"
                 "       rovendal-run [--dll PATH] --report\n"
                 "       rovendal-run --list\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dll_path = BesideThisProgram("Rovendal.dll");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--dll") {
        dll_path = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty())
        return Usage();
    if (args[0] == "--list") {
        for (const rov::EntryInfo& e : rov::kEntryTable)
            std::printf("%s %s\n", e.export_name, e.kind);
        return 0;
    }
    const rov::EntryInfo* e = nullptr;
    if (args[0] != "--report") {
        e = rov::FindEntry(args[0].c_str());
        if (!e)
            return Fail("no entry named " + args[0] + " (rovendal-run --list names them)");
    }
    std::vector<std::string> settings;
    std::vector<const char*> texts;
    for (size_t i = 1; i < args.size(); ++i) {
        if (!e)
            return Usage();
        if (rov::IsCustomAction(*e)) {
            if (args[i].find('=') == std::string::npos || args[i][0] == '=')
                return Fail(std::string(e->export_name) + " is a custom action: give it properties as NAME=VALUE, not " +
                            Quoted(args[i]));
            settings.push_back(args[i]);
        } else {
            texts.push_back(args[i].c_str());
        }
    }
    if (e && !rov::IsCustomAction(*e) && static_cast<int>(texts.size()) != rov::TextCount(*e))
        return Fail(std::string(e->export_name) + " takes " + std::to_string(rov::TextCount(*e)) + " text(s), not " +
                    std::to_string(texts.size()));

    std::string why = WhyNotLoadable(dll_path);
    if (!why.empty())
        return Fail(why);
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    HMODULE dll = LoadLibraryA(dll_path.c_str());
    if (!dll)
        return Fail("cannot load " + dll_path + " (error " + std::to_string(GetLastError()) + ")");
    int status;
    if (!e) {
        status = Report(dll);
    } else if (FARPROC fn = GetProcAddress(dll, e->export_name)) {
        status = rov::IsCustomAction(*e) ? RunCustomAction(fn, *e, settings, false) : RunPlain(fn, *e, texts);
    } else {
        status = Fail(dll_path + " does not export " + e->export_name);
    }
    FreeLibrary(dll);
    return status;
}
