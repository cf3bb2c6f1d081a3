// The scenario tables against Wine's real Windows: the Windows Installer
// (msi.dll), the registry and the desktop, with the real Rovendal.dll.
//
//   scenario_runner.exe DLL PACKAGE.msi [--balance ROUNDS [--only-balance]]
//                       [NAME...]
//   scenario_runner.exe DLL PACKAGE.msi --threads THREADS SECONDS
//
// Every scenario, or only those named (scenarios.cpp); with --balance ROUNDS,
// afterwards the handle balance of every entry (balance.cpp); with --threads,
// only the calls from many threads at once (threads.cpp).  A scenario this
// machine cannot stage prints "SKIP name: reason".
//
// Last line: "wine: N passed, N failed, N skipped".
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "host_util.h"
#include "image_checks.h"
#include "runner.h"

using runner::Outcome;

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    // No scenario of this process may run longer than a scenario in a new process is given.
    host::g_limit_ms = runner::kChildMs + 60000;
    if (argc < 3) {
        std::printf(
            "usage: scenario_runner DLL PACKAGE.msi [--balance ROUNDS [--only-balance]] [NAME...]\n"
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
    runner::RecordLibraryCalls(dll);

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
    host::g_box_answer = runner::AnswerBox;

    if (threads > 0) {
        report("threads", runner::Threads(dll, package, all, threads, thread_seconds));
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
    if (scenarios && only.empty()) report("views", runner::CheckViews(machine));
    for (const scn::Scenario& s : all) {
        if (!scenarios || (!only.empty() && !only.count(s.name))) continue;
        report(s.name, runner::Run(dll, argv[1], package, s, machine, prereq, apps, pages.get(), child));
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
                report(std::string("balance ") + e.export_name, runner::Balance(dll, package, all, e, rounds));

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
    if (sizeof(void*) == 4) TerminateProcess(GetCurrentProcess(), code);
    return static_cast<int>(code);
}
