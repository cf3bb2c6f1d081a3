// What callers pay for the library, measured side by side under Wine.
//
//   bench_host.exe plain   Rovendal.dll floor.dll ROUNDS
//   bench_host.exe actions Rovendal.dll session.msi ROUNDS
//
// plain: as a script host does, for every plain entry: load the library, find
// the entry, call it, unload; against the same with a one-export library that
// imports msi.dll and returns at once. This host does not hold msi.dll, so
// each load pays for it, as a script host's does.
//
// actions: every custom action in a real installer session (the library stays
// loaded, as in the installer's custom-action server), against the Windows
// calls it makes, made directly by this host. The calls are recorded once
// through the library's import table, then replayed with the same texts and
// sizes into this host's own buffers.
//
// Rounds alternate the two sides, so a noisy machine slows both alike; each
// line gives the medians in microseconds and their ratio:
//   ENTRY<TAB>LIBRARY_US<TAB>FLOOR_US<TAB>RATIO<TAB>NOTE (actions: the Windows calls made)
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
#include <wininet.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "entry_calls.h"
#include "frame/catalogue.h"
#include "host_util.h"
#include "import_patch.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1e6 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Line(const char* entry, const std::vector<double>& library, const std::vector<double>& floor, const char* note) {
    double l = Median(library), f = Median(floor);
    std::printf("%s\t%.1f\t%.1f\t%.2f\t%s\n", entry, l, f, f > 0 ? l / f : 0.0, note);
    std::fflush(stdout);
}

std::string WindowsPath(const char* given) {
    std::string path = given;
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        path = "Z:" + path;
    }
    return path;
}

uintptr_t CallEntry(FARPROC f, const calls::Entry& e, uintptr_t handle) {
    uintptr_t args[2];
    int n = calls::Arguments(e, handle, args);
    if (n == 0) return reinterpret_cast<uintptr_t (*)()>(f)();
    if (n == 1) return reinterpret_cast<uintptr_t (*)(uintptr_t)>(f)(args[0]);
    return reinterpret_cast<uintptr_t (*)(uintptr_t, uintptr_t)>(f)(args[0], args[1]);
}

// --- plain entries -------------------------------------------------------------

double LoadCallUnload(const std::string& dll, const calls::Entry& e, const char* name) {
    double start = Now();
    HMODULE m = LoadLibraryA(dll.c_str());
    FARPROC f = m != nullptr ? GetProcAddress(m, name) : nullptr;
    if (f != nullptr) CallEntry(f, e, 0);
    if (m != nullptr) FreeLibrary(m);
    return f != nullptr ? Now() - start : -1;
}

int Plain(const std::string& library, const std::string& floor, int rounds) {
    const calls::Entry floor_entry{"_Floor@0", "Floor", 0, "I32_0", "", "", 0, ""};
    for (const calls::Entry& e : calls::kEntries) {
        if (rov::IsCustomAction(e)) continue;
        host::HostEnter(e.export_name);
        std::vector<double> lib, base;
        for (int r = 0; r < rounds; ++r) {
            lib.push_back(LoadCallUnload(library, e, e.export_name));
            base.push_back(LoadCallUnload(floor, floor_entry, "_Floor@0"));
            if (lib.back() < 0 || base.back() < 0) {
                std::printf("%s\t-\t-\t-\tdoes not load or is not exported\n", e.export_name);
                return 1;
            }
        }
        Line(e.export_name, lib, base, "load+call+unload");
    }
    return 0;
}

// --- custom actions: record the Windows calls, replay them ---------------------

enum Fn {
    kGetProperty, kSetProperty, kProductState, kFeatureState, kFileVersion,
    kRegOpen, kRegQuery, kRegClose, kFindFirst, kFindNext, kFindClose, kAttributes, kSystemDir,
    kVersionSize, kVersionRead, kVersionQuery, kCreateDC, kDeviceCaps, kDeleteDC,
    kConnectedState, kCheckConnection, kInternetOpen, kInternetClose, kSpecialFolder,
};

struct Record {
    Fn fn;
    std::string s1, s2;
    bool null_s2 = false;
    uintptr_t handle = 0;  // the handle passed in, as the library saw it
    uintptr_t out = 0;     // the handle given back, as the library saw it
    uint32_t n1 = 0, n2 = 0;
};

std::vector<Record> g_records;
bool g_recording = false;

void Add(Record r) {
    if (g_recording) g_records.push_back(std::move(r));
}
std::string Text(const char* s) { return s == nullptr ? std::string() : std::string(s); }

// The real functions, taken from the system libraries.
#define REAL(dll, name) reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), #name)))

decltype(&MsiGetPropertyA) r_MsiGetPropertyA;
decltype(&MsiSetPropertyA) r_MsiSetPropertyA;
decltype(&MsiQueryProductStateA) r_MsiQueryProductStateA;
decltype(&MsiQueryFeatureStateA) r_MsiQueryFeatureStateA;
decltype(&MsiGetFileVersionA) r_MsiGetFileVersionA;

UINT WINAPI W_MsiGetPropertyA(MSIHANDLE h, LPCSTR name, LPSTR buf, LPDWORD n) {
    Add({kGetProperty, Text(name), "", false, 0, 0, n ? *n : 0, buf != nullptr});
    return r_MsiGetPropertyA(h, name, buf, n);
}
UINT WINAPI W_MsiSetPropertyA(MSIHANDLE h, LPCSTR name, LPCSTR value) {
    Add({kSetProperty, Text(name), Text(value), value == nullptr});
    return r_MsiSetPropertyA(h, name, value);
}
INSTALLSTATE WINAPI W_MsiQueryProductStateA(LPCSTR code) {
    Add({kProductState, Text(code)});
    return r_MsiQueryProductStateA(code);
}
INSTALLSTATE WINAPI W_MsiQueryFeatureStateA(LPCSTR code, LPCSTR feature) {
    Add({kFeatureState, Text(code), Text(feature)});
    return r_MsiQueryFeatureStateA(code, feature);
}
UINT WINAPI W_MsiGetFileVersionA(LPCSTR path, LPSTR v, LPDWORD vn, LPSTR l, LPDWORD ln) {
    Add({kFileVersion, Text(path), "", false, 0, 0, vn ? *vn : 0});
    return r_MsiGetFileVersionA(path, v, vn, l, ln);
}

decltype(&RegOpenKeyExA) r_RegOpenKeyExA;
decltype(&RegQueryValueExA) r_RegQueryValueExA;
decltype(&RegCloseKey) r_RegCloseKey;
LSTATUS WINAPI W_RegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY out) {
    LSTATUS s = r_RegOpenKeyExA(root, path, options, access, out);
    Add({kRegOpen, Text(path), "", false, reinterpret_cast<uintptr_t>(root),
         s == ERROR_SUCCESS ? reinterpret_cast<uintptr_t>(*out) : 0, access});
    return s;
}
LSTATUS WINAPI W_RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD n) {
    Add({kRegQuery, Text(name), "", name == nullptr, reinterpret_cast<uintptr_t>(key), 0, n ? *n : 0, data != nullptr});
    return r_RegQueryValueExA(key, name, reserved, type, data, n);
}
LSTATUS WINAPI W_RegCloseKey(HKEY key) {
    Add({kRegClose, "", "", false, reinterpret_cast<uintptr_t>(key)});
    return r_RegCloseKey(key);
}

decltype(&FindFirstFileA) r_FindFirstFileA;
decltype(&FindNextFileA) r_FindNextFileA;
decltype(&FindClose) r_FindClose;
decltype(&GetFileAttributesA) r_GetFileAttributesA;
decltype(&GetSystemDirectoryA) r_GetSystemDirectoryA;
HANDLE WINAPI W_FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    HANDLE h = r_FindFirstFileA(pattern, data);
    Add({kFindFirst, Text(pattern), "", false, 0, reinterpret_cast<uintptr_t>(h)});
    return h;
}
BOOL WINAPI W_FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
    Add({kFindNext, "", "", false, reinterpret_cast<uintptr_t>(h)});
    return r_FindNextFileA(h, data);
}
BOOL WINAPI W_FindClose(HANDLE h) {
    Add({kFindClose, "", "", false, reinterpret_cast<uintptr_t>(h)});
    return r_FindClose(h);
}
DWORD WINAPI W_GetFileAttributesA(LPCSTR path) {
    Add({kAttributes, Text(path)});
    return r_GetFileAttributesA(path);
}
UINT WINAPI W_GetSystemDirectoryA(LPSTR buf, UINT n) {
    Add({kSystemDir, "", "", false, 0, 0, n});
    return r_GetSystemDirectoryA(buf, n);
}

decltype(&GetFileVersionInfoSizeA) r_GetFileVersionInfoSizeA;
decltype(&GetFileVersionInfoA) r_GetFileVersionInfoA;
decltype(&VerQueryValueA) r_VerQueryValueA;
DWORD WINAPI W_GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    Add({kVersionSize, Text(path)});
    return r_GetFileVersionInfoSizeA(path, handle);
}
BOOL WINAPI W_GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID block) {
    Add({kVersionRead, Text(path), "", false, 0, 0, size});
    return r_GetFileVersionInfoA(path, handle, size, block);
}
BOOL WINAPI W_VerQueryValueA(LPCVOID block, LPCSTR sub, LPVOID* out, PUINT n) {
    Add({kVersionQuery, Text(sub)});
    return r_VerQueryValueA(block, sub, out, n);
}

decltype(&CreateCompatibleDC) r_CreateCompatibleDC;
decltype(&GetDeviceCaps) r_GetDeviceCaps;
decltype(&DeleteDC) r_DeleteDC;
HDC WINAPI W_CreateCompatibleDC(HDC dc) {
    HDC made = r_CreateCompatibleDC(dc);
    Add({kCreateDC, "", "", false, 0, reinterpret_cast<uintptr_t>(made)});
    return made;
}
int WINAPI W_GetDeviceCaps(HDC dc, int index) {
    Add({kDeviceCaps, "", "", false, reinterpret_cast<uintptr_t>(dc), 0, static_cast<uint32_t>(index)});
    return r_GetDeviceCaps(dc, index);
}
BOOL WINAPI W_DeleteDC(HDC dc) {
    Add({kDeleteDC, "", "", false, reinterpret_cast<uintptr_t>(dc)});
    return r_DeleteDC(dc);
}

decltype(&InternetGetConnectedState) r_InternetGetConnectedState;
decltype(&InternetCheckConnectionA) r_InternetCheckConnectionA;
decltype(&InternetOpenA) r_InternetOpenA;
decltype(&InternetCloseHandle) r_InternetCloseHandle;
BOOL WINAPI W_InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
    Add({kConnectedState});
    return r_InternetGetConnectedState(flags, reserved);
}
BOOL WINAPI W_InternetCheckConnectionA(LPCSTR url, DWORD flags, DWORD reserved) {
    Add({kCheckConnection, Text(url), "", false, 0, 0, flags});
    return r_InternetCheckConnectionA(url, flags, reserved);
}
HINTERNET WINAPI W_InternetOpenA(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
    HINTERNET h = r_InternetOpenA(agent, access, proxy, bypass, flags);
    Add({kInternetOpen, Text(agent), "", false, 0, reinterpret_cast<uintptr_t>(h), access, flags});
    return h;
}
BOOL WINAPI W_InternetCloseHandle(HINTERNET h) {
    Add({kInternetClose, "", "", false, reinterpret_cast<uintptr_t>(h)});
    return r_InternetCloseHandle(h);
}

decltype(&SHGetSpecialFolderPathA) r_SHGetSpecialFolderPathA;
BOOL WINAPI W_SHGetSpecialFolderPathA(HWND owner, LPSTR buf, int folder, BOOL create) {
    Add({kSpecialFolder, "", "", false, 0, 0, static_cast<uint32_t>(folder), static_cast<uint32_t>(create)});
    return r_SHGetSpecialFolderPathA(owner, buf, folder, create);
}

struct Import {
    const char* dll;
    const char* name;
    const void* stand_in;
    void** real;
};

#define IMPORT(dll, name) {dll, #name, reinterpret_cast<const void*>(&W_##name), reinterpret_cast<void**>(&r_##name)}
std::vector<Import> Imports() {
    return {
        IMPORT("msi.dll", MsiGetPropertyA),        IMPORT("msi.dll", MsiSetPropertyA),
        IMPORT("msi.dll", MsiQueryProductStateA),  IMPORT("msi.dll", MsiQueryFeatureStateA),
        IMPORT("msi.dll", MsiGetFileVersionA),     IMPORT("advapi32.dll", RegOpenKeyExA),
        IMPORT("advapi32.dll", RegQueryValueExA),  IMPORT("advapi32.dll", RegCloseKey),
        IMPORT("kernel32.dll", FindFirstFileA),    IMPORT("kernel32.dll", FindNextFileA),
        IMPORT("kernel32.dll", FindClose),         IMPORT("kernel32.dll", GetFileAttributesA),
        IMPORT("kernel32.dll", GetSystemDirectoryA), IMPORT("version.dll", GetFileVersionInfoSizeA),
        IMPORT("version.dll", GetFileVersionInfoA), IMPORT("version.dll", VerQueryValueA),
        IMPORT("gdi32.dll", CreateCompatibleDC),   IMPORT("gdi32.dll", GetDeviceCaps),
        IMPORT("gdi32.dll", DeleteDC),             IMPORT("wininet.dll", InternetGetConnectedState),
        IMPORT("wininet.dll", InternetCheckConnectionA), IMPORT("wininet.dll", InternetOpenA),
        IMPORT("wininet.dll", InternetCloseHandle), IMPORT("shell32.dll", SHGetSpecialFolderPathA),
    };
}
#undef IMPORT

// Points the library's imports at the recorders (or back at the real functions).
void Patch(HMODULE library, bool record) {
    for (const Import& i : Imports()) {
        HMODULE system = LoadLibraryA(i.dll);
        void* real = reinterpret_cast<void*>(GetProcAddress(system, i.name));
        *i.real = real;
        wtest::PatchImport(library, i.dll, i.name, record ? i.stand_in : real);
    }
}

// The recorded calls, made again by this host into its own buffers; handles the
// library was given map to the ones this replay is given.
void Replay(const std::vector<Record>& calls, MSIHANDLE session) {
    std::map<uintptr_t, uintptr_t> handles;
    auto mapped = [&](uintptr_t h) {
        auto it = handles.find(h);
        return it == handles.end() ? h : it->second;
    };
    static char buffer[70000];
    std::vector<char> block;
    DWORD n = 0;
    for (const Record& c : calls) {
        switch (c.fn) {
        case kGetProperty: n = c.n1; r_MsiGetPropertyA(session, c.s1.c_str(), c.n2 ? buffer : nullptr, &n); break;
        case kSetProperty: r_MsiSetPropertyA(session, c.s1.c_str(), c.null_s2 ? nullptr : c.s2.c_str()); break;
        case kProductState: r_MsiQueryProductStateA(c.s1.c_str()); break;
        case kFeatureState: r_MsiQueryFeatureStateA(c.s1.c_str(), c.s2.c_str()); break;
        case kFileVersion: n = c.n1; r_MsiGetFileVersionA(c.s1.c_str(), buffer, &n, nullptr, nullptr); break;
        case kRegOpen: {
            HKEY out = nullptr;
            if (r_RegOpenKeyExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.s1.c_str(), 0, c.n1, &out) == ERROR_SUCCESS) {
                handles[c.out] = reinterpret_cast<uintptr_t>(out);
            }
            break;
        }
        case kRegQuery: {
            DWORD type = 0;
            n = std::min<DWORD>(c.n1, sizeof buffer);
            r_RegQueryValueExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.null_s2 ? nullptr : c.s1.c_str(), nullptr,
                               &type, c.n2 ? reinterpret_cast<BYTE*>(buffer) : nullptr, &n);
            break;
        }
        case kRegClose: r_RegCloseKey(reinterpret_cast<HKEY>(mapped(c.handle))); break;
        case kFindFirst: {
            WIN32_FIND_DATAA data;
            handles[c.out] = reinterpret_cast<uintptr_t>(r_FindFirstFileA(c.s1.c_str(), &data));
            break;
        }
        case kFindNext: {
            WIN32_FIND_DATAA data;
            r_FindNextFileA(reinterpret_cast<HANDLE>(mapped(c.handle)), &data);
            break;
        }
        case kFindClose: r_FindClose(reinterpret_cast<HANDLE>(mapped(c.handle))); break;
        case kAttributes: r_GetFileAttributesA(c.s1.c_str()); break;
        case kSystemDir: r_GetSystemDirectoryA(buffer, std::min<UINT>(c.n1, sizeof buffer)); break;
        case kVersionSize: r_GetFileVersionInfoSizeA(c.s1.c_str(), &n); break;
        case kVersionRead:
            block.assign(c.n1, 0);
            r_GetFileVersionInfoA(c.s1.c_str(), 0, c.n1, block.data());
            break;
        case kVersionQuery: {
            void* out = nullptr;
            UINT length = 0;
            if (!block.empty()) r_VerQueryValueA(block.data(), c.s1.c_str(), &out, &length);
            break;
        }
        case kCreateDC: handles[c.out] = reinterpret_cast<uintptr_t>(r_CreateCompatibleDC(nullptr)); break;
        case kDeviceCaps: r_GetDeviceCaps(reinterpret_cast<HDC>(mapped(c.handle)), static_cast<int>(c.n1)); break;
        case kDeleteDC: r_DeleteDC(reinterpret_cast<HDC>(mapped(c.handle))); break;
        case kConnectedState: r_InternetGetConnectedState(&n, 0); break;
        case kCheckConnection: r_InternetCheckConnectionA(c.s1.c_str(), c.n1, 0); break;
        case kInternetOpen:
            handles[c.out] = reinterpret_cast<uintptr_t>(r_InternetOpenA(c.s1.c_str(), c.n1, nullptr, nullptr, c.n2));
            break;
        case kInternetClose: r_InternetCloseHandle(reinterpret_cast<HINTERNET>(mapped(c.handle))); break;
        case kSpecialFolder: r_SHGetSpecialFolderPathA(nullptr, buffer, static_cast<int>(c.n1), c.n2); break;
        }
    }
}

int Actions(const std::string& library, const std::string& package, int rounds) {
    // msi.dll by name only: in the plain mode this host must not hold it.
    HMODULE msi = LoadLibraryA("msi.dll");
    auto open_database = REAL("msi.dll", MsiOpenDatabaseA);
    auto open_package = REAL("msi.dll", MsiOpenPackageA);
    auto close = REAL("msi.dll", MsiCloseHandle);
    MSIHANDLE database = 0, session = 0;
    if (msi == nullptr || open_database(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
        std::fprintf(stderr, "bench: cannot open %s\n", package.c_str());
        return 1;
    }
    char reference[32];
    std::snprintf(reference, sizeof reference, "#%lu", static_cast<unsigned long>(database));
    if (open_package(reference, &session) != ERROR_SUCCESS) {
        std::fprintf(stderr, "bench: cannot open a session on %s\n", package.c_str());
        return 1;
    }
    HMODULE dll = LoadLibraryA(library.c_str());
    if (dll == nullptr) {
        std::fprintf(stderr, "bench: cannot load %s\n", library.c_str());
        return 1;
    }
    for (const calls::Entry& e : calls::kEntries) {
        if (!rov::IsCustomAction(e)) continue;
        if (calls::StartsPrograms(e)) {
            std::printf("%s\t-\t-\t-\tnot timed: starts a program each call\n", e.export_name);
            continue;
        }
        FARPROC f = GetProcAddress(dll, e.export_name);
        if (f == nullptr) continue;
        host::HostEnter(e.export_name);
        g_records.clear();
        Patch(dll, true);
        g_recording = true;
        CallEntry(f, e, session);
        g_recording = false;
        Patch(dll, false);
        const std::vector<Record> recorded = g_records;

        std::vector<double> lib, direct;
        for (int r = 0; r < rounds; ++r) {
            double t0 = Now();
            CallEntry(f, e, session);
            double t1 = Now();
            Replay(recorded, session);
            double t2 = Now();
            lib.push_back(t1 - t0);
            direct.push_back(t2 - t1);
        }
        char note[64];
        std::snprintf(note, sizeof note, "%zu", recorded.size());
        Line(e.export_name, lib, direct, note);
    }
    FreeLibrary(dll);
    close(session);
    close(database);
    return 0;
}

// --- entries that wait -----------------------------------------------------------

// Processor time of the calling thread so far, in seconds.
double ThreadCpuSeconds() {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

// A main window of the Vantyx product that ignores the close request and goes
// by itself after the given milliseconds, on a thread of its own.
LRESULT CALLBACK StubbornProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_CLOSE) return 0;
    if (message == WM_TIMER) {
        DestroyWindow(w);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(w, message, wp, lp);
}

DWORD WINAPI StubbornWindow(LPVOID ms) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = StubbornProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cat::kWindowClassName[cat::WC_VANTYX];
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
    if (w == nullptr) return 1;
    SetTimer(w, 1, static_cast<UINT>(reinterpret_cast<uintptr_t>(ms)), nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}

// Two programs named like the installer, ended after the given milliseconds.
struct Installers {
    PROCESS_INFORMATION running[2] = {};
    DWORD ms = 0;
};

DWORD WINAPI EndInstallers(LPVOID p) {
    Installers* i = static_cast<Installers*>(p);
    Sleep(i->ms);
    for (PROCESS_INFORMATION& pi : i->running) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    return 0;
}

// Calls the entry, which waits until the staged world lets it go, and prints the
// seconds it waited and its thread's processor time per second of waiting.
void TimeWait(HMODULE dll, const char* entry) {
    FARPROC f = GetProcAddress(dll, entry);
    const calls::Entry* e = calls::Find(entry);
    if (f == nullptr || e == nullptr) {
        std::printf("%s\t-\t-\t-\tnot exported\n", entry);
        return;
    }
    host::HostEnter(entry);
    double cpu0 = ThreadCpuSeconds(), t0 = Now();
    CallEntry(f, *e, 0);
    double waited = (Now() - t0) / 1e6, cpu = ThreadCpuSeconds() - cpu0;
    std::printf("%s\t%.1f\t%.1f\t%.2f\t\n", entry, waited, cpu * 1e3, waited > 0 ? cpu * 1e3 / waited : 0.0);
    std::fflush(stdout);
}

int Waits(const std::string& library, const std::string& sleeper, int seconds) {
    HMODULE dll = LoadLibraryA(library.c_str());
    if (dll == nullptr) {
        std::fprintf(stderr, "bench: cannot load %s\n", library.c_str());
        return 1;
    }
    const DWORD ms = static_cast<DWORD>(seconds) * 1000;

    HANDLE window = CreateThread(nullptr, 0, StubbornWindow, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(ms)),
                                 0, nullptr);
    Sleep(200);  // the window is up before the entry looks
    TimeWait(dll, "_CloseApplication_VantyxKeyToVANTYX_Patch@0");
    WaitForSingleObject(window, INFINITE);
    CloseHandle(window);

    // The installer wait counts programs named msiexec.exe: two keep it waiting.
    char folder[MAX_PATH], copy[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::strcat(folder, "rovendal-bench");
    CreateDirectoryA(folder, nullptr);
    std::snprintf(copy, sizeof copy, "%s\\msiexec.exe", folder);
    if (!CopyFileA(sleeper.c_str(), copy, FALSE)) {
        std::printf("_InstallerIdle@0\t-\t-\t-\tcannot copy %s\n", sleeper.c_str());
    } else {
        Installers installers;
        installers.ms = ms;
        bool started = true;
        for (PROCESS_INFORMATION& pi : installers.running) {
            STARTUPINFOA si = {};
            si.cb = sizeof si;
            started = started && CreateProcessA(copy, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        }
        if (started) {
            HANDLE ender = CreateThread(nullptr, 0, EndInstallers, &installers, 0, nullptr);
            TimeWait(dll, "_InstallerIdle@0");
            WaitForSingleObject(ender, INFINITE);
            CloseHandle(ender);
        } else {
            std::printf("_InstallerIdle@0\t-\t-\t-\tcannot start the stand-in installers\n");
        }
        for (PROCESS_INFORMATION& pi : installers.running) {
            if (pi.hProcess != nullptr) {
                TerminateProcess(pi.hProcess, 0);
                CloseHandle(pi.hProcess);
                CloseHandle(pi.hThread);
            }
        }
        DeleteFileA(copy);
    }
    RemoveDirectoryA(folder);
    FreeLibrary(dll);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_host plain LIBRARY FLOOR ROUNDS | actions LIBRARY PACKAGE ROUNDS"
                             " | waits LIBRARY SLEEPER SECONDS\n");
        return 2;
    }
    std::string mode = argv[1];
    int rounds = std::max(1, std::atoi(argv[4]));
    if (mode == "plain") return Plain(WindowsPath(argv[2]), WindowsPath(argv[3]), rounds);
    if (mode == "actions") return Actions(WindowsPath(argv[2]), WindowsPath(argv[3]), rounds);
    if (mode == "waits") return Waits(WindowsPath(argv[2]), WindowsPath(argv[3]), rounds);
    std::fprintf(stderr, "bench: unknown mode %s\n", mode.c_str());
    return 2;
}
