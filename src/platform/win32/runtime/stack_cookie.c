/* The stack cookie and what a failed check does, in place of the C runtime
 * that brings them to an ordinary image: the cookie the protected functions
 * compare against, its seeding at load, and the end of a process whose frame
 * has been overrun.
 *
 * Linked into the Windows DLL only (cmake/Windows.cmake), compiled without a
 * stack protector of its own: it defines the cookie, and seeds it. The loader
 * finds the cookie through the load configuration (load_config.c). */
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "platform/win32/runtime/stack_cookie.h"

/* --- the stack cookie ------------------------------------------------------
 * The value Microsoft's tools give an image's cookie. A loader that reads the
 * cookie's address from the load configuration (Windows Vista on) replaces
 * this value with one of its own before DllMain runs; Windows 2000 and XP
 * leave it, and rov_seed_stack_cookie does the same work then.
 *
 * A cookie seeded here has the form Microsoft's /GS runtime gives one: on x86
 * its high 16 bits are never all clear (that runtime takes a cookie with a
 * clear high word, a loader's too, for one nobody seeded, and seeds it again,
 * as this does), and on x86-64 it lies within 48 bits. */
#if defined(_WIN64)
#define ROV_DEFAULT_COOKIE ((uintptr_t)0x00002B992DDFA232ull)
#define ROV_COOKIE_BITS ((uintptr_t)0x0000FFFFFFFFFFFFull)
#else
#define ROV_DEFAULT_COOKIE ((uintptr_t)0xBB40E64Eu)
#define ROV_COOKIE_HIGH_WORD ((uintptr_t)0xFFFF0000u)
#endif

uintptr_t __stack_chk_guard = ROV_DEFAULT_COOKIE;

__attribute__((no_stack_protector)) static int rov_cookie_seeded(uintptr_t cookie) {
#if defined(_WIN64)
    return cookie != ROV_DEFAULT_COOKIE;
#else
    return cookie != ROV_DEFAULT_COOKIE && (cookie & ROV_COOKIE_HIGH_WORD) != 0;
#endif
}

__attribute__((no_stack_protector)) void rov_seed_stack_cookie(void) {
    if (rov_cookie_seeded(__stack_chk_guard)) return; /* the loader has seeded it */
    /* What differs from one process, thread, boot and moment to the next, and
     * Windows 2000's kernel32 can tell; the stack address differs per process
     * wherever the system randomises stacks. */
    FILETIME now;
    LARGE_INTEGER counter;
    GetSystemTimeAsFileTime(&now);
    counter.QuadPart = 0;
    QueryPerformanceCounter(&counter);
    uint64_t mixed = ((uint64_t)now.dwHighDateTime << 32 | now.dwLowDateTime);
    mixed ^= (uint64_t)GetCurrentProcessId() << 16;
    mixed ^= (uint64_t)GetCurrentThreadId() << 40;
    mixed ^= (uint64_t)GetTickCount() << 24;
    mixed ^= (uint64_t)counter.QuadPart ^ ((uint64_t)counter.LowPart << 32);
    mixed ^= (uint64_t)(uintptr_t)&counter;
    /* Spread every input bit over the whole word (a 64-bit finaliser), so a
     * 32-bit cookie carries the high halves too. */
    mixed ^= mixed >> 33;
    mixed *= 0xFF51AFD7ED558CCDull;
    mixed ^= mixed >> 33;
#if defined(_WIN64)
    uintptr_t cookie = (uintptr_t)mixed & ROV_COOKIE_BITS;
    if (cookie == ROV_DEFAULT_COOKIE || cookie == 0) cookie = ROV_DEFAULT_COOKIE ^ 0x5A5A5A5Au;
#else
    uintptr_t cookie = (uintptr_t)(mixed ^ (mixed >> 32));
    /* Never a high word that would read as unseeded: the low word, with bits
     * that make it non-zero, goes there too. Zero is such a cookie. */
    if ((cookie & ROV_COOKIE_HIGH_WORD) == 0) cookie |= (cookie | 0x5A5Au) << 16;
    if (cookie == ROV_DEFAULT_COOKIE) cookie ^= 0x5A5A5A5Au;
#endif
    __stack_chk_guard = cookie;
}

/* A frame whose cookie no longer matches has been overrun: its saved registers
 * and return address are not to be trusted, nor any exception handler on the
 * stack. The process ends at once, as a Microsoft-built image's does, with the
 * status Windows reports for it; nothing is raised that a guard (ours or the
 * host's) could catch and carry on from. From Windows 8 on that is a fast
 * fail (int 0x29, the reason in ECX/RCX), which the kernel ends the process
 * with and which leaves an error report; before, the feature is unknown and
 * the process terminates itself. */
#define ROV_PF_FASTFAIL_AVAILABLE 23
#define ROV_FAST_FAIL_STACK_COOKIE_CHECK_FAILURE 2

__attribute__((no_stack_protector, noreturn)) void __stack_chk_fail(void) {
    if (IsProcessorFeaturePresent(ROV_PF_FASTFAIL_AVAILABLE)) {
        __asm__ volatile("int $0x29" : : "c"(ROV_FAST_FAIL_STACK_COOKIE_CHECK_FAILURE) : "memory");
    }
    for (;;) TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
}
