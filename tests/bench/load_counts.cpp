// What one load + unload of a library costs in counts rather than time:
// Linux page faults and the thread's processor time, taken by the host
// itself around each LoadLibraryA/FreeLibrary pair, libraries taking turns
// (the order reversed every other round). Where the clock's ratio of two
// loads mixes in the waits both share (the server, the file system), these
// say which side does the work, and the steps between tests/bench/
// load_variants.py's copies add up to the library's excess over the floor.
// 64-bit Wine only: it asks Linux directly (getrusage, clock_gettime through
// the syscall instruction), which Wine lets a Windows program do and Windows
// does not.
//
//   load_counts.exe ROUNDS LABEL=LIBRARY...
//
// msi.dll is held first, as in the custom-action server. The libraries are
// timed from copies side by side (side_by_side.h), each loaded once before
// counting, so the file is cached. One line per library on standard output:
// LABEL, faults, processor and wall microseconds per load + unload.
//
// With `perf trace -s` around two runs of different ROUNDS, the difference is
// the system calls per load; with WINEDEBUG=+server on the server's own
// output, its requests.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_util.h"
#include "side_by_side.h"

#ifndef _WIN64
#error "the counts ask Linux through x86-64 system calls: 64-bit Wine only"
#endif

namespace {

long long LinuxCall(long long number, void* a, long long b) {
    long long r;
    __asm__ volatile("syscall" : "=a"(r) : "a"(number), "D"(a), "S"(b) : "rcx", "r11", "memory");
    return r;
}

long long Faults() {
    long long usage[18] = {0};  // struct rusage: ru_minflt and ru_majflt at 8 and 9
    LinuxCall(98 /* getrusage */, reinterpret_cast<void*>(1) /* RUSAGE_THREAD */, reinterpret_cast<long long>(usage));
    return usage[8] + usage[9];
}

double CpuMicroseconds() {
    long long t[2] = {0, 0};
    LinuxCall(228 /* clock_gettime */, reinterpret_cast<void*>(3) /* CLOCK_THREAD_CPUTIME_ID */,
              reinterpret_cast<long long>(t));
    return t[0] * 1e6 + t[1] / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    const int rounds = argc > 2 ? std::atoi(argv[1]) : 0, count = argc - 2;
    if (rounds <= 0 || count > bench::SideBySide::kMost) {
        std::fprintf(stderr, "usage: load_counts ROUNDS LABEL=LIBRARY... (at most %d)\n", bench::SideBySide::kMost);
        return 2;
    }
    char given[bench::SideBySide::kMost][MAX_PATH];
    const char* sources[bench::SideBySide::kMost];
    const char* labels[bench::SideBySide::kMost];
    for (int j = 0; j < count; ++j) {
        const char* arg = argv[2 + j];
        const char* split = std::strchr(arg, '=');
        if (split == nullptr) {
            std::fprintf(stderr, "load_counts: %s: LABEL=LIBRARY expected\n", arg);
            return 2;
        }
        argv[2 + j][split - arg] = 0;
        labels[j] = arg;
        host::DosPath(split + 1, given[j], MAX_PATH);
        sources[j] = given[j];
    }
    bench::SideBySide copies;
    if (!copies.Stage(sources, count)) {
        std::fprintf(stderr, "load_counts: cannot copy the libraries side by side\n");
        return 1;
    }
    host::g_limit_ms = 60000;
    host::HostEnter("load counts");
    if (LoadLibraryA("msi.dll") == nullptr) return 1;
    for (int j = 0; j < count; ++j) {
        HMODULE m = LoadLibraryA(copies.copy(j));
        if (m == nullptr) {
            std::fprintf(stderr, "load_counts: %s does not load\n", sources[j]);
            return 1;
        }
        FreeLibrary(m);
    }
    double cpu[bench::SideBySide::kMost] = {0}, wall[bench::SideBySide::kMost] = {0};
    long long faults[bench::SideBySide::kMost] = {0};
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < count; ++k) {
            const int j = i % 2 ? count - 1 - k : k;
            const long long f0 = Faults();
            const double c0 = CpuMicroseconds();
            QueryPerformanceCounter(&start);
            FreeLibrary(LoadLibraryA(copies.copy(j)));
            QueryPerformanceCounter(&end);
            cpu[j] += CpuMicroseconds() - c0;
            faults[j] += Faults() - f0;
            wall[j] +=
                static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
        }
    }
    for (int j = 0; j < count; ++j)
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%d rounds\n", labels[j], static_cast<double>(faults[j]) / rounds,
                    cpu[j] / rounds, wall[j] / rounds, rounds);
    return 0;
}
