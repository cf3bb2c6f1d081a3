// The library's own load + unload, as the installer's custom-action server
// pays it for every custom action: msi.dll (and with it every system library
// Rovendal.dll imports) is already held by the process, so what is timed is
// the mapping, the import binding and the library's start-up and shut-down.
// Both libraries are timed from copies side by side (side_by_side.h).
//
//   load_host.exe Rovendal.dll floor.dll ROUNDS SECONDS
//
// Against the same for the one-export floor library. A round is ten pairs of
// load + unload, library and floor taking turns to go first; it gives one
// time per load for each side and their ratio. Rounds stop at ROUNDS or once
// SECONDS have passed (the 32-bit host runs under an emulator), whichever
// comes first. One line, as timing.h describes, on standard output; its note
// says when either library could not load at its own base (a relocated load
// costs more, whatever the library).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "host_util.h"
#include "side_by_side.h"
#include "timing.h"

namespace {

const int kPairsPerRound = 10;

// Microseconds, or below 0 when the library does not load.
double LoadUnload(const char* dll) {
    double start = bench::Now();
    HMODULE m = LoadLibraryA(dll);
    if (m == nullptr) return -1e9;
    FreeLibrary(m);
    return bench::Now() - start;
}

// True when the loader could not map the library at the base its file asks
// for and had to relocate it: a cost of where it landed, not of the library.
bool Relocated(const char* dll) {
    HMODULE m = LoadLibraryA(dll);
    if (m == nullptr) return false;
    bool moved = false;
    HANDLE file = CreateFileA(dll, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE head[4096];
    DWORD got = 0;
    if (file != INVALID_HANDLE_VALUE && ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head) {
        LONG at = reinterpret_cast<IMAGE_DOS_HEADER*>(head)->e_lfanew;
        if (at > 0 && at + sizeof(IMAGE_NT_HEADERS) <= sizeof head) {
            moved = reinterpret_cast<IMAGE_NT_HEADERS*>(head + at)->OptionalHeader.ImageBase !=
                    reinterpret_cast<ULONG_PTR>(m);
        }
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    FreeLibrary(m);
    return moved;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN64
    host::HostStart(host::Watch::thread);
#else
    // Under qemu a second thread makes the process slow to end: the script
    // bounds this host from outside.
    host::HostStart(host::Watch::hook);
#endif
    if (argc != 5) {
        std::fprintf(stderr, "usage: load_host LIBRARY FLOOR ROUNDS SECONDS\n");
        return 2;
    }
    char given_library[MAX_PATH], given_floor[MAX_PATH];
    host::DosPath(argv[1], given_library, sizeof given_library);
    host::DosPath(argv[2], given_floor, sizeof given_floor);
    bench::SideBySide copies;
    if (!copies.Stage(given_library, given_floor)) {
        std::printf("load+unload\t-\t-\t-\t-\t-\tcannot copy the libraries side by side\n");
        return 1;
    }
    const char* library = copies.library();
    const char* floor = copies.floor();
    const int rounds = std::atoi(argv[3]) > 0 ? std::atoi(argv[3]) : 1;
    const double budget_us = std::atof(argv[4]) * 1e6;
    host::g_limit_ms = 60000;

    if (LoadLibraryA("msi.dll") == nullptr) {
        std::fprintf(stderr, "bench: cannot load msi.dll\n");
        return 1;
    }
    // Once each before timing: the first load reads the file from disk.
    host::HostEnter("first load");
    if (LoadUnload(library) < 0 || LoadUnload(floor) < 0) {
        std::printf("load+unload\t-\t-\t-\t-\t-\tdoes not load\n");
        return 1;
    }

    bench::Rounds timed;
    const double start = bench::Now();
    int done = 0;
    for (; done < rounds && (done == 0 || bench::Now() - start < budget_us); ++done) {
        host::HostEnter("load+unload");
        double own = 0, base = 0;
        for (int i = 0; i < kPairsPerRound; ++i) {
            if (i % 2 == 0) {
                own += LoadUnload(library);
                base += LoadUnload(floor);
            } else {
                base += LoadUnload(floor);
                own += LoadUnload(library);
            }
        }
        if (own < 0 || base < 0) {
            std::printf("load+unload\t-\t-\t-\t-\t-\tstopped loading\n");
            return 1;
        }
        timed.Add(own / kPairsPerRound, base / kPairsPerRound);
    }
    char note[128];
    std::snprintf(note, sizeof note, "%d rounds of %d%s%s", done, kPairsPerRound,
                  Relocated(library) ? "; the library is relocated" : "",
                  Relocated(floor) ? "; the floor is relocated" : "");
    timed.Print("load+unload", note);
    return 0;
}
