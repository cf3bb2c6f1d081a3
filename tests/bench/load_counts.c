/* What one load + unload of a library costs in counts rather than time:
   Linux page faults and the thread's processor time, taken by the host
   itself around each LoadLibraryA/FreeLibrary pair, libraries taking turns
   (the order reversed every other round). 64-bit Wine only: it asks Linux
   directly (getrusage, clock_gettime through the syscall instruction), which
   Wine lets a Windows program do and Windows does not.

     load_counts.exe ROUNDS LIBRARY...

   msi.dll is held first, as in the custom-action server. Each library is
   loaded once before counting, so the file is cached. Prints per library the
   faults, processor and wall microseconds per load + unload. With
   `perf trace -s` around two runs of different ROUNDS, the difference is the
   system calls per load; with WINEDEBUG=+server on the server's own output,
   its requests. */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

enum { kMost = 8 };

static long long LinuxCall(long long number, void* a, long long b) {
    long long r;
    __asm__ volatile("syscall" : "=a"(r) : "a"(number), "D"(a), "S"(b) : "rcx", "r11", "memory");
    return r;
}

static long long Faults(void) {
    long long usage[18] = {0}; /* struct rusage: ru_minflt and ru_majflt at 8 and 9 */
    LinuxCall(98 /* getrusage */, (void*)(INT_PTR)1 /* RUSAGE_THREAD */, (long long)(INT_PTR)usage);
    return usage[8] + usage[9];
}

static double CpuMicroseconds(void) {
    long long t[2] = {0, 0};
    LinuxCall(228 /* clock_gettime */, (void*)(INT_PTR)3 /* CLOCK_THREAD_CPUTIME_ID */, (long long)(INT_PTR)t);
    return t[0] * 1e6 + t[1] / 1e3;
}

int main(int argc, char** argv) {
    int rounds = argc > 2 ? atoi(argv[1]) : 0, count = argc - 2;
    double cpu[kMost] = {0}, wall[kMost] = {0};
    long long faults[kMost] = {0};
    LARGE_INTEGER frequency, start, end;
    if (rounds <= 0 || count > kMost) {
        fprintf(stderr, "usage: load_counts ROUNDS LIBRARY... (at most %d)\n", kMost);
        return 2;
    }
    if (LoadLibraryA("msi.dll") == NULL) return 1;
    QueryPerformanceFrequency(&frequency);
    for (int j = 0; j < count; ++j) {
        HMODULE m = LoadLibraryA(argv[2 + j]);
        if (m == NULL) {
            fprintf(stderr, "load_counts: %s does not load\n", argv[2 + j]);
            return 1;
        }
        FreeLibrary(m);
    }
    for (int i = 0; i < rounds; ++i) {
        for (int k = 0; k < count; ++k) {
            int j = i % 2 ? count - 1 - k : k;
            long long f0 = Faults();
            double c0 = CpuMicroseconds();
            QueryPerformanceCounter(&start);
            FreeLibrary(LoadLibraryA(argv[2 + j]));
            QueryPerformanceCounter(&end);
            cpu[j] += CpuMicroseconds() - c0;
            faults[j] += Faults() - f0;
            wall[j] += (double)(end.QuadPart - start.QuadPart) * 1e6 / (double)frequency.QuadPart;
        }
    }
    for (int j = 0; j < count; ++j)
        printf("%s\tfaults %.2f\tcpu %.1f us\twall %.1f us\n", argv[2 + j], (double)faults[j] / rounds,
               cpu[j] / rounds, wall[j] / rounds);
    return 0;
}
