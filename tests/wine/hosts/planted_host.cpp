// The library called from a folder anyone can write to, as a setup program
// downloaded beside whatever a web page chose to put there; and on a machine
// without the optional libraries.
//
//   planted_host.exe planted DLL PACKAGE.msi STAND-IN.dll EXPLORER.exe
//   planted_host.exe missing DLL
//
// run_planted.sh starts it from a folder of its own (program\), with its
// current folder another (current\); the library stays in the build folder and
// is loaded by its full path, as a script runtime loads it.
//
// planted (WINEDLLOVERRIDES adds msi,version,wininet=n,b: Wine then prefers a
// copy found on the search path, as Windows does for every DLL outside its
// KnownDLLs): both folders get msi.dll, version.dll and wininet.dll (each the
// stand-in planted_dll.c, which leaves NAME.loaded beside itself when loaded),
// explorer.exe (planted_explorer.c: leaves explorer.exe.ran when started) and
// dfrg.msc. A dfrg.msc is a document, so the handler of .msc documents is
// pointed at catch_page.exe, which logs every document it is handed, and a
// dfrg.msc is placed in the system folder. Every entry that uses those
// libraries or programs is called on a machine staged from the shared
// scenarios. After each call: no mark, the scenario's
// results, its pages caught by the page handler, and no .msc opened but the
// system folder's.
//
// What Wine can show of it, as measured: a DLL imported or loaded by name is
// found in the program's folder (the current folder comes after the system
// folder, as in Windows' safe search mode); version.dll is in every process
// already (Wine's user32 imports it), so only the msi.dll and wininet.dll
// stand-ins can be reached; the shell opens a bare "dfrg.msc" from the
// program's folder; a bare "explorer.exe" is always the system folder's
// (Wine's shell looks there first), so the planted one can only stay unstarted.
//
// missing (WINEDLLOVERRIDES adds msi,wininet=, as on a machine without them):
// the library loads; entries that need neither give their answers, those that
// need one take their failure path. Under Wine, version.dll cannot be taken
// away (Wine's user32 imports it) and taking wininet.dll away takes msi.dll too
// (Wine's msi imports it), so no installer session exists: the custom actions
// run with no installer handle, where they can only fail quietly.
//
// Last line: "planted: N passed, N failed" (or "missing: ...").
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "entry_calls.h"
#include "platform/bound_libraries.h"
#include "host_util.h"
#include "page_catch.h"
#include "scenarios/scenario.h"
#include "scenario_stage.h"
#include "stage.h"

namespace {

int g_passed, g_failed;

void Report(const std::string& what, const std::string& wrong) {
    std::printf("%s %s%s%s\n", wrong.empty() ? "ok" : "FAIL", what.c_str(), wrong.empty() ? "" : ":", wrong.c_str());
    (wrong.empty() ? g_passed : g_failed)++;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

std::string ProgramFolder() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    return FolderOf(self);
}

std::string CurrentFolder() {
    char here[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof here, here);
    std::string folder(here, n < sizeof here ? n : 0);
    return folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
}

std::string SystemFolder() {
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, sizeof system);
    return std::string(system, n < sizeof system ? n : 0) + "\\";
}

// Where the module of that name in this process was loaded from, or "".
std::string LoadedFrom(const char* name) {
    HMODULE m = GetModuleHandleA(name);
    char path[MAX_PATH] = "";
    if (m) GetModuleFileNameA(m, path, sizeof path);
    return path;
}

bool WriteText(const std::string& path, const char* text) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(f, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    CloseHandle(f);
    return ok != FALSE;
}

std::string List(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items) out += (out.empty() ? "" : ", ") + i;
    return items.empty() ? std::string("none") : out;
}

// --- the planted folders --------------------------------------------------------

class PlantedFolders {
public:
    // Both folders get the stand-ins; false with *error set when one cannot be placed.
    bool Plant(const std::string& standin_dll, const std::string& explorer, std::string* error) {
        folders_ = {ProgramFolder(), CurrentFolder()};
        for (const std::string& folder : folders_) {
            for (const char* dll : plat::kBoundLibraryFiles)
                if (!Copy(standin_dll, folder + dll, error)) return false;
            if (!Copy(explorer, folder + "explorer.exe", error)) return false;
            if (!WriteText(folder + "dfrg.msc", "<?xml version=\"1.0\"?><MMC_ConsoleFile/>")) {
                *error = "cannot write " + folder + "dfrg.msc";
                return false;
            }
        }
        return true;
    }

    const std::vector<std::string>& Folders() const { return folders_; }

    // The marks left since the last look, as " ...;" parts, or "".
    std::string NewMarks() {
        std::string found;
        for (const std::string& folder : folders_)
            for (const char* pattern : {"*.loaded", "*.ran"}) {
                WIN32_FIND_DATAA d;
                HANDLE h = FindFirstFileA((folder + pattern).c_str(), &d);
                if (h == INVALID_HANDLE_VALUE) continue;
                do {
                    const std::string mark = folder + d.cFileName;
                    if (seen_.insert(mark).second)
                        found += std::string(" the stand-in ") +
                                 (std::strstr(pattern, "ran") ? "was started: " : "was loaded: ") + mark + ";";
                } while (FindNextFileA(h, &d));
                FindClose(h);
            }
        return found;
    }

private:
    static bool Copy(const std::string& from, const std::string& to, std::string* error) {
        if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
        *error = "cannot copy " + from + " to " + to + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }

    std::vector<std::string> folders_;
    std::set<std::string> seen_;
};

// The documents the shell opened as .msc files: while it lives, the handler of
// .msc documents is catch_page.exe (beside this program), which logs each.
class MscCatcher {
public:
    MscCatcher() {
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        log_ = std::string(temp) + "rovendal_msc_" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(log_.c_str());
        const std::string command = "\"" + ProgramFolder() + "catch_page.exe\" \"" + log_ + "\" \"%1\"";
        ready_ = Set(kExtension, kClassName) && Set(std::string(kClass) + "\\shell\\open\\command", command.c_str());
    }
    ~MscCatcher() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kExtension);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, kClass);
        DeleteFileA(log_.c_str());
    }
    bool Ready() const { return ready_; }

    // The documents opened so far, once `count` have arrived or after timeout_ms.
    std::vector<std::string> Opened(size_t count, DWORD timeout_ms) const {
        for (DWORD start = GetTickCount();; Sleep(50)) {
            std::vector<std::string> lines;
            HANDLE f = CreateFileA(log_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            if (f != INVALID_HANDLE_VALUE) {
                char text[4096];
                DWORD got = 0;
                ReadFile(f, text, sizeof text - 1, &got, nullptr);
                CloseHandle(f);
                text[got] = 0;
                for (char* line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n"))
                    lines.push_back(line);
            }
            if (lines.size() >= count || GetTickCount() - start >= timeout_ms) return lines;
        }
    }

private:
    // Writes through HKEY_CLASSES_ROOT land here; Wine has no .msc handler of its own.
    static constexpr const char* kExtension = "Software\\Classes\\.msc";
    static constexpr const char* kClassName = "RovendalTest.MscFile";
    static constexpr const char* kClass = "Software\\Classes\\RovendalTest.MscFile";

    static bool Set(const std::string& key, const char* value) {
        HKEY k;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr) !=
            ERROR_SUCCESS)
            return false;
        LONG rc = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                 static_cast<DWORD>(std::strlen(value) + 1));
        RegCloseKey(k);
        return rc == ERROR_SUCCESS;
    }

    std::string log_;
    bool ready_ = false;
};

// --- the installer, bound as the library binds it ---------------------------------

// This program imports no installer library: one in the process before the
// library's own load would stand in for the library's and hide what it loads.
// Sessions come from the system folder's msi.dll, loaded by full path with its
// own dependencies looked for there first.
struct Installer {
    HMODULE module = nullptr;
    decltype(&MsiSetInternalUI) set_internal_ui = nullptr;
    decltype(&MsiOpenDatabaseA) open_database = nullptr;
    decltype(&MsiOpenPackageA) open_package = nullptr;
    decltype(&MsiCloseHandle) close_handle = nullptr;
    decltype(&MsiGetPropertyA) get_property = nullptr;
    decltype(&MsiSetPropertyA) set_property = nullptr;

    template <typename F>
    bool Find(F* f, const char* name) {
        *f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return *f != nullptr;
    }

    bool Bind() {
        module = LoadLibraryExA((SystemFolder() + "msi.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        return module && Find(&set_internal_ui, "MsiSetInternalUI") && Find(&open_database, "MsiOpenDatabaseA") &&
               Find(&open_package, "MsiOpenPackageA") && Find(&close_handle, "MsiCloseHandle") &&
               Find(&get_property, "MsiGetPropertyA") && Find(&set_property, "MsiSetPropertyA");
    }
};

class Session {
public:
    Session(const Installer& msi, const std::string& package) : msi_(msi) {
        if (msi_.open_database(package.c_str(), MSIDBOPEN_READONLY, &db_) != ERROR_SUCCESS) return;
        char ref[32];
        std::snprintf(ref, sizeof ref, "#%lu", static_cast<unsigned long>(db_));
        msi_.open_package(ref, &session_);
    }
    ~Session() {
        if (session_) msi_.close_handle(session_);
        if (db_) msi_.close_handle(db_);
    }
    MSIHANDLE handle() const { return session_; }
    bool Set(const std::string& name, const std::string& value) const {
        return msi_.set_property(session_, name.c_str(), value.c_str()) == ERROR_SUCCESS;
    }
    std::string Get(const std::string& name) const {
        char value[1024] = "";
        DWORD n = sizeof value;
        return msi_.get_property(session_, name.c_str(), value, &n) == ERROR_SUCCESS ? value : "";
    }

private:
    const Installer& msi_;
    MSIHANDLE db_ = 0;
    MSIHANDLE session_ = 0;
};

// --- calls ---------------------------------------------------------------------

// Calls the scenario's entry on its staged machine (a custom action in a new
// session, or with no installer handle when session is null); returns " what is
// wrong;" parts. A plain entry's result must be `result` when given, else the
// scenario's; a custom action's properties are the scenario's when it has a session.
std::string RunScenario(HMODULE dll, const scn::Scenario& s, const Session* session, std::optional<int32_t> result,
                        wstage::Machine& machine) {
    const scn::EntryInfo* e = scn::FindEntry(s.call.entry);
    FARPROC fn = e ? GetProcAddress(dll, e->export_name) : nullptr;
    if (!fn) return " " + s.call.entry + " is not exported;";
    const scn::Machine& m = s.machine;
    std::string why = wstage::CannotStage(s);
    if (why.empty() && (m.network || m.display || !m.folders.empty() || !m.system_files.empty() || !m.windows.empty() ||
                        !m.processes.empty()))
        why = "it needs the prerequisite or application stagers";
    if (!why.empty()) return " cannot stage " + s.name + " here: " + why + ";";
    std::string error;
    machine.Reset();
    if (!wstage::Stage(machine, m, &error)) return " staging failed: " + error + ";";
    const bool ca = rov::IsCustomAction(*e);
    if (ca && session)
        for (const scn::Property& p : m.properties)
            if (!session->Set(p.name, p.value)) return " cannot set " + p.name + ";";

    std::vector<const char*> texts;
    for (const auto& a : s.call.args) texts.push_back(a ? a->c_str() : nullptr);
    host::HostEnter(s.name.c_str());
    rov::Result r =
        rov::Call(reinterpret_cast<void*>(fn), *e, session ? session->handle() : 0, texts.data(), texts.size());
    std::string wrong;
    if (ca && r.number != 0) wrong += " returned " + std::to_string(r.number) + ", not 0;";
    const std::optional<int32_t> want = result ? result : s.expect.result;
    if (!ca && !rov::HasTextResult(*e) && want) {
        int32_t w = rov::HasNarrowResult(*e) ? static_cast<int16_t>(*want) : *want;
        if (r.number != w) wrong += " result " + std::to_string(r.number) + ", expected " + std::to_string(w) + ";";
    }
    if (ca && session)
        for (const scn::Property& p : s.expect.properties) {
            std::string got = session->Get(p.name);
            if (got != p.value) wrong += " " + p.name + " = \"" + got + "\", expected \"" + p.value + "\";";
        }
    machine.Reset();
    return wrong;
}

// Calls an entry that takes no text with no staging: returns its raw result,
// or nullopt (with *wrong set) when it is not exported.
std::optional<rov::Result> CallPlain(HMODULE dll, const char* export_name, MSIHANDLE session, std::string* wrong) {
    const rov::EntryInfo* e = rov::FindEntry(export_name);
    FARPROC fn = e ? GetProcAddress(dll, export_name) : nullptr;
    if (!fn) {
        *wrong += std::string(" ") + export_name + " is not exported;";
        return std::nullopt;
    }
    host::HostEnter(export_name);
    return rov::Call(reinterpret_cast<void*>(fn), *e, session, nullptr, 0);
}

// --- planted ---------------------------------------------------------------------

// Plain entries that use the installer or version library, each on a machine
// where it finds something, so its answer comes from the real library.
const char* const kPlainScenarios[] = {
    "marquel_a",     "wse_installed",     "tarnwick_installed", "kastel_1_3_alone",
    "feature_local", "ladder_other_user", "pv2_wse_2_0_1573",
};
// Custom actions: installer properties and product states, version resources
// (through the version library and the installer's file version), and the
// programs and documents opened through the shell.
const char* const kCustomActionScenarios[] = {
    "product_marquel",       "pv2_2_0_1573",       "vantyx_bin_folder_lower_case", "app_version_1_6",
    "directx_redirect_page", "project_page_unset", "defragmenter_opened",
};

int Planted(const std::string& dll_path, const std::string& package, const std::string& standin_dll,
            const std::string& explorer) {
    PlantedFolders folders;
    std::string error;
    {
        // Placed only now that this program has started: Wine's user32 imports
        // version.dll (Windows' does not), so a version.dll beside a program is
        // loaded with user32, before any library of the program's is. From here
        // on, what is loaded from either folder was loaded for the library.
        const std::string wrong = folders.Plant(standin_dll, explorer, &error) ? "" : " " + error + ";";
        std::string not_yet;
        for (const char* dll : {"msi.dll", "wininet.dll"})
            if (!LoadedFrom(dll).empty())
                not_yet += std::string(" ") + dll + " is in the process before the library (" + LoadedFrom(dll) + ");";
        const std::string version = LoadedFrom("version.dll");
        if (!version.empty() && _strnicmp(version.c_str(), SystemFolder().c_str(), SystemFolder().size()) != 0)
            not_yet += " version.dll came from " + version + ";";
        if (FolderOf(dll_path) == folders.Folders()[0] || FolderOf(dll_path) == folders.Folders()[1] ||
            folders.Folders()[0] == folders.Folders()[1])
            not_yet += " the library, this program and its current folder need three folders;";
        Report("stand-ins in " + List(folders.Folders()), wrong + not_yet + folders.NewMarks());
        if (!wrong.empty()) return 1;
    }

    HMODULE dll = LoadLibraryA(dll_path.c_str());
    if (!dll) {
        Report("loading " + dll_path, " error " + std::to_string(GetLastError()) + ";");
        return 1;
    }
    Report("loading the library by its full path", folders.NewMarks());

    wstage::PageCatcher pages;
    MscCatcher msc;
    // The system folder's own copy (Wine has none), so the document the library opens is seen.
    struct SystemCopy {
        std::string path = SystemFolder() + "dfrg.msc";
        bool placed = GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
                      WriteText(path, "<?xml version=\"1.0\"?><MMC_ConsoleFile/>");
        ~SystemCopy() {
            if (placed) DeleteFileA(path.c_str());
        }
    } system_msc;
    if (!pages.Ready() || !msc.Ready()) {
        Report("the page and document handlers", " " + pages.Error() + (msc.Ready() ? "" : " no .msc handler") + ";");
        return 1;
    }

    const std::vector<scn::Scenario> all = scn::AllScenarios();
    wstage::Machine machine;

    for (const char* name : kPlainScenarios) {
        const scn::Scenario* s = scn::FindScenario(all, name);
        const std::string wrong = s ? RunScenario(dll, *s, nullptr, std::nullopt, machine) : " no such scenario;";
        Report(std::string(name) + (s ? " (" + s->call.entry + ")" : ""), wrong + folders.NewMarks());
    }
    {
        // Loads the installer library to see it is there; no installation runs here.
        std::string wrong;
        if (auto r = CallPlain(dll, "_InstallerIdle@0", 0, &wrong); r && r->number != 1)
            wrong += " result " + std::to_string(r->number) + ", expected 1;";
        Report("_InstallerIdle@0", wrong + folders.NewMarks());
    }
    // The Internet entries before this program opens a session, which brings
    // in wininet.dll with Wine's msi.dll: with no installer handle they still
    // bind the Internet library, and nothing else holds it.
    for (const char* entry : {"_CheckInternetConnection@4", "_ConnectToInternet@4"}) {
        std::string wrong;
        if (auto r = CallPlain(dll, entry, 0, &wrong); r && r->number != 0)
            wrong += " returned " + std::to_string(r->number) + ", not 0;";
        for (const char* kept : {"msi.dll", "wininet.dll"})
            if (!LoadedFrom(kept).empty()) wrong += std::string(" ") + kept + " is still loaded after the call;";
        Report(std::string(entry) + " with no installer handle", wrong + folders.NewMarks());
    }

    Installer msi;
    const bool bound = msi.Bind();
    const std::string unbound = bound ? "" : " cannot: error " + std::to_string(GetLastError()) + ";";
    Report("this program binds msi.dll from the system folder for its sessions", unbound + folders.NewMarks());
    if (!bound) return 1;
    msi.set_internal_ui(INSTALLUILEVEL_NONE, nullptr);

    for (const char* name : kCustomActionScenarios) {
        const scn::Scenario* s = scn::FindScenario(all, name);
        if (!s) {
            Report(name, " no such scenario;");
            continue;
        }
        Session session(msi, package);
        if (!session.handle()) {
            Report(name, " cannot open a session on " + package + ";");
            continue;
        }
        pages.Clear();
        std::string wrong = RunScenario(dll, *s, &session, std::nullopt, machine);
        std::vector<std::string> want = wstage::PageAddresses(s->expect.shell_calls);
        std::vector<std::string> got = pages.WaitFor(*s);
        if (got != want) wrong += " pages opened: " + List(got) + "; expected " + List(want) + ";";
        Report(std::string(name) + " (" + s->call.entry + ")", wrong + folders.NewMarks());
    }
    {
        // The only dfrg.msc the shell may open is the system folder's.
        std::vector<std::string> opened = msc.Opened(1, 10000);
        std::string wrong;
        if (opened.size() != 1 || _stricmp(opened[0].c_str(), system_msc.path.c_str()) != 0)
            wrong = " the shell opened " + List(opened) + "; expected " + system_msc.path + ";";
        Report(".msc documents opened", wrong);
    }

    // The DirectX check reads the version of the system's own d3d9.dll here.
    for (const char* entry : {"_IsDX9Installed@4", "_CheckInternetConnection@4", "_ConnectToInternet@4"}) {
        Session session(msi, package);
        std::string wrong;
        CallPlain(dll, entry, session.handle(), &wrong);
        if (std::strstr(entry, "Internet")) {
            const std::string found = session.Get("QKINTERNET");
            if (found != "0" && found != "1") wrong += " QKINTERNET = \"" + found + "\", expected \"0\" or \"1\";";
        }
        Report(entry, wrong + folders.NewMarks());
    }

    // A last look, for a program started late.
    Report("no stand-in loaded or started by the end", folders.NewMarks());
    FreeLibrary(dll);
    return 0;
}

// --- missing ---------------------------------------------------------------------

int Missing(const std::string& dll_path) {
    {
        std::string wrong;
        for (const char* name : {"msi.dll", "wininet.dll"}) {
            HMODULE m = LoadLibraryExA((SystemFolder() + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (m) {
                wrong += std::string(" ") + name + " still loads;";
                FreeLibrary(m);
            }
        }
        Report("msi.dll and wininet.dll are taken away (WINEDLLOVERRIDES)", wrong);
        if (!wrong.empty()) return 1;
    }
    HMODULE dll = LoadLibraryA(dll_path.c_str());
    Report("loading the library without them", dll ? "" : " error " + std::to_string(GetLastError()) + ";");
    if (!dll) return 1;

    const std::vector<scn::Scenario> all = scn::AllScenarios();
    wstage::Machine machine;

    // Entries that need neither library answer as the scenario says; those that
    // ask the installer find nothing installed, whatever is staged.
    struct Case {
        const char* scenario;
        std::optional<int32_t> result;  // unset: the scenario's
    } cases[] = {
        {"dotnet_exists_number_1", std::nullopt},
        {"pv2_wse_2_0_1573", std::nullopt},
        {"marquel_a", 0},
        {"wse_installed", 0},
        {"tarnwick_installed", 0},
        {"kastel_1_3_alone", 0},
        {"feature_local", 0},
        {"ladder_other_user", 0},
    };
    for (const Case& c : cases) {
        const scn::Scenario* s = scn::FindScenario(all, c.scenario);
        Report(std::string(c.scenario) + (s ? " (" + s->call.entry + ")" : ""),
               s ? RunScenario(dll, *s, nullptr, c.result, machine) : " no such scenario;");
    }
    {
        std::string wrong;
        if (auto r = CallPlain(dll, "_GetProgramFilesDir@0", 0, &wrong);
            r && (!r->text || std::strcmp(r->text, scn::ProgramFilesFolder()) != 0))
            wrong += std::string(" handed back \"") + (r->text ? r->text : "(null)") + "\", expected \"" +
                     scn::ProgramFilesFolder() + "\";";
        Report("_GetProgramFilesDir@0", wrong);
    }
    {
        std::string wrong;
        if (auto r = CallPlain(dll, "_InstallerIdle@0", 0, &wrong); r && r->number != 0)
            wrong += " result " + std::to_string(r->number) + ", expected 0 without the installer library;";
        Report("_InstallerIdle@0", wrong);
    }
    // No session can exist: each custom action that needs the Internet or the
    // installer library gets no handle, finds neither, and returns 0.
    for (const char* entry : {"_CheckInternetConnection@4", "_ConnectToInternet@4", "_GetProductInstallState@4"}) {
        std::string wrong;
        if (auto r = CallPlain(dll, entry, 0, &wrong); r && r->number != 0)
            wrong += " returned " + std::to_string(r->number) + ", not 0;";
        Report(entry, wrong);
    }
    FreeLibrary(dll);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    host::g_limit_ms = 180000;
    const bool planted = argc == 6 && std::strcmp(argv[1], "planted") == 0;
    const bool missing = argc == 3 && std::strcmp(argv[1], "missing") == 0;
    if (!planted && !missing) {
        std::printf("usage: planted_host planted DLL PACKAGE.msi STAND-IN.dll EXPLORER.exe | missing DLL\n");
        return 2;
    }
    std::vector<std::string> paths;
    for (int i = 2; i < argc; ++i) {
        char path[MAX_PATH];
        host::DosPath(argv[i], path, sizeof path);
        paths.push_back(path);
    }
    if (planted)
        Planted(paths[0], paths[1], paths[2], paths[3]);
    else
        Missing(paths[0]);
    if (g_passed + g_failed == 0) g_failed = 1;
    std::printf("%s: %d passed, %d failed\n", argv[1], g_passed, g_failed);
    const UINT code = g_failed ? 1 : 0;
    // Under qemu-i386 a 32-bit process may crash on its way out (scenario_runner/main.cpp).
    if (sizeof(void*) == 4) TerminateProcess(GetCurrentProcess(), code);
    return static_cast<int>(code);
}
