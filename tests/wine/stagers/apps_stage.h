// Staging the application-control parts of a scenario's machine in Wine's
// real Windows, next to the registry stager (stage.h):
//
// - windows: real top-level windows of the scenario's classes and titles
//   (created hidden, last listed first, so the first listed is found first),
//   owned by a thread of this program that handles their messages: a close
//   request closes a window unless it ignores it, and each request is counted.
//   A window that does not answer belongs to a thread of its own that blocks
//   until Reset.
// - processes: copies of sleeper.exe (beside this program) named as the
//   scenario says, started and left running; Reset ends them.
// - the pauses of the library and what the scenario's machine says about the
//   installer library, the process list and the system's family are staged
//   through the library's imports (PatchLibrary): every Sleep is recorded and
//   moves a virtual clock on (ending the staged windows and processes whose
//   time has come, then letting the window thread handle what the library
//   posted), instead of waiting; FindWindowA/W are counted.
//
// Reset puts everything back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"

namespace wstage {

class AppsMachine {
public:
    AppsMachine();
    ~AppsMachine();
    AppsMachine(const AppsMachine&) = delete;
    AppsMachine& operator=(const AppsMachine&) = delete;

    // Points the library's imports at the stand-ins; false when one is missing.
    static bool PatchLibrary(HMODULE library);

    // Why this machine cannot stage the scenario, or "".
    std::string CannotStage(const scn::Scenario& s) const;
    bool Stage(const scn::Scenario& s);
    // What differs from the scenario's expectations on windows, pauses and
    // look-ups ("" when nothing does). Only with a patched library.
    std::string Check(const scn::Expect& e) const;
    void Reset();
    const std::string& Error() const { return error_; }

private:
    std::vector<HANDLE> processes_;
    std::string error_;
};

}  // namespace wstage
