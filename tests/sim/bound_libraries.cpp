// Libraries bound for a call on the simulated machine (Machine::bind): each
// export's call binds into its own record, innermost first, and its end
// releases what that call loaded.
#include "platform/bound_libraries.h"
#include "sim/machine.h"

namespace plat {

void BeginCall(CallBindings* call) {
    sim::Machine& m = sim::current();
    *call = CallBindings{};
    call->outer = m.call;
    m.call = call;
}

void EndCall(CallBindings* call) {
    sim::Machine& m = sim::current();
    for (int i = 0; i < kBoundLibraryCount; ++i) {
        if (call->module[i] == nullptr) continue;
        const std::string name = kBoundLibraryFiles[i];
        --m.open_libraries;
        --m.library_references[name];
        m.library_releases.push_back(name);
        call->module[i] = nullptr;
    }
    m.call = call->outer;
}

}  // namespace plat
