#include "platform/win32/call_slots.h"

namespace plat {

namespace {

// Releases what the record bound and empties it for the next call.
void Clear(CallBindings* call, ReleaseBinding release) {
    for (int i = 0; i < kBoundLibraryCount; ++i) {
        if (call->module[i] != nullptr && release != nullptr) release(i, call->module[i]);
        call->module[i] = nullptr;
        call->tried[i] = false;
    }
}

// Ends the slot's calls from the innermost down to depth keep.
void EndFrom(ThreadSlot* slot, int keep, ReleaseBinding release) {
    for (; slot->depth > keep; --slot->depth) {
        if (slot->depth <= kCallDepth) Clear(&slot->calls[slot->depth - 1], release);
    }
}

ThreadSlot* ClaimSlot(CallTable* table, uint32_t thread) {
    for (ThreadSlot& slot : table->slots) {
        if (slot.thread == 0 && __sync_val_compare_and_swap(&slot.thread, 0u, thread) == 0) return &slot;
    }
    return nullptr;
}

}  // namespace

ThreadSlot* SlotOf(CallTable* table, uint32_t thread) {
    for (ThreadSlot& slot : table->slots) {
        if (slot.thread == thread) return &slot;
    }
    return nullptr;
}

CallBindings* InnermostCall(ThreadSlot* slot) {
    return slot != nullptr && slot->depth >= 1 && slot->depth <= kCallDepth ? &slot->calls[slot->depth - 1] : nullptr;
}

void BeginCallAt(CallTable* table, CallPlace place, ReleaseBinding release) {
    ThreadSlot* slot = SlotOf(table, place.thread);
    if (slot != nullptr) {
        if (slot->stack_base != place.stack_base) EndFrom(slot, 0, release);
        // The recorded calls that started here or deeper, and any past the
        // recorded depth inside them, have left.
        int recorded = slot->depth < kCallDepth ? slot->depth : kCallDepth;
        int live = 0;
        while (live < recorded && slot->stack_point[live] > place.stack_point) ++live;
        if (live < recorded) EndFrom(slot, live, release);
        slot->stack_base = place.stack_base;
    } else {
        slot = ClaimSlot(table, place.thread);
        if (slot == nullptr) return;
        slot->stack_base = place.stack_base;
        slot->depth = 0;
    }
    if (++slot->depth > kCallDepth) return;
    slot->stack_point[slot->depth - 1] = place.stack_point;
    Clear(&slot->calls[slot->depth - 1], nullptr);
}

void EndCallOf(CallTable* table, uint32_t thread, ReleaseBinding release) {
    ThreadSlot* slot = SlotOf(table, thread);
    // A call that found no free slot was never the thread's call.
    if (slot == nullptr || slot->depth == 0) return;
    EndFrom(slot, slot->depth - 1, release);
    if (slot->depth == 0) __atomic_store_n(&slot->thread, 0u, __ATOMIC_SEQ_CST);
}

}  // namespace plat
