// A shared scenario's machine, staged on Wine's real Windows.
#pragma once

#include <windows.h>

#include <string>

#include "scenarios/scenario.h"
#include "stage.h"

namespace wstage {

// Why this machine cannot stage the scenario, or "".
std::string CannotStage(const scn::Scenario& s);

// Files, products, features, registry values and keys of the scenario.
// False with *error set when a step fails.
bool Stage(Machine& m, const scn::Machine& w, std::string* error);

// What the scenario expects of keys, values, files and folders after the call
// made between before and after (UTC), as " what is wrong;" parts, or "".
std::string CheckAfter(const scn::Scenario& s, const FILETIME& before, const FILETIME& after);

// The scenario reaches a finding: a non-zero result, a property or registry
// value written, a staged key removed, or a shell call made.
bool Finds(const scn::Scenario& s);

// What the real registry holds against the keys and values the scenario
// expects, one "what; " per difference, "" when all agree. A value of the
// clock's seconds must lie within a few seconds of this machine's clock.
std::string CheckRegistry(const scn::Expect& e);

// The staged machine in a few words, for reports: "MQ_C installed, C:\...\a.exe 2.0.1500.0".
std::string Describe(const scn::Machine& w);

}  // namespace wstage
