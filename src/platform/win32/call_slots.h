// The records of the calls in progress on each thread, in which a call binds
// its libraries (platform/bound_libraries.h).
//
// Written without <windows.h>: the simulated machine of the native tests keeps
// its thread's calls in a table of its own through this same code, so which
// record a call binds into, and when a record counts as ended, is worked out
// one way.
#pragma once

#include "platform/bound_libraries.h"
#include "platform/types.h"

namespace plat {

// More calls on one thread than kCallDepth (an export called from inside a
// bound library's function, and so on), or more threads than kThreadSlots
// inside the library at once, is far past any host's use; such a call binds
// nothing, so its operations fail as they do without the library, and it
// never waits.
const int kCallDepth = 4;
const int kThreadSlots = 128;

// Where a call starts: the calling thread's id (never 0), the top of its
// stack (NT_TIB's StackBase: a thread's for as long as it runs), and the
// stack point of the call, lower for a call made from inside another one (the
// stack grows down).
struct CallPlace {
    uint32_t thread;
    uintptr_t stack_base;
    uintptr_t stack_point;
};

// One thread's calls in progress, outermost first. A thread's outermost call
// claims a free slot with an atomic compare-exchange and gives it up as it
// returns; only the owning thread reads or writes a claimed slot's calls, so
// a thread finds its own call without a lock and no other thread ever sees it
// half made.
struct ThreadSlot {
    volatile uint32_t thread;  // the owning thread's id; 0: free
    uintptr_t stack_base;      // the owning thread's, when it claimed the slot
    int depth;                 // calls in progress, those past kCallDepth included
    uintptr_t stack_point[kCallDepth];
    CallBindings calls[kCallDepth];
};

struct CallTable {
    ThreadSlot slots[kThreadSlots];
};

// Gives back one library a call bound (library: its BoundLibrary).
typedef void (*ReleaseBinding)(int library, void* module);

// Starts a call at place. Records of this thread whose calls are no longer
// on its stack are ended first, their libraries released: every record when
// the slot was claimed on another stack (a thread that ended inside a call,
// its id given again to a new thread), and each record of a call that
// started at place's stack point or deeper (a call starts there only once
// those calls have left, as one does by an exception its host catches).
void BeginCallAt(CallTable* table, CallPlace place, ReleaseBinding release);
// Ends the thread's innermost call, releasing what it bound.
void EndCallOf(CallTable* table, uint32_t thread, ReleaseBinding release);
// The thread's slot, or nullptr when no call of it is in progress.
ThreadSlot* SlotOf(CallTable* table, uint32_t thread);
// The innermost call's record in slot, nullptr past kCallDepth.
CallBindings* InnermostCall(ThreadSlot* slot);

}  // namespace plat
