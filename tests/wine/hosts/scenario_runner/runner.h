// What the three modes of the Wine scenario runner share (main.cpp): the
// outcome of one check, a session on the package without installing it, and
// calling an entry by its exported name.  Each mode is a file of its own:
// scenarios.cpp, balance.cpp, threads.cpp.
#pragma once

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "apps_stage.h"
#include "host/installer_property.h"
#include "page_catch.h"
#include "prereq_stage.h"
#include "scenarios/scenario.h"
#include "stage.h"

namespace runner {

// What one check came to, with what it found.
struct Outcome {
    enum Kind { pass, fail, skip } kind;
    std::string detail;
};

// A session on the package without installing it (MsiOpenPackage "#handle").
class Session {
public:
    explicit Session(const std::string& package) {
        if (MsiOpenDatabaseA(package.c_str(), MSIDBOPEN_READONLY, &db_) != ERROR_SUCCESS) return;
        char package_ref[32];
        std::snprintf(package_ref, sizeof package_ref, "#%lu", static_cast<unsigned long>(db_));
        MsiOpenPackageA(package_ref, &session_);
    }
    ~Session() {
        if (session_) MsiCloseHandle(session_);
        if (db_) MsiCloseHandle(db_);
    }
    MSIHANDLE handle() const { return session_; }

    std::string Get(const std::string& name) const {
        std::string value;
        return rov::ReadWholeProperty(session_, name, &value) ? value : std::string();
    }

private:
    MSIHANDLE db_ = 0;
    MSIHANDLE session_ = 0;
};

// Calls the entry with the scenario's arguments; returns the raw result.
uintptr_t CallEntry(FARPROC entry, const scn::EntryInfo& e, MSIHANDLE session, const std::vector<const char*>& texts);

// The call's arguments as the entry takes them (nullptr for an absent one).
std::vector<const char*> Texts(const scn::Call& call);

// A new process of this program may take this long to start and run one
// scenario, on a busy machine and, for a 32-bit one, under qemu.
const DWORD kChildMs = 300000;

// The answers the scenario's user gives to its message boxes, in order (OK
// once they run out); the boxes themselves are compared by the scenario's
// checks.  AnswerBox is the host's answer to each box.
extern std::vector<int32_t> g_box_answers;
int AnswerBox(const char* caption, const char* text);

// --- scenarios.cpp ------------------------------------------------------------

// Points the library's imports of the shell, message box and file calls the
// scenarios check at their recorders (once, after the library is loaded).
void RecordLibraryCalls(HMODULE dll);

// Stages, calls and checks one scenario; child: this is the new process a
// scenario that needs one runs in.
Outcome Run(HMODULE dll, const std::string& dll_path, const std::string& package, const scn::Scenario& s,
            wstage::Machine& machine, wstage::PrereqMachine& prereq, wstage::AppsMachine& apps,
            wstage::PageCatcher* pages, bool child);

// Whether a 32-bit run stages where a 32-bit installer looks.
Outcome CheckViews(wstage::Machine& machine);

// --- balance.cpp --------------------------------------------------------------

// The same counts of handles, GDI objects and windows after ROUNDS calls of
// the entry as before.
Outcome Balance(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all, const scn::EntryInfo& e,
                int rounds);

// --- threads.cpp --------------------------------------------------------------

// THREADS threads calling a few entries at once for SECONDS.
Outcome Threads(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all, int threads,
                int seconds);

}  // namespace runner
