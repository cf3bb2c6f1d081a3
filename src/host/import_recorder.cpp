#include "host/import_recorder.h"

#include "host/import_slot.h"

namespace rov {

namespace {

struct Change {
    ULONG_PTR* slot;
    ULONG_PTR held;
};

// A library imports a few hundred functions at most; the benchmark points
// every one of them elsewhere at once.
Change g_changes[1024];
int g_change_count = 0;

}  // namespace

void* RecordThroughSlot(ULONG_PTR* slot, const void* stand_in) {
    if (slot == nullptr || g_change_count == static_cast<int>(sizeof g_changes / sizeof g_changes[0])) return nullptr;
    const ULONG_PTR held = *slot;
    g_changes[g_change_count++] = {slot, held};
    WriteImportSlot(slot, stand_in);
    return reinterpret_cast<void*>(held);
}

void* RecordImport(HMODULE module, const char* dll, const char* function, const void* stand_in) {
    bool imports_dll = false;
    return RecordThroughSlot(FindImportSlot(module, dll, function, &imports_dll), stand_in);
}

int RecordImports(HMODULE module, const ImportStandIn* table, int count) {
    int took = 0;
    for (int i = 0; i < count; ++i)
        if (RecordImport(module, table[i].dll, table[i].function, table[i].stand_in) != nullptr) ++took;
    return took;
}

void RestoreImports() {
    while (g_change_count > 0) {
        const Change& c = g_changes[--g_change_count];
        WriteImportSlot(c.slot, reinterpret_cast<const void*>(c.held));
    }
}

}  // namespace rov
