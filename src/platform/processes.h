// The list of running processes (kernel32 toolhelp); each function behaves as
// CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS) / Process32First / Process32Next
// (ANSI records) give it.
#pragma once

#include "platform/types.h"

namespace plat {

/// The executable name is what the system reports: a bare file name in its on-disk
/// case on most systems, a full path on some, zero-terminated within kMaxPath
/// characters.
struct ProcessEntry {
    char exe_name[kMaxPath];
};

struct ProcessSnapshotObject;
typedef ProcessSnapshotObject* ProcessSnapshot;

/// Takes a snapshot of the processes running now; nullptr when none can be taken.
/// Every snapshot taken is closed with CloseProcessSnapshot.
ProcessSnapshot OpenProcessSnapshot();

/// Fill entry with the first / next record of the snapshot; false when there is
/// none (or the read fails).
bool FirstProcess(ProcessSnapshot snapshot, ProcessEntry* entry);
bool NextProcess(ProcessSnapshot snapshot, ProcessEntry* entry);

void CloseProcessSnapshot(ProcessSnapshot snapshot);

}  // namespace plat
