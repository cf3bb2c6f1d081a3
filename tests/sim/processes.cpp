// The process list of the simulated machine: a snapshot lists the processes
// running at the clock's time, and is counted until it is closed.
#include <cstring>

#include "platform/processes.h"
#include "sim/machine.h"

namespace plat {

struct ProcessSnapshotObject {
    std::vector<std::string> names;
    size_t next = 0;
};

namespace {

bool Read(ProcessSnapshot snapshot, ProcessEntry* entry) {
    if (snapshot->next >= snapshot->names.size()) return false;
    const std::string& name = snapshot->names[snapshot->next++];
    size_t n = name.size() < kMaxPath - 1 ? name.size() : kMaxPath - 1;
    std::memcpy(entry->exe_name, name.data(), n);
    entry->exe_name[n] = '\0';
    return true;
}

}  // namespace

ProcessSnapshot OpenProcessSnapshot() {
    sim::Machine& m = sim::current();
    if (m.stager != nullptr) m.stager->processes(m);
    if (m.process_snapshot_fails) return nullptr;
    ProcessSnapshot snapshot = new ProcessSnapshotObject;
    for (const sim::Process& p : m.processes) {
        if (p.started_at <= m.clock && (!p.ends_at || m.clock < *p.ends_at)) snapshot->names.push_back(p.exe_name);
    }
    ++m.snapshots_taken;
    ++m.open_snapshots;
    return snapshot;
}

bool FirstProcess(ProcessSnapshot snapshot, ProcessEntry* entry) {
    if (sim::current().process_first_read_fails) return false;
    snapshot->next = 0;
    return Read(snapshot, entry);
}

bool NextProcess(ProcessSnapshot snapshot, ProcessEntry* entry) { return Read(snapshot, entry); }

void CloseProcessSnapshot(ProcessSnapshot snapshot) {
    --sim::current().open_snapshots;
    delete snapshot;
}

}  // namespace plat
