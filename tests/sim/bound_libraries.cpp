// Libraries bound for a call on the simulated machine (Machine::bind): each
// export's call binds into its own record, kept as the library keeps them for
// the machine's thread, and its end releases what that call loaded; so does
// the end of a record whose call has left without ending.
#include "platform/bound_libraries.h"
#include "platform/win32/call_slots.h"
#include "sim/machine.h"

namespace plat {

namespace {

void Release(int library, void*) {
    sim::Machine& m = sim::current();
    const std::string name = kBoundLibraryFiles[library];
    --m.open_libraries;
    --m.library_references[name];
    m.library_releases.push_back(name);
}

}  // namespace

void BeginCall() {
    sim::Machine& m = sim::current();
    BeginCallAt(&m.call_table, CallPlace{m.thread_id, m.stack_base, m.stack_point}, &Release);
}

void EndCall() {
    sim::Machine& m = sim::current();
    EndCallOf(&m.call_table, m.thread_id, &Release);
}

}  // namespace plat
