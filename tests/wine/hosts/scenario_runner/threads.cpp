// The --threads mode: THREADS threads call, for SECONDS, the same few entries
// of the one loaded library at once (installer, version and Internet entries,
// each thread with a session of its own), and every call must find what one
// thread alone found; afterwards every load of the installer, version and
// Internet libraries the library made must have been matched by one release.
// Each load of one of them is made to take a little while, so a call that
// finds another call's binding half made, or loses it to another call's
// release, shows.
#include <windows.h>

#include <cstring>
#include <memory>

#include "host/import_recorder.h"
#include "host_util.h"
#include "platform/bound_libraries.h"
#include "runner.h"
#include "scenario_stage.h"

namespace runner {

namespace {

using wstage::Stage;

// The library's loads and releases of the libraries it binds per call, counted
// through its imports of LoadLibraryExA and FreeLibrary.
HMODULE g_bound_modules[plat::kBoundLibraryCount];
volatile LONG g_bound_loads[plat::kBoundLibraryCount];
volatile LONG g_bound_releases[plat::kBoundLibraryCount];
volatile LONG g_other_releases;  // releases of a module none of its loads gave

HMODULE WINAPI CountedLoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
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

BOOL WINAPI CountedFreeLibrary(HMODULE m) {
    bool counted = false;
    for (int i = 0; i < plat::kBoundLibraryCount; ++i)
        if (m && m == g_bound_modules[i]) {
            InterlockedIncrement(&g_bound_releases[i]);
            counted = true;
        }
    if (!counted) InterlockedIncrement(&g_other_releases);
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
    DWORD until;                                // GetTickCount at which to stop
    const std::vector<std::string>* reference;  // one thread's findings, per call of the rotation
    long calls = 0;
    long wrong = 0;
    std::string first_wrong;
};

// What the call found: its result and the property it wrote.
std::string CallAndRead(HMODULE dll, MSIHANDLE session, const ThreadCall& c) {
    const scn::EntryInfo* e = scn::FindEntry(c.entry);
    FARPROC fn = e ? GetProcAddress(dll, e->export_name) : nullptr;
    if (!fn) return "(not exported)";
    if (*c.property) MsiSetPropertyA(session, c.property, "");
    uintptr_t result = CallEntry(fn, *e, session, {});
    std::string found = std::to_string(static_cast<int32_t>(result));
    if (*c.property) {
        std::string value;
        found += " " + std::string(c.property) + "=" +
                 (rov::ReadWholeProperty(session, c.property, &value) ? value : std::string("(unread)"));
    }
    return found;
}

DWORD WINAPI ThreadLoop(void* context) {
    ThreadWork& w = *static_cast<ThreadWork*>(context);
    const size_t n = sizeof kThreadCalls / sizeof kThreadCalls[0];
    for (size_t i = 0; GetTickCount() < w.until; ++i) {
        const ThreadCall& c = kThreadCalls[i % n];
        std::string found = CallAndRead(w.dll, w.session, c);
        ++w.calls;
        if (found != (*w.reference)[i % n] && w.wrong++ == 0)
            w.first_wrong =
                std::string(c.entry) + " found \"" + found + "\", one thread alone \"" + (*w.reference)[i % n] + "\"";
    }
    return 0;
}

}  // namespace

Outcome Threads(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all, int threads,
                int seconds) {
    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    const scn::Scenario* installed = scn::FindScenario(all, "product_marquel");
    const scn::Scenario* site = scn::FindScenario(all, "internet_check_site_answers");
    if (!installed || !site) return {Outcome::fail, "no scenario product_marquel or internet_check_site_answers"};
    std::string error;
    if (!Stage(machine, installed->machine, &error)) return {Outcome::fail, "staging failed: " + error};
    if (!prereq.Stage(*site)) return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (!rov::RecordImport(dll, "kernel32.dll", "LoadLibraryExA",
                           reinterpret_cast<const void*>(&CountedLoadLibraryExA)) ||
        !rov::RecordImport(dll, "kernel32.dll", "FreeLibrary", reinterpret_cast<const void*>(&CountedFreeLibrary)))
        return {Outcome::fail, "the library's LoadLibraryExA and FreeLibrary cannot be counted"};

    std::vector<std::unique_ptr<Session>> sessions;
    for (int t = 0; t <= threads; ++t) {
        sessions.emplace_back(new Session(package));
        if (!sessions.back()->handle()) return {Outcome::fail, "cannot open a session on " + package};
        MsiSetPropertyA(sessions.back()->handle(), "QKAPPLICATION", "CLA_MARQUEL");
    }
    // One thread alone first (the last session).
    std::vector<std::string> reference;
    for (const ThreadCall& c : kThreadCalls) reference.push_back(CallAndRead(dll, sessions[threads]->handle(), c));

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
        if (h) handles.push_back(h);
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
        if (first_wrong.empty()) first_wrong = w.first_wrong;
    }
    std::string loads;
    bool balanced = g_other_releases == 0;
    for (int i = 0; i < plat::kBoundLibraryCount; ++i) {
        loads += std::string(i ? ", " : "") + plat::kBoundLibraryFiles[i] + " " + std::to_string(g_bound_loads[i]) +
                 " loads, " + std::to_string(g_bound_releases[i]) + " releases";
        balanced = balanced && g_bound_loads[i] == g_bound_releases[i] && g_bound_loads[i] > 0;
    }
    std::string what = std::to_string(handles.size()) + " threads, " + std::to_string(calls) + " calls in " +
                       std::to_string(seconds) + " s (" + loads + ")";
    if (static_cast<int>(handles.size()) != threads)
        return {Outcome::fail, "cannot start " + std::to_string(threads) + " threads; " + what};
    if (wrong)
        return {Outcome::fail,
                std::to_string(wrong) + " calls found otherwise than one thread, first: " + first_wrong + "; " + what};
    if (!balanced)
        return {Outcome::fail, "loads and releases differ, or a library was not used (" +
                                   std::to_string(g_other_releases) + " releases of modules never loaded); " + what};
    return {Outcome::pass, what};
}

}  // namespace runner
