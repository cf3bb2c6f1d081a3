// The scenario tables against Wine's real Windows: the Windows Installer
// (msi.dll), the registry and the desktop, with the real Rovendal.dll.
//
//   scenario_runner.exe DLL PACKAGE.msi [--balance ROUNDS [--only-balance]]
//                       [NAME...]
//   scenario_runner.exe DLL PACKAGE.msi --threads THREADS SECONDS
//
// For each scenario (or only those named): stage the machine through real
// APIs (the registry keys that make the installer report each product and
// feature state, the scenario's keys and values), open a session on the
// package without installing it (MsiOpenPackage "#handle"), set the
// scenario's properties, call the entry by its exported name, and compare the
// result, the properties, the keys, values, files and folders left behind,
// the message boxes answered (by the host), the shell calls made (recorded
// through the library's import of ShellExecuteA, then carried out) and the web
// pages opened (page_catch.h: the addresses that reach the handler of web
// addresses, in order; an entry that starts programs and is expected to open
// none is given a few seconds to show that it does not).  A scenario this
// machine cannot stage prints "SKIP name: reason".
//
// --balance ROUNDS: afterwards, for every entry, repeat one of its scenarios
// ROUNDS times (fewer for entries that start programs or show message boxes) and require the same
// counts of kernel handles, GDI objects and windows after as before
// (resources.h says how they are counted under Wine).
//
// --threads THREADS SECONDS: only this: THREADS threads call, for SECONDS, the
// same few entries of the one loaded library at once (installer, version and
// Internet entries, each thread with a session of its own), and every call
// must find what one thread alone found; afterwards every load of the
// installer, version and Internet libraries the library made must have been
// matched by one release. Each load of one of them is made to take a little
// while, so a call that finds another call's binding half made, or loses it
// to another call's release, shows.
//
// Last line: "wine: N passed, N failed, N skipped".
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps_stage.h"
#include "entry_calls.h"
#include "host/import_recorder.h"
#include "host/installer_property.h"
#include "host_util.h"
#include "msiexec_run.h"
#include "page_catch.h"
#include "platform/bound_libraries.h"
#include "image_checks.h"
#include "prereq_stage.h"
#include "resources.h"
#include "scenarios/scenario.h"
#include "scenario_stage.h"
#include "stage.h"

namespace {

// Every ShellExecuteA call the library makes, recorded and then carried out
// (through its import, patched at load).
struct ShellCall {
    std::string verb, file, parameters, directory;
    bool verb_null, parameters_null, directory_null;
    int show;
};
std::vector<ShellCall> g_shell_calls;

// The programs a scenario's shell calls started (explorer.exe for a page),
// kept while one scenario runs; the balance keeps none.
struct Started {
    std::string file;
    HANDLE process;
};
std::vector<Started> g_started;
bool g_keep_started;

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show)
{
    auto text = [](LPCSTR p) { return p ? std::string(p) : std::string(); };
    g_shell_calls.push_back({text(verb), text(file), text(parameters), text(directory), verb == nullptr,
                             parameters == nullptr, directory == nullptr, show});
    if (owner)
        g_shell_calls.back().show = -1000;  // an owner window is never expected
    if (!g_keep_started)
        return ShellExecuteA(owner, verb, file, parameters, directory, show);
    // The same call, keeping the program it starts, so that a page that never
    // arrives can be told from one still on its way.
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;  // as ShellExecuteA
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = show;
    ShellExecuteExA(&info);
    if (info.hProcess)
        g_started.push_back({text(file), info.hProcess});
    return info.hInstApp;
}

// Closes what the shell calls started (whatever their state).
void ForgetStarted()
{
    for (const Started& p : g_started)
        CloseHandle(p.process);
    g_started.clear();
}

std::string Hex(UINT v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// The type of every MessageBoxA call the library makes (through its import,
// patched at load), then the box itself: flags such as MB_TOPMOST leave no
// trace on Wine's box that could be read from its window.
std::vector<UINT> g_box_types;

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    g_box_types.push_back(owner ? ~0u : type);  // an owner window is never expected
    return MessageBoxA(owner, text, caption, type);
}

// Files the library deleted by name (through its import of DeleteFileA). The
// profile walk deletes through the handle it checked, never by name: a name
// opened after the check could lead, by then, through a junction elsewhere.
std::vector<std::string> g_deleted_by_name;

BOOL WINAPI RecordDeleteFile(LPCSTR path)
{
    g_deleted_by_name.push_back(path ? path : "(null)");
    return DeleteFileA(path);
}

// Paths the library opened by name (through its import of CreateFileA). The
// profile walk opens each profile folder by its path and everything below it
// by name inside the folder it holds: a path opened below a folder it opened
// before would be looked up again from the top, through whatever junction
// had been made on the way since.
std::vector<std::string> g_opened_by_path;

HANDLE WINAPI RecordCreateFile(LPCSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model)
{
    g_opened_by_path.push_back(path ? path : "(null)");
    return CreateFileA(path, access, sharing, security, disposition, flags, model);
}

// Searches and attribute queries the library made by path (through its
// imports of FindFirstFileA and GetFileAttributesA), each with its call.
std::vector<std::string> g_looked_up_by_path;

HANDLE WINAPI RecordFindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA data)
{
    g_looked_up_by_path.push_back(std::string("FindFirstFileA ") + (pattern ? pattern : "(null)"));
    return FindFirstFileA(pattern, data);
}

DWORD WINAPI RecordGetFileAttributes(LPCSTR path)
{
    g_looked_up_by_path.push_back(std::string("GetFileAttributesA ") + (path ? path : "(null)"));
    return GetFileAttributesA(path);
}

// The library's imports pointed at the recorders above at load.
const rov::ImportStandIn kRecorders[] = {
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<const void*>(&RecordShellExecute)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<const void*>(&RecordMessageBox)},
    {"kernel32.dll", "DeleteFileA", reinterpret_cast<const void*>(&RecordDeleteFile)},
    {"kernel32.dll", "CreateFileA", reinterpret_cast<const void*>(&RecordCreateFile)},
    {"kernel32.dll", "FindFirstFileA", reinterpret_cast<const void*>(&RecordFindFirstFile)},
    {"kernel32.dll", "GetFileAttributesA", reinterpret_cast<const void*>(&RecordGetFileAttributes)},
};

// The entries that change files as the system open nothing by path but a
// volume root ("C:\"): every part below it is opened by name inside the folder
// held above it, so no junction a user planted on the way is followed.
// Deleting, changing attributes or stamping by path would follow one; those
// calls are not even imported, so only a search, an attribute query or an
// open can show here.
bool ChangesAsTheSystem(const std::string& entry)
{
    for (const char* e : {"_HideProjectDirectories@4", "_HidePVElementsDirectories@4", "_HideElementDirectories@4",
                          "_ModifyFileTime@4", "_RemoveBinFile@4"})
        if (entry == e)
            return true;
    return false;
}

// The first file call by path below a volume root the call made, or "".
std::string ByPathBelowAVolumeRoot()
{
    if (!g_looked_up_by_path.empty())
        return g_looked_up_by_path[0];
    if (!g_deleted_by_name.empty())
        return "DeleteFileA " + g_deleted_by_name[0];
    for (const std::string& path : g_opened_by_path) {
        bool drive_root = path.size() == 3 && path[1] == ':' && path[2] == '\\';
        if (!drive_root)
            return "CreateFileA " + path;
    }
    return "";
}

// The first path opened below one opened before it, or "".
std::string OpenedBelowAnother()
{
    for (size_t i = 0; i < g_opened_by_path.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const std::string& folder = g_opened_by_path[j];
            const std::string& path = g_opened_by_path[i];
            if (path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
                _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0)
                return path;
        }
    }
    return "";
}

// The shell calls and message boxes of the call against the scenario's lists.
std::string CheckShown(const scn::Scenario& s)
{
    std::string wrong;
    auto opt = [](const std::optional<std::string>& o, const std::string& got, bool null) {
        return o ? (!null && *o == got) : null;
    };
    if (g_shell_calls.size() != s.expect.shell_calls.size())
        wrong += " " + std::to_string(g_shell_calls.size()) + " shell calls, expected " +
                 std::to_string(s.expect.shell_calls.size()) + ";";
    for (size_t i = 0; i < g_shell_calls.size() && i < s.expect.shell_calls.size(); ++i) {
        const ShellCall& got = g_shell_calls[i];
        const scn::ShellCall& want = s.expect.shell_calls[i];
        if (!opt(want.verb, got.verb, got.verb_null) || _stricmp(want.file.c_str(), got.file.c_str()) != 0 ||
            !opt(want.parameters, got.parameters, got.parameters_null) ||
            !opt(want.directory, got.directory, got.directory_null) || want.show != got.show)
            wrong += " shell call " + std::to_string(i + 1) + " was \"" + got.verb + "\" \"" + got.file + "\";";
    }
    const size_t boxes = static_cast<size_t>(host::g_box_count);
    if (g_box_types.size() != boxes)
        wrong += " " + std::to_string(g_box_types.size()) + " message boxes asked for, " + std::to_string(boxes) +
                 " shown;";
    if (boxes != s.expect.message_boxes.size())
        wrong += " " + std::to_string(boxes) + " message boxes, expected " +
                 std::to_string(s.expect.message_boxes.size()) + ";";
    for (size_t i = 0; i < boxes && i < s.expect.message_boxes.size(); ++i) {
        const host::ShownBox& got = host::g_boxes[i];
        const scn::MessageBox& want = s.expect.message_boxes[i];
        const bool ok_cancel = (want.type & MB_TYPEMASK) == MB_OKCANCEL;
        if (want.caption != got.caption || want.text != got.text || ok_cancel != got.ok_cancel)
            wrong += std::string(" message box \"") + got.caption + "\": \"" + got.text + "\";";
        else if (i < g_box_types.size() && g_box_types[i] != want.type)
            wrong += std::string(" message box \"") + got.caption + "\" of type 0x" + Hex(g_box_types[i]) +
                     ", expected 0x" + Hex(want.type) + ";";
    }
    return wrong;
}

using wstage::CannotStage;
using wstage::Finds;
using wstage::Stage;

struct Outcome {
    enum Kind { pass, fail, skip } kind;
    std::string detail;
};

class Session {
public:
    explicit Session(const std::string& package)
    {
        if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &db_) != ERROR_SUCCESS)
            return;
        char package_ref[32];
        std::snprintf(package_ref, sizeof package_ref, "#%lu", static_cast<unsigned long>(db_));
        MsiOpenPackageA(package_ref, &session_);
    }
    ~Session()
    {
        if (session_)
            MsiCloseHandle(session_);
        if (db_)
            MsiCloseHandle(db_);
    }
    MSIHANDLE handle() const { return session_; }

    std::string Get(const std::string& name) const
    {
        std::string value;
        return rov::ReadWholeProperty(session_, name, &value) ? value : std::string();
    }

private:
    MSIHANDLE db_ = 0;
    MSIHANDLE session_ = 0;
};

// Calls the entry with the scenario's arguments; returns the raw result.
uintptr_t CallEntry(FARPROC entry, const scn::EntryInfo& e, MSIHANDLE session,
                    const std::vector<const char*>& texts)
{
    rov::Result r = rov::Call(reinterpret_cast<void*>(entry), e, session, texts.data(), texts.size());
    return rov::HasTextResult(e) ? reinterpret_cast<uintptr_t>(r.text)
                                 : static_cast<uintptr_t>(static_cast<uint32_t>(r.number));
}

std::vector<const char*> Texts(const scn::Call& call)
{
    std::vector<const char*> texts;
    for (const auto& a : call.args)
        texts.push_back(a ? a->c_str() : nullptr);
    return texts;
}

// A new process of this program may take this long to start and run one
// scenario, on a busy machine and, for a 32-bit one, under qemu.
const DWORD kChildMs = 300000;

// Runs one scenario in a new process of this program (after the parent staged
// what the new process must see at its start); the child prints its own line.
Outcome RunInChild(const std::string& dll, const std::string& package, const scn::Scenario& s)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = "\"" + std::string(self) + "\" \"" + dll + "\" \"" + package + "\" --one " + s.name;
    const DWORD kNotStarted = 0xFFFFFFFF;
    DWORD code = kNotStarted;
    if (!wstage::RunProgram(command, kChildMs, &code, true) && code == kNotStarted)
        return {Outcome::fail, "cannot start a process for it"};
    return {code == 0 ? Outcome::pass : code == 2 ? Outcome::skip : Outcome::fail, ""};
}

// The pages opened against those expected; "" when they agree.
std::string ComparePages(const wstage::PageCatcher& pages, const scn::Scenario& s)
{
    std::vector<std::string> want = wstage::PageAddresses(s.expect.shell_calls);
    // A page goes through the program the shell started (explorer.exe, a
    // 32-bit one under qemu for a 32-bit caller): it is handed on before that
    // program ends, however long a loaded machine makes it take to start.
    const DWORD kStartedMs = 180000;
    std::string started;
    for (const Started& p : g_started) {
        DWORD code = STILL_ACTIVE;
        const bool ended = WaitForSingleObject(p.process, want.empty() ? 0 : kStartedMs) == WAIT_OBJECT_0;
        GetExitCodeProcess(p.process, &code);
        std::string state = ended ? "ended with code " + std::to_string(code) : "still running";
        if (!ended && !want.empty())
            state += " after " + std::to_string(kStartedMs / 1000) + " s";
        started += " " + p.file + " " + state + ";";
    }
    std::vector<std::string> got = pages.WaitFor(s);
    if (got == want)
        return "";
    auto list = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& a : v)
            out += (out.empty() ? "" : ", ") + a;
        return v.empty() ? std::string("none") : out;
    };
    return " pages opened: " + list(got) + "; expected " + list(want) + ";" + started;
}


// The answers the scenario's user gives to its message boxes, in order (OK
// once they run out); the boxes themselves are compared by CheckShown.
std::vector<int32_t> g_box_answers;

int AnswerBox(const char*, const char*)
{
    const size_t n = static_cast<size_t>(host::g_box_count);  // this box included
    return n >= 1 && n - 1 < g_box_answers.size() ? g_box_answers[n - 1] : IDOK;
}

Outcome Run(HMODULE dll, const std::string& dll_path, const std::string& package, const scn::Scenario& s,
            wstage::Machine& machine, wstage::PrereqMachine& prereq, wstage::AppsMachine& apps,
            wstage::PageCatcher* pages, bool child)
{
    const scn::EntryInfo* e = scn::FindEntry(s.call.entry);
    if (!e)
        return {Outcome::fail, "no entry " + s.call.entry + " in the entry list"};
    std::string why = CannotStage(s);
    if (why.empty())
        why = prereq.CannotStage(s);
    if (why.empty())
        why = apps.CannotStage(s);
    if (!why.empty())
        return {Outcome::skip, why};
    FARPROC fn = GetProcAddress(dll, e->export_name);
    if (!fn)
        return {Outcome::fail, std::string(e->export_name) + " is not exported"};

    machine.Reset();
    prereq.Reset();
    std::string error;
    if (!Stage(machine, s.machine, &error))
        return {Outcome::fail, "staging failed: " + error};
    if (!prereq.Stage(s))
        return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (prereq.NeedsNewProcess(s)) {
        if (child)
            return {Outcome::fail, "the new process still does not see the staged display"};
        host::HostEnter(s.name.c_str());
        Outcome o = RunInChild(dll_path, package, s);
        prereq.Reset();
        machine.Reset();
        return o;
    }
    Session session(package);
    if (!session.handle())
        return {Outcome::fail, "cannot open a session on " + package};
    for (const scn::Property& p : s.machine.properties)
        if (MsiSetPropertyA(session.handle(), p.name.c_str(), p.value.c_str()) != ERROR_SUCCESS)
            return {Outcome::fail, "cannot set " + p.name};

    if (!apps.Stage(s))
        return {Outcome::fail, "staging failed: " + apps.Error()};
    g_box_answers = s.machine.message_box_answers;

    std::vector<const char*> texts = Texts(s.call);
    if (pages)
        pages->Clear();
    g_shell_calls.clear();
    g_box_types.clear();
    ForgetStarted();
    g_keep_started = true;
    g_deleted_by_name.clear();
    g_opened_by_path.clear();
    g_looked_up_by_path.clear();
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    host::HostEnter(s.name.c_str());
    uintptr_t result = CallEntry(fn, *e, session.handle(), texts);
    GetSystemTimeAsFileTime(&after);
    std::string wrong = apps.Check(s.expect);
    apps.Reset();

    const bool ca = rov::IsCustomAction(*e);
    const bool narrow = rov::HasNarrowResult(*e);
    const bool text = rov::HasTextResult(*e);
    if (ca && static_cast<uint32_t>(result) != 0)
        wrong += " returned " + std::to_string(static_cast<uint32_t>(result)) + ", not 0;";
    if (s.expect.result && !text) {
        long got = narrow ? static_cast<int16_t>(result) : static_cast<int32_t>(result);
        long want = narrow ? static_cast<int16_t>(*s.expect.result) : *s.expect.result;
        if (got != want)
            wrong += " result " + std::to_string(got) + ", expected " + std::to_string(want) + ";";
    }
    if (text) {
        const char* got = reinterpret_cast<const char*>(result);
        if (s.expect.null_text && got)
            wrong += std::string(" handed back \"") + got + "\", expected a null pointer;";
        if (s.expect.text && !got)
            wrong += " handed back a null pointer, expected \"" + *s.expect.text + "\";";
        if (s.expect.text && got && *s.expect.text != got)
            wrong += std::string(" handed back \"") + got + "\", expected \"" + *s.expect.text + "\";";
    }
    for (const scn::Property& p : s.expect.properties) {
        std::string got = session.Get(p.name);
        if (got != p.value)
            wrong += " " + p.name + " = \"" + got + "\", expected " +
                     (p.value.empty() ? std::string("unset") : "\"" + p.value + "\"") + ";";
    }
    wrong += wstage::CheckAfter(s, before, after) + CheckShown(s);
    if (s.call.entry == "_DeleteHoltrunKeyboardShortcuts@4" && !g_deleted_by_name.empty())
        wrong += " deleted " + g_deleted_by_name[0] + " by name, not through the handle it checked;";
    const std::string below = OpenedBelowAnother();
    if (s.call.entry == "_DeleteHoltrunKeyboardShortcuts@4" && !below.empty())
        wrong += " opened " + below + " by its path, not by name inside the folder it held;";
    const std::string by_path = ByPathBelowAVolumeRoot();
    if (ChangesAsTheSystem(s.call.entry) && !by_path.empty())
        wrong += " called " + by_path + " by path, not by name inside the folder it held;";
    if (pages)
        wrong += ComparePages(*pages, s);
    ForgetStarted();
    g_keep_started = false;
    prereq.Reset();
    machine.Reset();
    if (!wrong.empty())
        return {Outcome::fail, s.call.entry + ":" + wrong};
    return {Outcome::pass, s.call.entry};
}

// A 32-bit run must stage where a 32-bit installer on 64-bit Windows looks, or
// its scenarios could pass in the wrong views: the library's HKLM\Software is
// Wow6432Node, its system folder SysWOW64 and its program files the x86 folder.
Outcome CheckViews(wstage::Machine& machine)
{
    if (sizeof(void*) != 4)
        return {Outcome::pass, "the 64-bit views"};
    std::string wrong;
    const char kLeaf[] = "Rovendal View Check";
    if (!machine.Key(HKEY_LOCAL_MACHINE, std::string("SOFTWARE\\") + kLeaf))
        return {Outcome::fail, "staging failed: " + machine.Error()};
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\Wow6432Node\\") + kLeaf).c_str(), 0,
                      KEY_READ | KEY_WOW64_64KEY, &k) == ERROR_SUCCESS)
        RegCloseKey(k);
    else
        wrong += " a key staged below HKLM\\SOFTWARE is not below Wow6432Node in the 64-bit view;";
    machine.Reset();

    char system[MAX_PATH], wow64[MAX_PATH];
    if (!GetSystemDirectoryA(system, sizeof system) || !GetSystemWow64DirectoryA(wow64, sizeof wow64))
        return {Outcome::fail, "no system folder or no SysWOW64 folder"};
    const std::string file = std::string("\\rovendal_view_check.txt");
    HANDLE h = CreateFileA((system + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {Outcome::fail, std::string("cannot write in ") + system};
    CloseHandle(h);
    if (GetFileAttributesA((wow64 + file).c_str()) == INVALID_FILE_ATTRIBUTES)
        wrong += std::string(" a file written in ") + system + " is not in " + wow64 + ";";
    DeleteFileA((system + file).c_str());

    char program_files[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE);
    if (_stricmp(program_files, scn::ProgramFilesFolder()) != 0)
        wrong += std::string(" program files is ") + program_files + ", the tables say " + scn::ProgramFilesFolder() + ";";
    if (!wrong.empty())
        return {Outcome::fail, wrong};
    return {Outcome::pass, std::string("HKLM\\SOFTWARE staged below Wow6432Node, system files in ") + wow64 +
                               ", program files " + program_files};
}

// --- handle balance -----------------------------------------------------------

// Installer queries that keep a handle open under Wine 8 on their own:
// MsiQueryFeatureStateA for a feature with components (states 3 and 4) leaves
// one key open per call.  The balance of an entry that makes such a query is
// compared with the same number of direct calls.
struct InstallerLeak {
    const char* entry;
    const char* api;
    void (*query)(const std::vector<const char*>& texts);
};

InstallerLeak* InstallerLeakOf(const char* entry)
{
    static InstallerLeak leaks[] = {
        {"_VANTYXFeatureCheck@8", "MsiQueryFeatureStateA",
         [](const std::vector<const char*>& t) {
             MsiQueryFeatureStateA(t.size() > 0 ? t[0] : nullptr, t.size() > 1 ? t[1] : nullptr);
         }},
    };
    for (InstallerLeak& l : leaks)
        if (std::strcmp(l.entry, entry) == 0)
            return &l;
    return nullptr;
}

// A scenario that reaches a finding does the most work: prefer it.
const scn::Scenario* BalanceScenario(const std::vector<scn::Scenario>& all, const std::string& entry,
                                     const wstage::PrereqMachine& prereq, const wstage::AppsMachine& apps)
{
    const scn::Scenario* first = nullptr;
    for (const scn::Scenario& s : all) {
        if (s.call.entry != entry || !CannotStage(s).empty() || !prereq.CannotStage(s).empty() ||
            !apps.CannotStage(s).empty() ||
            prereq.NeedsNewProcess(s))
            continue;
        if (!first)
            first = &s;
        if (Finds(s))
            return &s;
    }
    return first;
}

Outcome Balance(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all,
                const scn::EntryInfo& e, int rounds)
{
    FARPROC fn = GetProcAddress(dll, e.export_name);
    if (!fn)
        return {Outcome::fail, "not exported"};
    const calls::Entry* ce = calls::Find(e.export_name);
    if (ce && (calls::StartsPrograms(*ce) || calls::AsksTheUser(*ce)) && rounds > 20)
        rounds = 20;
    if (ce && calls::ShowsMessageBox(*ce) && rounds > 100)
        rounds = 100;

    std::string refusal = wstage::WhyNotCallable(e.export_name);
    if (!refusal.empty())
        return {Outcome::skip, "not called: " + refusal};
    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    wstage::AppsMachine apps;
    const scn::Scenario* s = BalanceScenario(all, e.export_name, prereq, apps);
    std::string error;
    if (s && !Stage(machine, s->machine, &error))
        return {Outcome::fail, "staging failed: " + error};
    if (s && !prereq.Stage(*s))
        return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (s && !apps.Stage(*s))
        return {Outcome::fail, "staging failed: " + apps.Error()};
    if (s)
        g_box_answers = s->machine.message_box_answers;
    Session session(package);
    if (!session.handle())
        return {Outcome::fail, "cannot open a session on " + package};
    std::vector<const char*> texts;
    std::string what;
    if (s) {
        for (const scn::Property& p : s->machine.properties)
            MsiSetPropertyA(session.handle(), p.name.c_str(), p.value.c_str());
        texts = Texts(s->call);
        what = "as in " + s->name;
    } else {
        uintptr_t a[2];
        int n = ce ? calls::Arguments(*ce, 0, a) : 0;
        for (int i = 0; i < n; ++i)
            texts.push_back(reinterpret_cast<const char*>(a[i]));
        what = "with harmless arguments";
    }

    host::HostEnter(e.export_name);
    // The first calls may load system libraries and open cached keys for good.
    for (int i = 0; i < 3; ++i)
        CallEntry(fn, e, session.handle(), texts);
    resources::Counts before = resources::Measure();
    for (int i = 0; i < rounds; ++i)
        CallEntry(fn, e, session.handle(), texts);
    resources::Counts after = resources::Measure();
    // Wine 8 gives a 32-bit process no GDI handle table to count (resources.h).
    if (before.handles < 0 || (before.gdi < 0 && sizeof(void*) == 8))
        return {Outcome::fail, "cannot count the process's handles here (" + before.Show() + ")"};

    // What Wine's own installer keeps per query is not the entry's to close.
    long allowed = 0;
    std::string note;
    if (InstallerLeak* leak = InstallerLeakOf(e.export_name)) {
        for (int i = 0; i < 3; ++i)
            leak->query(texts);
        resources::Counts b = resources::Measure();
        for (int i = 0; i < rounds; ++i)
            leak->query(texts);
        allowed = resources::Measure().handles - b.handles;
        if (allowed)
            note = "; " + std::to_string(allowed) + " handles are kept by " + std::to_string(rounds) +
                   " direct calls of " + leak->api + " too (Wine's installer)";
    }
    resources::Counts expected = before;
    expected.handles += allowed;
    if (!(expected == after))
        return {Outcome::fail, std::to_string(rounds) + " calls " + what + ": " + before.Show() + " before, " +
                                   after.Show() + " after" + note};
    return {Outcome::pass, std::to_string(rounds) + " calls " + what + ": " + before.Show() + " before, " +
                               after.Show() + " after" + note};
}

// --- threads ------------------------------------------------------------------

// The library's loads and releases of the libraries it binds per call, counted
// through its imports of LoadLibraryExA and FreeLibrary.
HMODULE g_bound_modules[plat::kBoundLibraryCount];
volatile LONG g_bound_loads[plat::kBoundLibraryCount];
volatile LONG g_bound_releases[plat::kBoundLibraryCount];
volatile LONG g_other_releases;  // releases of a module none of its loads gave

HMODULE WINAPI CountedLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags)
{
    // A load that takes a while, as on a busy machine: the window in which
    // another call could see this call's binding half made.
    Sleep(1);
    HMODULE m = LoadLibraryExA(path, file, flags);
    const char* name = path ? std::strrchr(path, '\\') : nullptr;
    name = name ? name + 1 : path;
    for (int i = 0; m && name && i < plat::kBoundLibraryCount; ++i)
        if (_stricmp(name, plat::kBoundLibraryFiles[i]) == 0) {
            g_bound_modules[i] = m;  // stays mapped (the host and Wine's own DLLs hold each)
            InterlockedIncrement(&g_bound_loads[i]);
        }
    return m;
}

BOOL WINAPI CountedFreeLibrary(HMODULE m)
{
    bool counted = false;
    for (int i = 0; i < plat::kBoundLibraryCount; ++i)
        if (m && m == g_bound_modules[i]) {
            InterlockedIncrement(&g_bound_releases[i]);
            counted = true;
        }
    if (!counted)
        InterlockedIncrement(&g_other_releases);
    return FreeLibrary(m);
}

// One call of the rotation: the entry, a property the host clears before it
// and reads after it ("" for a plain entry, whose result is compared).
struct ThreadCall {
    const char* entry;
    const char* property;
};
const ThreadCall kThreadCalls[] = {
    {"_GetProductInstallState@4", "QK_INSTALLED"},  // property read, product query, property write
    {"_GetMarquelInstallState@0", ""},              // product queries
    {"_IsDX9Installed@4", "QKDirectX"},             // version library, then a property write
    {"_CheckInternetConnection@4", "QKINTERNET"},   // Internet library, then a property write
};

struct ThreadWork {
    HMODULE dll;
    MSIHANDLE session;
    DWORD until;                               // GetTickCount at which to stop
    const std::vector<std::string>* reference;  // one thread's findings, per call of the rotation
    long calls = 0;
    long wrong = 0;
    std::string first_wrong;
};

// What the call found: its result and the property it wrote.
std::string CallAndRead(HMODULE dll, MSIHANDLE session, const ThreadCall& c)
{
    const scn::EntryInfo* e = scn::FindEntry(c.entry);
    FARPROC fn = e ? GetProcAddress(dll, e->export_name) : nullptr;
    if (!fn)
        return "(not exported)";
    if (*c.property)
        MsiSetPropertyA(session, c.property, "");
    uintptr_t result = CallEntry(fn, *e, session, {});
    std::string found = std::to_string(static_cast<int32_t>(result));
    if (*c.property) {
        std::string value;
        found += " " + std::string(c.property) + "=" +
                 (rov::ReadWholeProperty(session, c.property, &value) ? value : std::string("(unread)"));
    }
    return found;
}

DWORD WINAPI ThreadLoop(void* context)
{
    ThreadWork& w = *static_cast<ThreadWork*>(context);
    const size_t n = sizeof kThreadCalls / sizeof kThreadCalls[0];
    for (size_t i = 0; GetTickCount() < w.until; ++i) {
        const ThreadCall& c = kThreadCalls[i % n];
        std::string found = CallAndRead(w.dll, w.session, c);
        ++w.calls;
        if (found != (*w.reference)[i % n] && w.wrong++ == 0)
            w.first_wrong = std::string(c.entry) + " found \"" + found + "\", one thread alone \"" +
                            (*w.reference)[i % n] + "\"";
    }
    return 0;
}

Outcome Threads(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all, int threads,
                int seconds)
{
    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    const scn::Scenario* installed = scn::FindScenario(all, "product_marquel");
    const scn::Scenario* site = scn::FindScenario(all, "internet_check_site_answers");
    if (!installed || !site)
        return {Outcome::fail, "no scenario product_marquel or internet_check_site_answers"};
    std::string error;
    if (!Stage(machine, installed->machine, &error))
        return {Outcome::fail, "staging failed: " + error};
    if (!prereq.Stage(*site))
        return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (!rov::RecordImport(dll, "kernel32.dll", "LoadLibraryExA",
                           reinterpret_cast<const void*>(&CountedLoadLibraryExA)) ||
        !rov::RecordImport(dll, "kernel32.dll", "FreeLibrary", reinterpret_cast<const void*>(&CountedFreeLibrary)))
        return {Outcome::fail, "the library's LoadLibraryExA and FreeLibrary cannot be counted"};

    std::vector<std::unique_ptr<Session>> sessions;
    for (int t = 0; t <= threads; ++t) {
        sessions.emplace_back(new Session(package));
        if (!sessions.back()->handle())
            return {Outcome::fail, "cannot open a session on " + package};
        MsiSetPropertyA(sessions.back()->handle(), "QKAPPLICATION", "CLA_MARQUEL");
    }
    // One thread alone first (the last session).
    std::vector<std::string> reference;
    for (const ThreadCall& c : kThreadCalls)
        reference.push_back(CallAndRead(dll, sessions[threads]->handle(), c));

    host::HostEnter("threads");
    std::vector<ThreadWork> work(threads);
    std::vector<HANDLE> handles;
    const DWORD until = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    for (int t = 0; t < threads; ++t) {
        work[t].dll = dll;
        work[t].session = sessions[t]->handle();
        work[t].until = until;
        work[t].reference = &reference;
        HANDLE h = CreateThread(nullptr, 0, ThreadLoop, &work[t], 0, nullptr);
        if (h)
            handles.push_back(h);
    }
    for (HANDLE h : handles) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    sessions.clear();
    prereq.Reset();
    machine.Reset();

    long calls = 0, wrong = 0;
    std::string first_wrong;
    for (const ThreadWork& w : work) {
        calls += w.calls;
        wrong += w.wrong;
        if (first_wrong.empty())
            first_wrong = w.first_wrong;
    }
    std::string loads;
    bool balanced = g_other_releases == 0;
    for (int i = 0; i < plat::kBoundLibraryCount; ++i) {
        loads += std::string(i ? ", " : "") + plat::kBoundLibraryFiles[i] + " " + std::to_string(g_bound_loads[i]) + " loads, " +
                 std::to_string(g_bound_releases[i]) + " releases";
        balanced = balanced && g_bound_loads[i] == g_bound_releases[i] && g_bound_loads[i] > 0;
    }
    std::string what = std::to_string(handles.size()) + " threads, " + std::to_string(calls) + " calls in " +
                       std::to_string(seconds) + " s (" + loads + ")";
    if (static_cast<int>(handles.size()) != threads)
        return {Outcome::fail, "cannot start " + std::to_string(threads) + " threads; " + what};
    if (wrong)
        return {Outcome::fail, std::to_string(wrong) + " calls found otherwise than one thread, first: " +
                                   first_wrong + "; " + what};
    if (!balanced)
        return {Outcome::fail, "loads and releases differ, or a library was not used (" +
                                   std::to_string(g_other_releases) + " releases of modules never loaded); " + what};
    return {Outcome::pass, what};
}

}  // namespace

int main(int argc, char** argv)
{
    host::HostStart(host::Watch::thread);
    // No scenario of this process may run longer than a scenario in a new process is given.
    host::g_limit_ms = kChildMs + 60000;
    if (argc < 3) {
        std::printf("usage: scenario_runner DLL PACKAGE.msi [--balance ROUNDS [--only-balance]] [NAME...]\n"
                    "       scenario_runner DLL PACKAGE.msi --threads THREADS SECONDS\n");
        return 2;
    }
    char path[MAX_PATH], package[MAX_PATH];
    host::DosPath(argv[1], path, sizeof path);
    host::DosPath(argv[2], package, sizeof package);
    int rounds = 0;
    int threads = 0, thread_seconds = 0;
    bool scenarios = true;
    bool child = false;
    std::set<std::string> only;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--balance") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 2 < argc)
            threads = std::atoi(argv[i + 1]), thread_seconds = std::atoi(argv[i + 2]), i += 2;
        else if (std::strcmp(argv[i], "--one") == 0 && i + 1 < argc)
            child = true, only.insert(argv[++i]);
        else if (std::strcmp(argv[i], "--only-balance") == 0)
            scenarios = false;
        else
            only.insert(argv[i]);
    }

    // The installer shows no dialogs and keeps its own log out of the way.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);

    HMODULE dll = LoadLibraryA(path);
    if (!dll) {
        std::printf("FAIL cannot load %s (error %lu)\n", path, static_cast<unsigned long>(GetLastError()));
        std::printf("wine: 0 passed, 1 failed, 0 skipped\n");
        return 1;
    }
    // Every indirect call the library makes is checked against its CFG
    // function table, as Windows 8.1 and later check it (image_checks.h).
    std::string cfg_why;
    if (!wtest::EnforceControlFlowGuard(dll, &cfg_why)) {
        std::printf("FAIL Control Flow Guard cannot be enforced: %s\n", cfg_why.c_str());
        std::printf("wine: 0 passed, 1 failed, 0 skipped\n");
        return 1;
    }
    rov::RecordImports(dll, kRecorders, sizeof kRecorders / sizeof kRecorders[0]);

    const std::vector<scn::Scenario> all = scn::AllScenarios();

    int passed = 0, failed = 0, skipped = 0;
    auto report = [&](const std::string& name, const Outcome& o) {
        const char* tag = o.kind == Outcome::pass ? "ok" : o.kind == Outcome::fail ? "FAIL" : "SKIP";
        if (!o.detail.empty())  // a child process reports its scenario itself
            std::printf("%s %s: %s\n", tag, name.c_str(), o.detail.c_str());
        (o.kind == Outcome::pass ? passed : o.kind == Outcome::fail ? failed : skipped)++;
    };

    // The library's pauses, the installer library and the process list are
    // staged through its imports (apps_stage.h).
    if (!wstage::AppsMachine::PatchLibrary(dll)) {
        std::printf("FAIL the library's imports of Sleep, FindWindow and the like cannot be pointed at stand-ins\n");
        ++failed;
    }
    host::g_box_answer = AnswerBox;

    if (threads > 0) {
        report("threads", Threads(dll, package, all, threads, thread_seconds));
        FreeLibrary(dll);
        std::printf("wine: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
        const UINT code = failed ? 1 : 0;
        if (sizeof(void*) == 4)  // as at the end of main
            TerminateProcess(GetCurrentProcess(), code);
        return static_cast<int>(code);
    }

    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    // Registered by the first process only: a child runs no page scenario.
    std::unique_ptr<wstage::PageCatcher> pages;
    if (!child) {
        pages.reset(new wstage::PageCatcher);
        if (!pages->Ready()) {
            report("page catcher", {Outcome::fail, pages->Error()});
            pages.reset();
        }
    }
    wstage::AppsMachine apps;
    if (scenarios && only.empty())
        report("views", CheckViews(machine));
    for (const scn::Scenario& s : all) {
        if (!scenarios || (!only.empty() && !only.count(s.name)))
            continue;
        report(s.name, Run(dll, argv[1], package, s, machine, prereq, apps, pages.get(), child));
    }
    if (child) {
        prereq.Reset();
        machine.Reset();
        FreeLibrary(dll);
        const UINT code = failed ? 1 : skipped ? 2 : passed ? 0 : 1;
        if (sizeof(void*) == 4)  // as at the end of main
            TerminateProcess(GetCurrentProcess(), code);
        return static_cast<int>(code);
    }

    if (rounds > 0)
        for (const scn::EntryInfo& e : scn::Entries())
            if (only.empty() || only.count(e.export_name))
                report(std::string("balance ") + e.export_name, Balance(dll, package, all, e, rounds));

    // Everything staged goes back before the last line.
    pages.reset();
    apps.Reset();
    prereq.Reset();
    machine.Reset();
    FreeLibrary(dll);
    std::printf("wine: %d passed, %d failed, %d skipped\n", passed, failed, skipped);
    const UINT code = failed ? 1 : 0;
    // Under qemu-i386 a 32-bit process may crash on its way out once its
    // threads are torn down (measured: a segmentation fault after the last
    // line of a clean run); ended here, it never gets there.
    if (sizeof(void*) == 4)
        TerminateProcess(GetCurrentProcess(), code);
    return static_cast<int>(code);
}
