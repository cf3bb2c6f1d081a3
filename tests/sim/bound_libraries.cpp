// Libraries bound for a call on the simulated machine (Machine::bind): the
// export's release closes each one that loaded.
#include "platform/bound_libraries.h"
#include "sim/machine.h"

namespace plat {

void ReleaseBoundLibraries() {
    sim::Machine& m = sim::current();
    for (const auto& b : m.bound) {
        if (b.second) --m.open_libraries;
    }
    m.bound.clear();
}

}  // namespace plat
