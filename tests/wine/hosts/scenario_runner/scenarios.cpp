// The scenario mode: for each scenario (or only those named), stage the
// machine through real APIs (the registry keys that make the installer report
// each product and feature state, the scenario's keys and values), open a
// session on the package without installing it (MsiOpenPackage "#handle"),
// set the scenario's properties, call the entry by its exported name, and
// compare the result, the properties, the keys, values, files and folders left
// behind, the message boxes answered (by the host), the shell calls made
// (recorded through the library's import of ShellExecuteA, then carried out)
// and the web pages opened (page_catch.h: the addresses that reach the handler
// of web addresses, in order; an entry that starts programs and is expected to
// open none is given a few seconds to show that it does not).  A scenario this
// machine cannot stage is skipped with its reason.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <optional>

#include "host/import_recorder.h"
#include "host_util.h"
#include "msiexec_run.h"
#include "runner.h"
#include "scenario_stage.h"

namespace runner {

namespace {

using wstage::CannotStage;
using wstage::Stage;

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
                                    INT show) {
    auto text = [](LPCSTR p) { return p ? std::string(p) : std::string(); };
    g_shell_calls.push_back({text(verb), text(file), text(parameters), text(directory), verb == nullptr,
                             parameters == nullptr, directory == nullptr, show});
    if (owner) g_shell_calls.back().show = -1000;  // an owner window is never expected
    if (!g_keep_started) return ShellExecuteA(owner, verb, file, parameters, directory, show);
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
    if (info.hProcess) g_started.push_back({text(file), info.hProcess});
    return info.hInstApp;
}

// Closes what the shell calls started (whatever their state).
void ForgetStarted() {
    for (const Started& p : g_started) CloseHandle(p.process);
    g_started.clear();
}

std::string Hex(UINT v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

// The type of every MessageBoxA call the library makes (through its import,
// patched at load), then the box itself: flags such as MB_TOPMOST leave no
// trace on Wine's box that could be read from its window.
std::vector<UINT> g_box_types;

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    g_box_types.push_back(owner ? ~0u : type);  // an owner window is never expected
    return MessageBoxA(owner, text, caption, type);
}

// Files the library deleted by name (through its import of DeleteFileA). The
// profile walk deletes through the handle it checked, never by name: a name
// opened after the check could lead, by then, through a junction elsewhere.
std::vector<std::string> g_deleted_by_name;

BOOL WINAPI RecordDeleteFile(LPCSTR path) {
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
                               DWORD disposition, DWORD flags, HANDLE model) {
    g_opened_by_path.push_back(path ? path : "(null)");
    return CreateFileA(path, access, sharing, security, disposition, flags, model);
}

// Searches and attribute queries the library made by path (through its
// imports of FindFirstFileA and GetFileAttributesA), each with its call.
std::vector<std::string> g_looked_up_by_path;

HANDLE WINAPI RecordFindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    g_looked_up_by_path.push_back(std::string("FindFirstFileA ") + (pattern ? pattern : "(null)"));
    return FindFirstFileA(pattern, data);
}

DWORD WINAPI RecordGetFileAttributes(LPCSTR path) {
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
bool ChangesAsTheSystem(const std::string& entry) {
    for (const char* e : {"_HideProjectDirectories@4", "_HidePVElementsDirectories@4", "_HideElementDirectories@4",
                          "_ModifyFileTime@4", "_RemoveBinFile@4"})
        if (entry == e) return true;
    return false;
}

// The first file call by path below a volume root the call made, or "".
std::string ByPathBelowAVolumeRoot() {
    if (!g_looked_up_by_path.empty()) return g_looked_up_by_path[0];
    if (!g_deleted_by_name.empty()) return "DeleteFileA " + g_deleted_by_name[0];
    for (const std::string& path : g_opened_by_path) {
        bool drive_root = path.size() == 3 && path[1] == ':' && path[2] == '\\';
        if (!drive_root) return "CreateFileA " + path;
    }
    return "";
}

// The first path opened below one opened before it, or "".
std::string OpenedBelowAnother() {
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
std::string CheckShown(const scn::Scenario& s) {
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
        wrong +=
            " " + std::to_string(g_box_types.size()) + " message boxes asked for, " + std::to_string(boxes) + " shown;";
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

// Runs one scenario in a new process of this program (after the parent staged
// what the new process must see at its start); the child prints its own line.
Outcome RunInChild(const std::string& dll, const std::string& package, const scn::Scenario& s) {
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
std::string ComparePages(const wstage::PageCatcher& pages, const scn::Scenario& s) {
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
        if (!ended && !want.empty()) state += " after " + std::to_string(kStartedMs / 1000) + " s";
        started += " " + p.file + " " + state + ";";
    }
    std::vector<std::string> got = pages.WaitFor(s);
    if (got == want) return "";
    auto list = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& a : v) out += (out.empty() ? "" : ", ") + a;
        return v.empty() ? std::string("none") : out;
    };
    return " pages opened: " + list(got) + "; expected " + list(want) + ";" + started;
}

}  // namespace

void RecordLibraryCalls(HMODULE dll) { rov::RecordImports(dll, kRecorders, sizeof kRecorders / sizeof kRecorders[0]); }

Outcome Run(HMODULE dll, const std::string& dll_path, const std::string& package, const scn::Scenario& s,
            wstage::Machine& machine, wstage::PrereqMachine& prereq, wstage::AppsMachine& apps,
            wstage::PageCatcher* pages, bool child) {
    const scn::EntryInfo* e = scn::FindEntry(s.call.entry);
    if (!e) return {Outcome::fail, "no entry " + s.call.entry + " in the entry list"};
    std::string why = CannotStage(s);
    if (why.empty()) why = prereq.CannotStage(s);
    if (why.empty()) why = apps.CannotStage(s);
    if (!why.empty()) return {Outcome::skip, why};
    FARPROC fn = GetProcAddress(dll, e->export_name);
    if (!fn) return {Outcome::fail, std::string(e->export_name) + " is not exported"};

    machine.Reset();
    prereq.Reset();
    std::string error;
    if (!Stage(machine, s.machine, &error)) return {Outcome::fail, "staging failed: " + error};
    if (!prereq.Stage(s)) return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (prereq.NeedsNewProcess(s)) {
        if (child) return {Outcome::fail, "the new process still does not see the staged display"};
        host::HostEnter(s.name.c_str());
        Outcome o = RunInChild(dll_path, package, s);
        prereq.Reset();
        machine.Reset();
        return o;
    }
    Session session(package);
    if (!session.handle()) return {Outcome::fail, "cannot open a session on " + package};
    for (const scn::Property& p : s.machine.properties)
        if (MsiSetPropertyA(session.handle(), p.name.c_str(), p.value.c_str()) != ERROR_SUCCESS)
            return {Outcome::fail, "cannot set " + p.name};

    if (!apps.Stage(s)) return {Outcome::fail, "staging failed: " + apps.Error()};
    g_box_answers = s.machine.message_box_answers;

    std::vector<const char*> texts = Texts(s.call);
    if (pages) pages->Clear();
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
        if (got != want) wrong += " result " + std::to_string(got) + ", expected " + std::to_string(want) + ";";
    }
    if (text) {
        const char* got = reinterpret_cast<const char*>(result);
        if (s.expect.null_text && got) wrong += std::string(" handed back \"") + got + "\", expected a null pointer;";
        if (s.expect.text && !got) wrong += " handed back a null pointer, expected \"" + *s.expect.text + "\";";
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
    if (pages) wrong += ComparePages(*pages, s);
    ForgetStarted();
    g_keep_started = false;
    prereq.Reset();
    machine.Reset();
    if (!wrong.empty()) return {Outcome::fail, s.call.entry + ":" + wrong};
    return {Outcome::pass, s.call.entry};
}

// A 32-bit run must stage where a 32-bit installer on 64-bit Windows looks, or
// its scenarios could pass in the wrong views: the library's HKLM\Software is
// Wow6432Node, its system folder SysWOW64 and its program files the x86 folder.
Outcome CheckViews(wstage::Machine& machine) {
    if (sizeof(void*) != 4) return {Outcome::pass, "the 64-bit views"};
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
    if (h == INVALID_HANDLE_VALUE) return {Outcome::fail, std::string("cannot write in ") + system};
    CloseHandle(h);
    if (GetFileAttributesA((wow64 + file).c_str()) == INVALID_FILE_ATTRIBUTES)
        wrong += std::string(" a file written in ") + system + " is not in " + wow64 + ";";
    DeleteFileA((system + file).c_str());

    char program_files[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, program_files, CSIDL_PROGRAM_FILES, FALSE);
    if (_stricmp(program_files, scn::ProgramFilesFolder()) != 0)
        wrong +=
            std::string(" program files is ") + program_files + ", the tables say " + scn::ProgramFilesFolder() + ";";
    if (!wrong.empty()) return {Outcome::fail, wrong};
    return {Outcome::pass, std::string("HKLM\\SOFTWARE staged below Wow6432Node, system files in ") + wow64 +
                               ", program files " + program_files};
}

}  // namespace runner
