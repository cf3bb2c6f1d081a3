// Runs a shared scenario against the simulated machine: stages its machine and calls its entry.
#pragma once

#include "scenarios/scenario.h"
#include "platform/clock.h"
#include "sim/machine.h"

namespace native {

// Staged files and folders were made this long before the call (file-time units).
const uint64_t kStagedAge = 3600ull * plat::kFileTimePerSecond;

// Builds the scenario's machine into m.
void Stage(const scn::Machine& machine, sim::Machine& m);

// Calls the entry by its exported name; the result of a plain entry, 0 for a custom action.
// Text results come back in *text.
int32_t Invoke(const scn::Call& call, sim::Machine& m, const char** text = nullptr);

}  // namespace native
