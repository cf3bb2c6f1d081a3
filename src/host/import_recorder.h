// Pointing a loaded library's imports at a host's own stand-ins, and back:
// rovendal-run's record of what an entry changed, the Wine scenario runner's
// record of the library's file, registry, window and shell calls, and the
// benchmark's record of every call it makes all go through here.  Each host
// keeps its stand-ins (what it notes about a call); this keeps which import
// slots were changed and what they held, so that all can be put back.  Not
// part of the DLL.
#pragma once

#include <windows.h>

namespace rov {

// One import to record through: the module's import of dll!function (taken by
// name) pointed at stand_in.
struct ImportStandIn {
    const char* dll;
    const char* function;
    const void* stand_in;
};

// Points an import slot at stand_in and notes what it held.  Gives what it
// held (the function the module's calls reached until now), or nullptr when no
// more changes can be noted; the slot is then left as it was, since a change
// that could not be put back would outlive the recording.
void* RecordThroughSlot(ULONG_PTR* slot, const void* stand_in);

// Points the module's import of dll!function at stand_in.  Gives what the
// import held, or nullptr when the module has no such import (a call it cannot
// make that way) or no more changes can be noted.
void* RecordImport(HMODULE module, const char* dll, const char* function, const void* stand_in);

// RecordImport for each row of the table; gives how many rows took.
int RecordImports(HMODULE module, const ImportStandIn* table, int count);

// Points every slot changed since the last restore back at what it held, the
// last change first, so a slot changed twice ends with what it held at first.
void RestoreImports();

}  // namespace rov
