// The Windows calls one custom action makes, recorded through the library's
// import table (and the functions it finds by name) and made again by the host itself, so the benchmark can time
// the library against the system calls it cannot avoid.
//
// Every import of the library is watched while recording: the calls this
// recorder knows how to make again are recorded with their texts and sizes;
// any other import that is called is counted and named, so a replay that
// leaves calls out says so instead of flattering the library.
#pragma once

#include <windows.h>
#include <msi.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Recorded {
    int fn;
    std::string s1, s2;
    bool null_s2 = false;
    uintptr_t handle = 0;  // the handle passed in, as the library saw it
    uintptr_t out = 0;     // the handle given back, as the library saw it
    uint32_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
};

struct Recording {
    std::vector<Recorded> calls;
    std::string not_replayed;  // "Name xN, ..." of the calls left out; empty when none
};

// Points every import of the library at a recorder or a counter. Its
// GetProcAddress import is among them: the functions of msi.dll, version.dll
// and wininet.dll, which the library binds while it runs, and of ntdll, which
// every process has mapped, are handed out as their recorders, and any other
// function found by name behind a counter. The host holds those three
// libraries, so the calls replayed later reach them.
// Gives the libraries it could not reach this way, empty when none: a
// recording that missed their calls would flatter the library.
std::string StartRecording(HMODULE library);
// Points the imports back at the system functions and gives what was called.
Recording StopRecording(HMODULE library);
// Makes the recorded calls again into the host's own buffers.
void Replay(const std::vector<Recorded>& calls, MSIHANDLE session);

}  // namespace bench
