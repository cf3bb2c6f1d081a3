// What callers pay for the library, measured side by side under Wine.
//
//   bench_host.exe actions Rovendal.dll session.msi ROUNDS
//   bench_host.exe waits   Rovendal.dll sleeper.exe SECONDS
//
// (The plain entries, called as a script host calls them, are script_host's.)
//
// actions: every custom action in a real installer session (the library stays
// loaded, as in the installer's custom-action server), against the Windows
// calls it makes, made directly by this host (recorder.h); a round is as many
// pairs of calls as last about two milliseconds, its times per call.
//
// Rounds alternate the two sides, so a noisy machine slows both alike; each
// line is as timing.h describes, its note the number of Windows calls and any
// the replay leaves out.
//
// waits: see TimeWait below.
//
// Every call is bounded by the host's watcher (host_util.h): a call that does
// not return within its limit is named and the run stops with exit code 3.
// Standard error gets one line per entry as it starts.
#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entry_calls.h"
#include "frame/catalogue.h"
#include "host_util.h"
#include "platform/bound_libraries.h"
#include "recorder.h"
#include "timing.h"

namespace {

// A custom action's call: the longest waits about a minute when a window it
// closes stays open; none is open here.
const DWORD kCallLimitMs = 60000;

std::string WindowsPath(const char* given) {
    char path[MAX_PATH];
    host::DosPath(given, path, sizeof path);
    return path;
}

uintptr_t CallEntry(FARPROC f, const calls::Entry& e, uintptr_t handle) {
    uintptr_t args[2];
    int n = calls::Arguments(e, handle, args);
    if (n == 0) return reinterpret_cast<uintptr_t (*)()>(f)();
    if (n == 1) return reinterpret_cast<uintptr_t (*)(uintptr_t)>(f)(args[0]);
    return reinterpret_cast<uintptr_t (*)(uintptr_t, uintptr_t)>(f)(args[0], args[1]);
}

template <typename Take>
size_t Count(Take take) {
    size_t n = 0;
    for (const calls::Entry& e : calls::kEntries) n += take(e) ? 1 : 0;
    return n;
}

// --- custom actions --------------------------------------------------------------

// Most custom actions take microseconds: a round times enough pairs of calls
// to last about two milliseconds a side, so one preempted call does not make
// its ratio.
const double kRoundUs = 2000;
const int kMostCallsPerRound = 200;

bool IsTimedAction(const calls::Entry& e) { return rov::IsCustomAction(e) && !calls::StartsPrograms(e); }

#define SYSTEM(dll, name) \
    reinterpret_cast<decltype(&name)>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), #name)))

int Actions(const std::string& library, const std::string& package, int rounds) {
    // The installer's custom-action server holds msi.dll, and with it the
    // version and Internet libraries; held here too, by their full path in the
    // system folder (as the library binds them), so the functions recorded
    // from a call stay where the replay calls them.
    for (const char* name : plat::kBoundLibraryFiles) {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
        std::snprintf(path + n, sizeof path - n, "\\%s", name);
        HMODULE held =
            n > 0 && n < MAX_PATH - 16 ? LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
        if (held == nullptr) {
            std::fprintf(stderr, "bench: cannot load %s\n", path);
            return 1;
        }
    }
    auto open_database = SYSTEM("msi.dll", MsiOpenDatabaseA);
    auto open_package = SYSTEM("msi.dll", MsiOpenPackageA);
    auto close = SYSTEM("msi.dll", MsiCloseHandle);
    MSIHANDLE database = 0, session = 0;
    host::HostEnter("opening the installer session");
    if (open_database(package.c_str(), MSIDBOPEN_READONLY, &database) != ERROR_SUCCESS) {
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
    const size_t total = Count([](const calls::Entry& e) { return rov::IsCustomAction(e); });
    size_t done = 0;
    for (const calls::Entry& e : calls::kEntries) {
        if (!rov::IsCustomAction(e)) continue;
        bench::Progress("actions", ++done, total, e.export_name);
        if (!IsTimedAction(e)) {
            std::printf("%s\t-\t-\t-\t-\t-\tnot timed: starts a program each call\n", e.export_name);
            continue;
        }
        FARPROC f = GetProcAddress(dll, e.export_name);
        if (f == nullptr) continue;
        host::HostEnter(e.export_name);
        const std::string unreachable = bench::StartRecording(dll);
        CallEntry(f, e, session);
        const bench::Recording recorded = bench::StopRecording(dll);
        if (!unreachable.empty()) {
            std::printf("FAIL %s: the recorder cannot reach %s\n", e.export_name, unreachable.c_str());
            return 1;
        }

        double t = bench::Now();
        CallEntry(f, e, session);
        t = bench::Now() - t;
        const int calls_per_round = std::max(1, std::min(kMostCallsPerRound, static_cast<int>(kRoundUs / (t + 1))));
        bench::Rounds timed;
        for (int r = 0; r < rounds; ++r) {
            host::HostEnter(e.export_name);
            double own = 0, direct = 0;
            for (int i = 0; i < calls_per_round; ++i) {
                // Each side goes first in every other pair.
                double t0 = bench::Now();
                if (i % 2 == 0) {
                    CallEntry(f, e, session);
                } else {
                    bench::Replay(recorded.calls, session);
                }
                double t1 = bench::Now();
                if (i % 2 == 0) {
                    bench::Replay(recorded.calls, session);
                } else {
                    CallEntry(f, e, session);
                }
                double t2 = bench::Now();
                own += i % 2 == 0 ? t1 - t0 : t2 - t1;
                direct += i % 2 == 0 ? t2 - t1 : t1 - t0;
            }
            timed.Add(own / calls_per_round, direct / calls_per_round);
        }
        std::string note = std::to_string(recorded.calls.size());
        if (!recorded.not_replayed.empty()) note += "; not replayed: " + recorded.not_replayed;
        timed.Print(e.export_name, note.c_str());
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
    static size_t done = 0;
    bench::Progress("waits", ++done, 2, entry);
    host::HostEnter(entry);
    double cpu0 = ThreadCpuSeconds(), t0 = bench::Now();
    CallEntry(f, *e, 0);
    double waited = (bench::Now() - t0) / 1e6, cpu = ThreadCpuSeconds() - cpu0;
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

    HANDLE window =
        CreateThread(nullptr, 0, StubbornWindow, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(ms)), 0, nullptr);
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
        std::fprintf(stderr, "usage: bench_host actions LIBRARY PACKAGE ROUNDS | waits LIBRARY SLEEPER SECONDS\n");
        return 2;
    }
    std::string mode = argv[1];
    int rounds = std::max(1, std::atoi(argv[4]));
    // A waiting entry is kept waiting for the given seconds, then lets go.
    host::g_limit_ms = mode == "waits" ? static_cast<DWORD>(rounds) * 1000 + kCallLimitMs : kCallLimitMs;
    if (mode == "actions") return Actions(WindowsPath(argv[2]), WindowsPath(argv[3]), rounds);
    if (mode == "waits") return Waits(WindowsPath(argv[2]), WindowsPath(argv[3]), rounds);
    std::fprintf(stderr, "bench: unknown mode %s\n", mode.c_str());
    return 2;
}
