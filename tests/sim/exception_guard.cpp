// The structured-exception guard of the simulated machine: the simulated
// libraries raise sim::StructuredException, and only this guard stops it. An
// exception raised outside a guard reaches the test and fails it.
#include "platform/exception_guard.h"
#include "sim/machine.h"

namespace plat {

int32_t RunGuarded(GuardedBody body, void* context) {
    try {
        return body(context);
    } catch (const sim::StructuredException&) {
        ++sim::current().guarded_exceptions;
        return 0;
    }
}

}  // namespace plat
