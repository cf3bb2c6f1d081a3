// Libraries bound for a call on the simulated machine (Machine::bind): each
// export's call binds into its own record, innermost first, and its end
// releases what that call loaded.
#include "platform/bound_libraries.h"
#include "sim/machine.h"

namespace plat {

void BeginCall() { sim::current().calls.emplace_back(); }

void EndCall() {
    sim::Machine& m = sim::current();
    const CallBindings& call = m.calls.back();
    for (int i = 0; i < kBoundLibraryCount; ++i) {
        if (call.module[i] == nullptr) continue;
        const std::string name = kBoundLibraryFiles[i];
        --m.open_libraries;
        --m.library_references[name];
        m.library_releases.push_back(name);
    }
    m.calls.pop_back();
}

}  // namespace plat
