// Libraries bound for a call on the simulated machine (Machine::bind): each
// export's call binds into its own record, kept as the library keeps them for
// the machine's thread, and its end releases what that call loaded; so does
// the end of a record whose call has left without ending. A call that finds no
// free slot binds nothing.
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
    if (SlotOf(&m.call_table, m.thread_id) == nullptr) ++m.calls_without_slot;
}

void EndCall() {
    sim::Machine& m = sim::current();
    if (SlotOf(&m.call_table, m.thread_id) == nullptr && m.calls_without_slot > 0) --m.calls_without_slot;
    EndCallOf(&m.call_table, m.thread_id, &Release);
}

}  // namespace plat
