// The script host's call: every plain entry loaded, called and unloaded, as an
// installation script's runtime does for each call it makes (load the library
// by its full path, find the entry by its decorated name, call it, free the
// library), against the same with a one-export floor library.
//
//   script_host.exe LIBRARY FLOORS ROUNDS SECONDS
//
// FLOORS is the folder holding floor.dll (one export, an import of each of the
// five system libraries, no C runtime) and floor-msi.dll, floor-version.dll,
// floor-wininet.dll (the same, whose export loads that library from the system
// folder by its full path and frees it): see floor.c. All are timed from
// copies side by side with the library (side_by_side.h).
//
// Like a script host, this host holds the five system libraries and none of
// the optional ones (msi.dll, version.dll, wininet.dll) unless a system
// library imports one itself (noted on a "note:" line): it checks so before
// timing and after every entry, so each call pays for the optional libraries
// it loads. Each entry is called once first, with the library's LoadLibraryA
// and LoadLibraryExA imports watched: an entry that loads an optional library
// is timed against the floor that loads the same one, any other against
// floor.dll.
//
// An entry that may wait is called only when the machine lets it return at
// once (no window of the product it closes, fewer than two installer
// programs); otherwise its line says why it was left out.
//
// A round is as many pairs of calls as last about kRoundUs, library and floor
// taking turns to go first; it gives one time per call for each side and their
// ratio. Rounds of an entry stop at ROUNDS or once its share of SECONDS has
// passed (the 32-bit host runs under an emulator), whichever comes first. One
// line per entry, as timing.h describes; the note names the floor and the
// rounds.
//
//   script_host.exe LIBRARY FLOORS ROUNDS SECONDS replay      (64-bit only)
//
// The same call against what the entry cannot avoid: floor.dll loaded, its
// export called, the entry's own Windows calls made by this host (recorded
// once through the library's imports and replayed as the custom-action row
// does, recorder.h) and floor.dll freed. The ratio is then what the library
// itself adds: its load beyond the floor's, its look-ups and its own code.
// Here the host holds msi.dll, version.dll and wininet.dll, as the recorder
// needs them to stay where it found their functions: neither side pays for
// loading them, only for binding them. The note gives the number of calls
// replayed, any the replay leaves out, and the ratio of the call alone (the
// library held loaded, the entry against its replayed calls) with its spread.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

#include "catalogue_data.h"
#include "entry_calls.h"
#include "host_util.h"
#include "import_patch.h"
#include "platform/bound_libraries.h"
#ifdef _WIN64
#include "recorder.h"
#endif
#include "side_by_side.h"
#include "timing.h"

namespace {

// The libraries an entry binds while it runs, and the floor that loads each.
constexpr const auto& kOptional = plat::kBoundLibraryFiles;
const int kOptionalCount = plat::kBoundLibraryCount;
const char* const kFloorFiles[] = {"floor.dll", "floor-msi.dll", "floor-version.dll", "floor-wininet.dll"};
const int kFloorCount = 4;

const char* const kSystem[] = {"kernel32.dll", "advapi32.dll", "user32.dll", "gdi32.dll", "shell32.dll"};

// The longest plain entry waits about a minute while a window it closes stays
// open; none is open when it is called here.
const DWORD kCallLimitMs = 60000;
const double kRoundUs = 50000;
const int kMostPairsPerRound = 10;

// The system library whose import table names the given library, or nullptr.
// Under Wine, user32.dll imports version.dll: every process with a window
// holds it, a script host's included.
const char* ImportedBySystem(const char* library) {
    for (const char* name : kSystem) {
        BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleA(name));
        if (base == nullptr) continue;
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) continue;
        for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
            if (_stricmp(reinterpret_cast<const char*>(base + d->Name), library) == 0) return name;
        }
    }
    return nullptr;
}

unsigned g_held_by_system;  // bit i: kOptional[i] is held because a system library imports it

// The first optional library this process holds that no system library
// brings with it, or nullptr.
const char* HeldOptional() {
    for (int i = 0; i < kOptionalCount; ++i) {
        if ((g_held_by_system & (1u << i)) == 0 && GetModuleHandleA(kOptional[i]) != nullptr) return kOptional[i];
    }
    return nullptr;
}

// --- which optional libraries a call loads ------------------------------------------

unsigned g_loaded;  // bit i: kOptional[i] was asked for by the call being watched
decltype(&LoadLibraryA) g_load;
decltype(&LoadLibraryExA) g_load_ex;

void Note(const char* path) {
    if (path == nullptr) return;
    const char* base = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') base = p + 1;
    }
    for (int i = 0; i < kOptionalCount; ++i) {
        if (_stricmp(base, kOptional[i]) == 0) g_loaded |= 1u << i;
    }
}
HMODULE WINAPI NoteLoad(LPCSTR path) {
    Note(path);
    return g_load(path);
}
HMODULE WINAPI NoteLoadEx(LPCSTR path, HANDLE file, DWORD flags) {
    Note(path);
    return g_load_ex(path, file, flags);
}

// --- entries that may wait ------------------------------------------------------------

BOOL CALLBACK FindHoltrun(HWND w, LPARAM found) {
    WCHAR title[256] = L"";
    GetWindowTextW(w, title, 256);
    if (std::wcsstr(title, L" - Holtrun") != nullptr) *reinterpret_cast<bool*>(found) = true;
    return TRUE;
}

int InstallerPrograms() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 p;
    p.dwSize = sizeof p;
    int n = 0;
    for (BOOL more = Process32First(snapshot, &p); more; more = Process32Next(snapshot, &p)) {
        n += _stricmp(p.szExeFile, "msiexec.exe") == 0 ? 1 : 0;
    }
    CloseHandle(snapshot);
    return n;
}

// Why the entry cannot be called here without waiting, or nullptr when it
// returns at once on this machine as it stands.
const char* WhyItWouldWait(const calls::Entry& e) {
    if (e.blocks[0] == '\0') return nullptr;
    if (std::strcmp(e.export_name, "_InstallerIdle@0") == 0) {
        return InstallerPrograms() >= 2 ? "not timed: two or more programs named msiexec.exe run, so it would wait"
                                        : nullptr;
    }
    if (std::strcmp(e.export_name, "_CloseApplication_VantyxKeyToVANTYX_Patch@0") == 0) {
        return FindWindowA(cat::kWindowClassName[cat::WC_VANTYX], nullptr) != nullptr
                   ? "not timed: a Vantyx window is open, so it would wait"
                   : nullptr;
    }
    if (std::strcmp(e.export_name, "_CloseHoltrunPatch@4") == 0) {
        bool found = false;
        EnumWindows(FindHoltrun, reinterpret_cast<LPARAM>(&found));
        return found ? "not timed: a Holtrun window is open, so it would ask and wait" : nullptr;
    }
    return "not timed: it may wait, and this host knows no staging that ends it at once";
}

// The plain entries, which both rows walk in the entry list's order.
size_t PlainEntryCount() {
    size_t total = 0;
    for (const calls::Entry& e : calls::kEntries) total += rov::IsCustomAction(e) ? 0 : 1;
    return total;
}

// The next plain entry's turn in a row: its progress line, and false, with
// the entry's own line saying why, when it would wait.
bool TakeTurn(const char* row, const calls::Entry& e, size_t* done, size_t total) {
    bench::Progress(row, ++*done, total, e.export_name);
    const char* why = WhyItWouldWait(e);
    if (why != nullptr) std::printf("%s\t-\t-\t-\t-\t-\t%s\n", e.export_name, why);
    return why == nullptr;
}

// --- the calls ---------------------------------------------------------------------------

void Call(FARPROC f, const calls::Entry& e) {
    const char* texts[2];
    calls::Texts(e, &texts[0], &texts[1]);
    rov::Call(reinterpret_cast<void*>(f), e, 0, texts, rov::TextCount(e));
}

// Microseconds for load + look-up + call + unload; below 0 when the library
// does not load or the entry is not exported.
double LoadCallUnload(const char* dll, const calls::Entry& e) {
    double start = bench::Now();
    HMODULE m = LoadLibraryA(dll);
    FARPROC f = m != nullptr ? GetProcAddress(m, e.export_name) : nullptr;
    if (f != nullptr) Call(f, e);
    if (m != nullptr) FreeLibrary(m);
    return f != nullptr ? bench::Now() - start : -1e9;
}

// The entry called once with the library's loads watched: which optional
// libraries it asked for (bits of kOptional), or -1 when it cannot be called.
int Probe(const char* dll, const calls::Entry& e, double* took_us) {
    double start = bench::Now();
    HMODULE m = LoadLibraryA(dll);
    FARPROC f = m != nullptr ? GetProcAddress(m, e.export_name) : nullptr;
    if (f == nullptr) {
        if (m != nullptr) FreeLibrary(m);
        return -1;
    }
    g_loaded = 0;
    // Either may be missing from the import table: then the entry cannot use it.
    wtest::PatchImport(m, "kernel32.dll", "LoadLibraryA", reinterpret_cast<const void*>(&NoteLoad));
    wtest::PatchImport(m, "kernel32.dll", "LoadLibraryExA", reinterpret_cast<const void*>(&NoteLoadEx));
    Call(f, e);
    FreeLibrary(m);
    *took_us = bench::Now() - start;
    return static_cast<int>(g_loaded);
}

// Times one entry in rounds of pairs (bench::TimeRounds), the library's side
// against the floor's, as many pairs a round as last about kRoundUs. The
// number of rounds run, or -1 when a side stopped loading (said on a FAIL
// line).
template <typename Own, typename Base>
int TimeRounds(const calls::Entry& e, double took, int rounds, double share_us, Own own_side, Base base_side,
               bench::Rounds* timed, int* pairs_out) {
    const int pairs = std::max(1, std::min(kMostPairsPerRound, static_cast<int>(kRoundUs / (2 * took + 1))));
    *pairs_out = pairs;
    const int r = bench::TimeRounds(e.export_name, pairs, rounds, share_us, own_side, base_side, timed);
    if (r < 0) std::printf("FAIL %s: the library or its floor stopped loading\n", e.export_name);
    return r;
}

#ifdef _WIN64
// The floor of the replayed row: floor.dll loaded, its export called, the
// entry's recorded Windows calls made by this host, floor.dll freed.
double LoadReplayUnload(const char* floor, const calls::Entry& floor_entry, const bench::Recording& recorded) {
    double start = bench::Now();
    HMODULE m = LoadLibraryA(floor);
    FARPROC f = m != nullptr ? GetProcAddress(m, floor_entry.export_name) : nullptr;
    if (f != nullptr) Call(f, floor_entry);
    bench::Replay(recorded.calls, 0);
    if (m != nullptr) FreeLibrary(m);
    return f != nullptr ? bench::Now() - start : -1e9;
}

// Holds the libraries an entry binds, by their full path in the system folder
// (as the library binds them); false when one does not load.
bool HoldOptional() {
    for (const char* name : kOptional) {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
        if (n == 0 || n >= MAX_PATH - 16) return false;
        std::snprintf(path + n, sizeof path - n, "\\%s", name);
        if (LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr) return false;
    }
    return true;
}

// The replayed row (see the top of this file): one line per plain entry.
int Replayed(const char* library, const char* floor, const calls::Entry& floor_entry, int rounds, double budget_us) {
    if (!HoldOptional()) {
        std::printf("FAIL: cannot hold msi.dll, version.dll and wininet.dll\n");
        return 1;
    }
    const size_t total = PlainEntryCount();
    const double share_us = budget_us / static_cast<double>(total);
    size_t done = 0;
    for (const calls::Entry& e : calls::kEntries) {
        if (rov::IsCustomAction(e) || !TakeTurn("plain, replayed", e, &done, total)) continue;
        host::HostEnter(e.export_name);
        HMODULE m = LoadLibraryA(library);
        FARPROC f = m != nullptr ? GetProcAddress(m, e.export_name) : nullptr;
        if (f == nullptr) {
            std::printf("FAIL %s: the library does not load or does not export it\n", e.export_name);
            return 1;
        }
        const std::string unreachable = bench::StartRecording(m);
        Call(f, e);
        const bench::Recording recorded = bench::StopRecording(m);
        FreeLibrary(m);
        if (!unreachable.empty()) {
            std::printf("FAIL %s: the recorder cannot reach %s\n", e.export_name, unreachable.c_str());
            return 1;
        }
        const double took = LoadCallUnload(library, e);
        bench::Rounds timed;
        int pairs = 0;
        const int r = TimeRounds(
            e, took, rounds, share_us, [&] { return LoadCallUnload(library, e); },
            [&] { return LoadReplayUnload(floor, floor_entry, recorded); }, &timed, &pairs);
        if (r < 0) return 1;
        // The call alone, the library held loaded: its own code and look-ups
        // against the same calls made directly, as in the custom-action row.
        bench::Rounds alone;
        m = LoadLibraryA(library);
        f = m != nullptr ? GetProcAddress(m, e.export_name) : nullptr;
        if (f != nullptr) {
            bench::TimeRounds(
                e.export_name, kMostPairsPerRound, r, std::numeric_limits<double>::infinity(),
                [&] {
                    const double t = bench::Now();
                    Call(f, e);
                    return bench::Now() - t;
                },
                [&] {
                    const double t = bench::Now();
                    bench::Replay(recorded.calls, 0);
                    return bench::Now() - t;
                },
                &alone);
        }
        if (m != nullptr) FreeLibrary(m);
        // Below a microsecond a side, the ratio is the clock's grain.
        char figures[96];
        if (bench::Median(alone.library) < 1 && bench::Median(alone.floor) < 1) {
            std::snprintf(figures, sizeof figures, "; the call alone under 1 us either side");
        } else {
            std::snprintf(figures, sizeof figures, "; the call alone %.2f (%.2f-%.2f)", bench::Median(alone.ratios),
                          alone.Low(), alone.High());
        }
        std::string note = std::to_string(recorded.calls.size()) + " calls";
        if (!recorded.not_replayed.empty()) note += "; not replayed: " + recorded.not_replayed;
        note += "; " + std::to_string(r) + " rounds of " + std::to_string(pairs) + figures;
        timed.Print(e.export_name, note.c_str());
    }
    return 0;
}
#endif

// The floor for what the entry loads: floor.dll for none, the matching one for
// a single optional library; -1 for more than one (no floor loads two).
int FloorFor(int loads) {
    if (loads == 0) return 0;
    for (int i = 0; i < kOptionalCount; ++i) {
        if (loads == (1 << i)) return 1 + i;
    }
    return -1;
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
    const bool replay = argc == 6 && std::strcmp(argv[5], "replay") == 0;
    if (argc != 5 && !replay) {
        std::fprintf(stderr, "usage: script_host LIBRARY FLOORS ROUNDS SECONDS [replay]\n");
        return 2;
    }
#ifndef _WIN64
    if (replay) {
        std::fprintf(stderr, "script_host: the recorder's counting thunks are x86-64 code: no replay here\n");
        return 2;
    }
#endif
    host::g_limit_ms = kCallLimitMs;
    const int rounds = std::max(1, std::atoi(argv[3]));
    const double budget_us = std::atof(argv[4]) * 1e6;

    // A script host runs with the system libraries loaded: held here too, so
    // neither side's load pays for them.
    for (const char* name : kSystem) {
        if (LoadLibraryA(name) == nullptr) {
            std::printf("FAIL: cannot load %s\n", name);
            return 1;
        }
    }
    for (int i = 0; i < kOptionalCount; ++i) {
        const char* by = GetModuleHandleA(kOptional[i]) != nullptr ? ImportedBySystem(kOptional[i]) : nullptr;
        if (by == nullptr) continue;
        g_held_by_system |= 1u << i;
        std::printf(
            "note: %s is held before any call, as %s imports it here: an entry that binds it, and %s, "
            "pay for the binding only\n",
            kOptional[i], by, kFloorFiles[1 + i]);
    }
    if (const char* held = HeldOptional()) {
        std::printf("FAIL: this host holds %s before any call; a script host would not\n", held);
        return 1;
    }
    g_load = reinterpret_cast<decltype(g_load)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
    g_load_ex = reinterpret_cast<decltype(g_load_ex)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryExA")));

    char given[1 + kFloorCount][MAX_PATH];
    host::DosPath(argv[1], given[0], MAX_PATH);
    char floors[MAX_PATH];
    host::DosPath(argv[2], floors, MAX_PATH);
    for (int i = 0; i < kFloorCount; ++i) std::snprintf(given[1 + i], MAX_PATH, "%s\\%s", floors, kFloorFiles[i]);
    const char* sources[1 + kFloorCount];
    for (int i = 0; i <= kFloorCount; ++i) sources[i] = given[i];
    bench::SideBySide copies;
    if (!copies.Stage(sources, 1 + kFloorCount)) {
        std::printf("FAIL: cannot copy the library and the floors side by side\n");
        return 1;
    }
    const char* library = copies.copy(0);
    const calls::Entry floor_entry{"_Floor@0", "Floor", 0, rov::EntryKind::I32_0, "I32_0", "", "", 0, ""};

    // Once each before timing: the first load reads the file from disk.
    for (int i = 0; i < kFloorCount; ++i) {
        host::HostEnter(kFloorFiles[i]);
        if (LoadCallUnload(copies.copy(1 + i), floor_entry) < 0) {
            std::printf("FAIL: %s does not load or does not export _Floor@0\n", kFloorFiles[i]);
            return 1;
        }
    }

#ifdef _WIN64
    if (replay) return Replayed(library, copies.copy(1), floor_entry, rounds, budget_us);
#endif
    const size_t total = PlainEntryCount();
    const double share_us = budget_us / static_cast<double>(total);
    size_t done = 0;
    for (const calls::Entry& e : calls::kEntries) {
        if (rov::IsCustomAction(e) || !TakeTurn("plain", e, &done, total)) continue;
        host::HostEnter(e.export_name);
        double took = 0;
        const int loads = Probe(library, e, &took);
        if (loads < 0) {
            std::printf("FAIL %s: the library does not load or does not export it\n", e.export_name);
            return 1;
        }
        if (const char* held = HeldOptional()) {
            std::printf("FAIL %s: %s is still loaded after the library was freed\n", e.export_name, held);
            return 1;
        }
        const int floor = FloorFor(loads);
        if (floor < 0) {
            std::printf("%s\t-\t-\t-\t-\t-\tnot timed: it loads more than one optional library\n", e.export_name);
            continue;
        }
        const char* floor_copy = copies.copy(1 + floor);
        bench::Rounds timed;
        int pairs = 0;
        const int r = TimeRounds(
            e, took, rounds, share_us, [&] { return LoadCallUnload(library, e); },
            [&] { return LoadCallUnload(floor_copy, floor_entry); }, &timed, &pairs);
        if (r < 0) return 1;
        if (const char* held = HeldOptional()) {
            std::printf("FAIL %s: %s is still loaded after the library was freed\n", e.export_name, held);
            return 1;
        }
        char note[160];
        std::snprintf(note, sizeof note, "%s%s; %d rounds of %d", floor == 0 ? "five-DLL floor" : "floor + ",
                      floor == 0 ? "" : kOptional[floor - 1], r, pairs);
        timed.Print(e.export_name, note);
    }
    return 0;
}
