// The library's own load + unload, as the installer's custom-action server
// pays it for every custom action: msi.dll (and with it every system library
// Rovendal.dll imports) is already held by the process, so what is timed is
// the mapping, the import binding and the library's start-up and shut-down.
// Both libraries are timed from copies side by side (side_by_side.h).
//
//   load_host.exe Rovendal.dll floor.dll ROUNDS SECONDS [ALIGNED ALIGNED_FLOOR NO_ENTRY]
//
// Against the same for the one-export floor library. A round is ten pairs of
// load + unload, library and floor taking turns to go first; it gives one
// time per load for each side and their ratio. Rounds stop at ROUNDS or once
// SECONDS have passed (the 32-bit host runs under an emulator), whichever
// comes first. One line, as timing.h describes, on standard output; its note
// says when either library could not load at its own base (a relocated load
// costs more, whatever the library).
//
// Given the copies tests/bench/load_variants.py makes, where the load goes,
// one line each (SECONDS shared among the lines):
//   page-aligned    the two libraries with each section at a page offset in
//                   the file, which Wine maps instead of reading into fresh
//                   memory: the load without Wine's section reads;
//   section reads   the library as built against its page-aligned copy;
//   entry point     the library against a copy whose loader calls no entry
//                   point (nothing is called in it here);
//   relocation      the library loaded while its preferred base is taken, as
//                   Windows XP and 2003 load a DLL whose base another took,
//                   against the library at its own base.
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

// One line of alternating pairs: the first side's load + unload against the
// second's. reserve, when given, is held while the first side loads.
struct Row {
    const char* name;
    const char* first;
    const char* second;
    const char* note;
    void* reserve_at = nullptr;
    SIZE_T reserve_size = 0;
};

double FirstSide(const Row& row) {
    void* taken = row.reserve_at != nullptr ? VirtualAlloc(row.reserve_at, row.reserve_size, MEM_RESERVE, PAGE_NOACCESS)
                                            : nullptr;
    if (row.reserve_at != nullptr && taken != row.reserve_at) {
        if (taken != nullptr) VirtualFree(taken, 0, MEM_RELEASE);
        return -1e9;
    }
    double t = LoadUnload(row.first);
    if (taken != nullptr) VirtualFree(taken, 0, MEM_RELEASE);
    return t;
}

bool Time(const Row& row, int rounds, double budget_us) {
    bench::Rounds timed;
    const int done = bench::TimeRounds(
        row.name, kPairsPerRound, rounds, budget_us, [&] { return FirstSide(row); },
        [&] { return LoadUnload(row.second); }, &timed);
    if (done < 0) {
        std::printf("%s\t-\t-\t-\t-\t-\tstopped loading\n", row.name);
        return false;
    }
    char note[256];
    std::snprintf(note, sizeof note, "%s%s%d rounds of %d", row.note, row.note[0] ? "; " : "", done, kPairsPerRound);
    timed.Print(row.name, note);
    return true;
}

// The preferred base and size in memory of the library in the file.
bool PreferredBase(const char* dll, void** base, SIZE_T* size) {
    HANDLE file = CreateFileA(dll, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE head[4096];
    DWORD got = 0;
    bool ok = file != INVALID_HANDLE_VALUE && ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    LONG at = ok ? reinterpret_cast<IMAGE_DOS_HEADER*>(head)->e_lfanew : 0;
    if (!ok || at <= 0 || at + sizeof(IMAGE_NT_HEADERS) > sizeof head) return false;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(head + at);
    *base = reinterpret_cast<void*>(static_cast<ULONG_PTR>(nt->OptionalHeader.ImageBase));
    *size = nt->OptionalHeader.SizeOfImage;
    return true;
}

// True when the loader could not map the library at the base its file asks
// for and had to relocate it: a cost of where it landed, not of the library.
bool Relocated(const char* dll) {
    void* base = nullptr;
    SIZE_T size = 0;
    HMODULE m = PreferredBase(dll, &base, &size) ? LoadLibraryA(dll) : nullptr;
    if (m == nullptr) return false;
    FreeLibrary(m);
    return reinterpret_cast<void*>(m) != base;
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
    if (argc != 5 && argc != 8) {
        std::fprintf(stderr, "usage: load_host LIBRARY FLOOR ROUNDS SECONDS [ALIGNED ALIGNED_FLOOR NO_ENTRY]\n");
        return 2;
    }
    const int count = argc == 8 ? 5 : 2;
    char given[5][MAX_PATH];
    const char* sources[5];
    for (int i = 0; i < count; ++i) {
        host::DosPath(argv[i < 2 ? 1 + i : 3 + i], given[i], MAX_PATH);
        sources[i] = given[i];
    }
    bench::SideBySide copies;
    if (!copies.Stage(sources, count)) {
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
    for (int i = 0; i < count; ++i) {
        if (LoadUnload(copies.copy(i)) < 0) {
            std::printf("load+unload\t-\t-\t-\t-\t-\t%s does not load\n", sources[i]);
            return 1;
        }
    }

    const bool library_moved = Relocated(library), floor_moved = Relocated(floor);
    char note[128];
    std::snprintf(note, sizeof note, "%s%s%s", library_moved ? "the library is relocated" : "",
                  library_moved && floor_moved ? "; " : "", floor_moved ? "the floor is relocated" : "");
    Row rows[5] = {{"load+unload", library, floor, note}};
    int n = 1;
    if (count == 5) {
        rows[n++] = {"page-aligned", copies.copy(2), copies.copy(3), "both copies page-aligned"};
        rows[n++] = {"section reads", library, copies.copy(2), "against its page-aligned copy"};
        rows[n++] = {"entry point", library, copies.copy(4), "against its copy without one"};
        Row relocated = {"relocation", library, library, "its base taken, against at its base"};
        if (PreferredBase(library, &relocated.reserve_at, &relocated.reserve_size)) rows[n++] = relocated;
    }
    for (int i = 0; i < n; ++i) {
        if (!Time(rows[i], rounds, budget_us / n)) return 1;
    }
    return 0;
}
