#include "apps_stage.h"

#include <shlobj.h>
#include <tlhelp32.h>

#include <cstring>
#include <optional>

#include "import_patch.h"

namespace wstage {

namespace {

const UINT kGoMessage = WM_APP + 1;    // the window goes by itself
const UINT kSyncMessage = WM_APP + 2;  // the thread has handled everything posted before
const wchar_t kHelperClass[] = L"RovendalStageHelper";

struct StagedWindow {
    scn::Window w;
    HWND hwnd = nullptr;
    LONG close_requests = 0;
};

struct StagedProcess {
    HANDLE handle;
    std::optional<uint32_t> ends_after_ms;
};

// One scenario is staged at a time; the stand-ins of the library's imports read these.
bool g_active = false;
std::vector<StagedWindow> g_windows;
std::vector<StagedProcess> g_processes;
HANDLE g_ui_thread = nullptr;
HANDLE g_hung_thread = nullptr;
HANDLE g_release_hung = nullptr;
HWND g_helper = nullptr;
uint64_t g_virtual_ms = 0;
std::vector<uint32_t> g_sleeps;
int g_lookups = 0;
uint32_t g_platform = 2;
scn::InstallerLibrary g_installer = scn::InstallerLibrary::Present;
bool g_list_fails = false;

std::wstring Wide(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], static_cast<int>(out.size()));
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

StagedWindow* Find(HWND hwnd) {
    for (StagedWindow& s : g_windows)
        if (s.hwnd == hwnd) return &s;
    return nullptr;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CLOSE) {
        StagedWindow* s = Find(hwnd);
        if (s) InterlockedIncrement(&s->close_requests);
        if (!s || !s->w.ignores_close) DestroyWindow(hwnd);
        return 0;
    }
    if (msg == kGoMessage) {
        DestroyWindow(hwnd);
        return 0;
    }
    if (msg == kSyncMessage) {
        SetEvent(reinterpret_cast<HANDLE>(lp));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND Create(const scn::Window& w) {
    std::wstring cls = Wide(w.class_name);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls.c_str();
    RegisterClassW(&wc);  // already there from an earlier scenario: fine
    std::wstring title(w.title.begin(), w.title.end());
    return CreateWindowExW(0, cls.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

struct HungStart {
    size_t index;
    HANDLE created;
};

DWORD WINAPI HungThread(LPVOID p) {
    HungStart* start = static_cast<HungStart*>(p);
    g_windows[start->index].hwnd = Create(g_windows[start->index].w);
    SetEvent(start->created);
    WaitForSingleObject(g_release_hung, INFINITE);  // answers nothing until then
    return 0;
}

DWORD WINAPI UiThread(LPVOID ready) {
    WNDCLASSW helper = {};
    helper.lpfnWndProc = WindowProc;
    helper.hInstance = GetModuleHandleW(nullptr);
    helper.lpszClassName = kHelperClass;
    RegisterClassW(&helper);
    g_helper = CreateWindowExW(0, kHelperClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // A new window goes on top: create the last listed first.
    for (size_t i = g_windows.size(); i-- > 0;) {
        if (!g_windows[i].w.hung) {
            g_windows[i].hwnd = Create(g_windows[i].w);
            continue;
        }
        HungStart start = {i, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
        g_hung_thread = CreateThread(nullptr, 0, HungThread, &start, 0, nullptr);
        WaitForSingleObject(start.created, 10000);
        CloseHandle(start.created);
    }
    SetEvent(static_cast<HANDLE>(ready));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    for (StagedWindow& s : g_windows)
        if (!s.w.hung && IsWindow(s.hwnd)) DestroyWindow(s.hwnd);
    DestroyWindow(g_helper);
    return 0;
}

// Waits until the window thread has handled every message posted to it so far.
void Sync() {
    if (!g_helper) return;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (PostMessageW(g_helper, kSyncMessage, 0, reinterpret_cast<LPARAM>(done))) WaitForSingleObject(done, 10000);
    CloseHandle(done);
}

int InstallerProcessesRunning() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    int n = 0;
    for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
        size_t len = std::strlen(e.szExeFile);
        n += len >= 11 && _stricmp(e.szExeFile + len - 11, "msiexec.exe") == 0;
    }
    CloseHandle(snap);
    return n;
}

std::string StageFolder(size_t i) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "rovendal-apps\\" + std::to_string(i);
}

std::string ProgramDir() {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir = self;
    return dir.substr(0, dir.rfind('\\') + 1);
}

// --- stand-ins for the library's imports ---------------------------------------

void WINAPI StagedSleep(DWORD ms) {
    if (!g_active) {
        Sleep(ms);
        return;
    }
    g_sleeps.push_back(ms);
    g_virtual_ms += ms;
    for (StagedWindow& s : g_windows)
        if (!s.w.hung && s.w.gone_after_ms && *s.w.gone_after_ms <= g_virtual_ms && IsWindow(s.hwnd))
            SendMessageW(s.hwnd, kGoMessage, 0, 0);
    for (StagedProcess& p : g_processes)
        if (p.handle && p.ends_after_ms && *p.ends_after_ms <= g_virtual_ms) {
            TerminateProcess(p.handle, 0);
            WaitForSingleObject(p.handle, 10000);
            CloseHandle(p.handle);
            p.handle = nullptr;
        }
    Sync();
    Sleep(0);
}

HWND WINAPI CountedFindWindowA(LPCSTR cls, LPCSTR title) {
    ++g_lookups;
    return FindWindowA(cls, title);
}

HWND WINAPI CountedFindWindowW(LPCWSTR cls, LPCWSTR title) {
    ++g_lookups;
    return FindWindowW(cls, title);
}

BOOL WINAPI StagedGetVersionExA(OSVERSIONINFOA* info) {
    BOOL ok = GetVersionExA(info);
    if (g_active) info->dwPlatformId = g_platform;
    return ok;
}

// The library loads msi.dll by its full path in the system folder.
HMODULE WINAPI StagedLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
    const char* name = path != nullptr ? std::strrchr(path, '\\') : nullptr;
    name = name != nullptr ? name + 1 : path;
    if (g_active && g_installer == scn::InstallerLibrary::Missing && name != nullptr &&
        _stricmp(name, "msi.dll") == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryExA(path, file, flags);
}

FARPROC WINAPI StagedGetProcAddress(HMODULE module, LPCSTR name) {
    if (g_active && g_installer == scn::InstallerLibrary::LacksExport && HIWORD(reinterpret_cast<ULONG_PTR>(name)) &&
        std::strcmp(name, "MsiQueryProductStateA") == 0) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(module, name);
}

HANDLE WINAPI StagedSnapshot(DWORD flags, DWORD pid) {
    if (g_active && g_list_fails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return CreateToolhelp32Snapshot(flags, pid);
}

}  // namespace

AppsMachine::AppsMachine() = default;

AppsMachine::~AppsMachine() { Reset(); }

bool AppsMachine::PatchLibrary(HMODULE library) {
    struct Patch {
        const char* dll;
        const char* function;
        const void* replacement;
    } patches[] = {
        {"kernel32.dll", "Sleep", reinterpret_cast<const void*>(&StagedSleep)},
        {"kernel32.dll", "GetVersionExA", reinterpret_cast<const void*>(&StagedGetVersionExA)},
        {"kernel32.dll", "LoadLibraryExA", reinterpret_cast<const void*>(&StagedLoadLibraryExA)},
        {"kernel32.dll", "GetProcAddress", reinterpret_cast<const void*>(&StagedGetProcAddress)},
        {"kernel32.dll", "CreateToolhelp32Snapshot", reinterpret_cast<const void*>(&StagedSnapshot)},
        {"user32.dll", "FindWindowA", reinterpret_cast<const void*>(&CountedFindWindowA)},
        {"user32.dll", "FindWindowW", reinterpret_cast<const void*>(&CountedFindWindowW)},
    };
    bool all = true;
    for (const Patch& p : patches) all = wtest::PatchImport(library, p.dll, p.function, p.replacement) && all;
    return all;
}

std::string AppsMachine::CannotStage(const scn::Scenario& s) const {
    for (const scn::Process& p : s.machine.processes)
        if (p.exe_name.find('\\') != std::string::npos) return "a process list of full paths cannot be staged here";
    if (s.call.entry == "_InstallerIdle@0") {
        int running = InstallerProcessesRunning();
        if (running != 0) return std::to_string(running) + " installer processes run here already";
    }
    return "";
}

bool AppsMachine::Stage(const scn::Scenario& s) {
    Reset();
    const scn::Machine& m = s.machine;
    g_windows.clear();
    for (const scn::Window& w : m.windows) {
        StagedWindow staged;
        staged.w = w;
        g_windows.push_back(staged);
    }
    if (!g_windows.empty()) {
        g_release_hung = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_ui_thread = CreateThread(nullptr, 0, UiThread, ready, 0, nullptr);
        WaitForSingleObject(ready, 10000);
        CloseHandle(ready);
        for (const StagedWindow& w : g_windows)
            if (!w.hwnd) {
                error_ = "cannot create a window of class " + w.w.class_name;
                return false;
            }
    }
    const std::string sleeper = ProgramDir() + "sleeper.exe";
    for (size_t i = 0; i < m.processes.size(); ++i) {
        std::string dir = StageFolder(i);
        SHCreateDirectoryExA(nullptr, dir.c_str(), nullptr);
        std::string path = dir + "\\" + m.processes[i].exe_name;
        if (!CopyFileA(sleeper.c_str(), path.c_str(), FALSE)) {
            error_ = "cannot copy " + sleeper + " to " + path;
            return false;
        }
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::string line = "\"" + path + "\"";
        if (!CreateProcessA(path.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            error_ = "cannot start " + path;
            return false;
        }
        CloseHandle(pi.hThread);
        g_processes.push_back({pi.hProcess, m.processes[i].ends_after_ms});
    }
    if (!m.processes.empty()) Sleep(100);  // the new processes show in the list once they run
    g_virtual_ms = 0;
    g_sleeps.clear();
    g_lookups = 0;
    g_platform = m.platform_id;
    g_installer = m.installer_library;
    g_list_fails = m.process_list_fails;
    g_active = true;
    return true;
}

std::string AppsMachine::Check(const scn::Expect& e) const {
    Sync();
    std::string wrong;
    for (const scn::WindowAfter& w : e.windows) {
        const StagedWindow& s = g_windows.at(w.window);
        bool open = IsWindow(s.hwnd) != 0;
        if (open != w.open) wrong += " window " + std::to_string(w.window) + (open ? " still open;" : " gone;");
        if (s.close_requests != w.close_requests)
            wrong += " window " + std::to_string(w.window) + " got " + std::to_string(s.close_requests) +
                     " close requests, expected " + std::to_string(w.close_requests) + ";";
    }
    if (e.sleeps && *e.sleeps != g_sleeps) {
        wrong += " paused";
        for (uint32_t ms : g_sleeps) wrong += " " + std::to_string(ms);
        wrong +=
            " ms (" + std::to_string(g_sleeps.size()) + " pauses), expected " + std::to_string(e.sleeps->size()) + ";";
    }
    if (e.window_lookups && *e.window_lookups != g_lookups)
        wrong +=
            " " + std::to_string(g_lookups) + " window look-ups, expected " + std::to_string(*e.window_lookups) + ";";
    return wrong;
}

void AppsMachine::Reset() {
    g_active = false;
    if (g_release_hung) SetEvent(g_release_hung);
    if (g_hung_thread) {
        WaitForSingleObject(g_hung_thread, 10000);
        CloseHandle(g_hung_thread);
        g_hung_thread = nullptr;
    }
    if (g_ui_thread) {
        PostThreadMessageW(GetThreadId(g_ui_thread), WM_QUIT, 0, 0);
        WaitForSingleObject(g_ui_thread, 10000);
        CloseHandle(g_ui_thread);
        g_ui_thread = nullptr;
        g_helper = nullptr;
    }
    if (g_release_hung) {
        CloseHandle(g_release_hung);
        g_release_hung = nullptr;
    }
    for (size_t i = 0; i < g_processes.size(); ++i) {
        if (g_processes[i].handle) {
            TerminateProcess(g_processes[i].handle, 0);
            WaitForSingleObject(g_processes[i].handle, 10000);
            CloseHandle(g_processes[i].handle);
        }
    }
    for (size_t i = 0; i < g_processes.size(); ++i) {
        std::string dir = StageFolder(i);
        WIN32_FIND_DATAA f;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &f);
        if (h != INVALID_HANDLE_VALUE) {
            do DeleteFileA((dir + "\\" + f.cFileName).c_str());
            while (FindNextFileA(h, &f));
            FindClose(h);
        }
        RemoveDirectoryA(dir.c_str());
    }
    g_processes.clear();
}

}  // namespace wstage
