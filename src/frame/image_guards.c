/* The exploit mitigations a Windows image brings with it, in place of the C
 * runtime that brings them to an ordinary image: the stack cookie and what a
 * failed check does, the default Control Flow Guard checkers, the stack probe,
 * and the load configuration that shows all of it to the loader.
 *
 * Linked into the Windows DLL only (cmake/Windows.cmake), compiled by clang
 * with -mguard=cf and without a stack protector of its own: it defines the
 * cookie the protected functions compare against, and seeds it.
 *
 * Windows reads the load configuration, not the code: the SafeSEH table (x86),
 * the cookie's address and the CFG function table are all found through
 * _load_config_used. lld fills in the tables and their counts (the symbols
 * below) from what the objects declare: .safeseh for the exception guard's
 * handler, and the address-taken functions -mguard=cf records in .gfids$y,
 * where the guard enters its handler too. */
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "frame/image_guards.h"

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
    if (rov_cookie_seeded(__stack_chk_guard)) return;  /* the loader has seeded it */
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

/* --- Control Flow Guard ------------------------------------------------------
 * Compiled code calls through these two pointers before (x86) or instead of
 * (x86-64) each indirect call. Here they accept every target: a loader that
 * knows CFG (Windows 8.1 Update on) points them at its own checker, which
 * refuses a target that is not in the image's CFG function table. Older
 * Windows leave them so. Both live in read-only data, as the loader expects.
 * Taking their addresses makes both entries of the CFG function table, so
 * each starts on 16 bytes: Windows' CFG bitmap can mark a function valid at
 * its first byte alone only there, and marks the whole 16-byte block of one
 * that does not. */
void rov_guard_check_icall_nop(void);
#if defined(_WIN64)
void rov_guard_dispatch_icall_nop(void);
#endif

__asm__(
    "    .text\n"
#if defined(_WIN64)
    "    .p2align 4\n"
    "    .globl rov_guard_check_icall_nop\n"
    "rov_guard_check_icall_nop:\n"
    "    ret\n"
    /* The target is in RAX; the call's arguments stay where they are. */
    "    .p2align 4\n"
    "    .globl rov_guard_dispatch_icall_nop\n"
    "rov_guard_dispatch_icall_nop:\n"
    "    jmp *%rax\n"
#else
    /* The target is in ECX; every register is kept. */
    "    .p2align 4\n"
    "    .globl _rov_guard_check_icall_nop\n"
    "_rov_guard_check_icall_nop:\n"
    "    ret\n"
#endif
);

void (*const __guard_check_icall_fptr)(void) = &rov_guard_check_icall_nop;
#if defined(_WIN64)
void (*const __guard_dispatch_icall_fptr)(void) = &rov_guard_dispatch_icall_nop;
#endif

/* --- the stack probe ------------------------------------------------------------
 * Windows grows a thread's stack one guard page at a time, so a frame larger
 * than a page must touch each page below the stack pointer in order before it
 * uses one. The compiler calls this with the frame's size in EAX/RAX.
 * x86-64 (___chkstk_ms): every register kept, the stack pointer left to the
 * caller. x86 (_alloca, as clang calls it for MinGW): the frame is allocated
 * too, ESP lowered by EAX; every register but EAX kept. */
__asm__(
    "    .text\n"
#if defined(_WIN64)
    "    .globl ___chkstk_ms\n"
    "    .def ___chkstk_ms; .scl 2; .type 32; .endef\n"
    "    .seh_proc ___chkstk_ms\n"
    "___chkstk_ms:\n"
    "    pushq %rcx\n"
    "    .seh_pushreg %rcx\n"
    "    pushq %rax\n"
    "    .seh_pushreg %rax\n"
    "    .seh_endprologue\n"
    "    leaq 24(%rsp), %rcx\n"      /* the caller's stack pointer before its call */
    "1:  cmpq $0x1000, %rax\n"
    "    jb 2f\n"
    "    subq $0x1000, %rcx\n"
    "    testq %rax, (%rcx)\n"       /* any access takes the guard page */
    "    subq $0x1000, %rax\n"
    "    jmp 1b\n"
    "2:  subq %rax, %rcx\n"
    "    testq %rax, (%rcx)\n"
    "    popq %rax\n"
    "    popq %rcx\n"
    "    ret\n"
    "    .seh_endproc\n"
#else
    "    .globl __alloca\n"
    "    .def __alloca; .scl 2; .type 32; .endef\n"
    "__alloca:\n"
    "    pushl %ecx\n"
    "    leal 8(%esp), %ecx\n"       /* the caller's stack pointer before its call */
    "1:  cmpl $0x1000, %eax\n"
    "    jb 2f\n"
    "    subl $0x1000, %ecx\n"
    "    testl %eax, (%ecx)\n"       /* any access takes the guard page */
    "    subl $0x1000, %eax\n"
    "    jmp 1b\n"
    "2:  subl %eax, %ecx\n"
    "    testl %eax, (%ecx)\n"
    "    movl %esp, %eax\n"          /* the saved ECX, then the return address */
    "    movl %ecx, %esp\n"          /* the frame allocated: both now lie above it */
    "    movl (%eax), %ecx\n"
    "    jmp *4(%eax)\n"
#endif
);

/* --- the load configuration ------------------------------------------------------
 * Defined by lld: each table's address, and each count and the guard flags as
 * absolute symbols whose address is the value. */
extern const char __guard_fids_table[], __guard_fids_count[], __guard_flags[];
extern const char __guard_iat_table[], __guard_iat_count[], __guard_longjmp_table[], __guard_longjmp_count[];
#if !defined(_WIN64)
extern const char __safe_se_handler_table[], __safe_se_handler_count[];
#endif

/* IMAGE_LOAD_CONFIG_DIRECTORY up to the CFG tables lld fills in, in each
 * width's layout (the headers the build uses predate the CFG fields). Windows
 * reads as far as the Size field says. */
struct rov_load_config {
    uint32_t Size;
    uint32_t TimeDateStamp;
    uint16_t MajorVersion, MinorVersion;
    uint32_t GlobalFlagsClear, GlobalFlagsSet, CriticalSectionDefaultTimeout;
    uintptr_t DeCommitFreeBlockThreshold, DeCommitTotalFreeThreshold, LockPrefixTable, MaximumAllocationSize,
        VirtualMemoryThreshold;
#if defined(_WIN64)
    uint64_t ProcessAffinityMask;
    uint32_t ProcessHeapFlags;
#else
    uint32_t ProcessHeapFlags, ProcessAffinityMask;
#endif
    uint16_t CSDVersion, DependentLoadFlags;
    uintptr_t EditList, SecurityCookie, SEHandlerTable, SEHandlerCount;
    uintptr_t GuardCFCheckFunctionPointer, GuardCFDispatchFunctionPointer, GuardCFFunctionTable,
        GuardCFFunctionCount;
#if defined(_WIN64)
    /* GuardFlags (32 bits) and CodeIntegrity's Flags and Catalog (0) in one
     * field: C writes the absolute __guard_flags only as a full address. */
    uint64_t GuardFlags;
#else
    uint32_t GuardFlags;
    uint16_t CodeIntegrityFlags, CodeIntegrityCatalog;
#endif
    uint32_t CodeIntegrityCatalogOffset, CodeIntegrityReserved;
    uintptr_t GuardAddressTakenIatEntryTable, GuardAddressTakenIatEntryCount, GuardLongJumpTargetTable,
        GuardLongJumpTargetCount;
};

/* The name the linker looks for. On x86 the data directory entry that points
 * here says 64 bytes, whatever Size says: Windows XP and earlier accept the
 * SafeSEH table only then (the build sets it after the link). */
const struct rov_load_config _load_config_used = {
    .Size = sizeof(struct rov_load_config),
    .SecurityCookie = (uintptr_t)&__stack_chk_guard,
#if !defined(_WIN64)
    .SEHandlerTable = (uintptr_t)__safe_se_handler_table,
    .SEHandlerCount = (uintptr_t)__safe_se_handler_count,
#endif
    .GuardCFCheckFunctionPointer = (uintptr_t)&__guard_check_icall_fptr,
#if defined(_WIN64)
    .GuardCFDispatchFunctionPointer = (uintptr_t)&__guard_dispatch_icall_fptr,
#endif
    .GuardCFFunctionTable = (uintptr_t)__guard_fids_table,
    .GuardCFFunctionCount = (uintptr_t)__guard_fids_count,
    .GuardFlags = (uintptr_t)__guard_flags,
    .GuardAddressTakenIatEntryTable = (uintptr_t)__guard_iat_table,
    .GuardAddressTakenIatEntryCount = (uintptr_t)__guard_iat_count,
    .GuardLongJumpTargetTable = (uintptr_t)__guard_longjmp_table,
    .GuardLongJumpTargetCount = (uintptr_t)__guard_longjmp_count,
};
