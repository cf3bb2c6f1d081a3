// The process list: kernel32 toolhelp, ANSI records.
//
// PROCESSENTRY32, Process32First and Process32Next name the ANSI record and
// exports only while UNICODE is undefined; with it they become the wide ones and
// szExeFile would hold wide characters. Refuse such a build rather than read them.
#ifdef UNICODE
#error "processes.cpp reads the ANSI toolhelp records: build it without UNICODE"
#endif
#include <windows.h>
#include <tlhelp32.h>

#include "platform/processes.h"

namespace plat {

namespace {

bool Read(ProcessSnapshot snapshot, ProcessEntry* entry, bool first) {
    PROCESSENTRY32 record;
    record.dwSize = sizeof(record);
    HANDLE h = reinterpret_cast<HANDLE>(snapshot);
    if (!(first ? Process32First(h, &record) : Process32Next(h, &record))) return false;
    // szExeFile is MAX_PATH characters; keep the copy terminated whatever it holds.
    uint32_t i = 0;
    for (; i + 1 < kMaxPath && record.szExeFile[i] != '\0'; ++i) entry->exe_name[i] = record.szExeFile[i];
    entry->exe_name[i] = '\0';
    return true;
}

}  // namespace

ProcessSnapshot OpenProcessSnapshot() {
    HANDLE h = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    return h == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<ProcessSnapshot>(h);
}

bool FirstProcess(ProcessSnapshot snapshot, ProcessEntry* entry) { return Read(snapshot, entry, true); }

bool NextProcess(ProcessSnapshot snapshot, ProcessEntry* entry) { return Read(snapshot, entry, false); }

void CloseProcessSnapshot(ProcessSnapshot snapshot) { CloseHandle(reinterpret_cast<HANDLE>(snapshot)); }

}  // namespace plat
