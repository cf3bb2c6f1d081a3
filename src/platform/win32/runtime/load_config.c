/* The load configuration that shows the image's exploit mitigations to the
 * loader, and the pointers to the Control Flow Guard checkers it names.
 *
 * Linked into the Windows DLL only (cmake/Windows.cmake), compiled by clang
 * with -mguard=cf. Windows reads the load configuration, not the code: the
 * SafeSEH table (x86), the cookie's address (stack_cookie.c) and the CFG
 * function table are all found through _load_config_used. lld fills in the
 * tables and their counts (the symbols below) from what the objects declare:
 * .safeseh for the exception guard's handler, and the address-taken functions
 * -mguard=cf records in .gfids$y, where the guard enters its handler too. */
#include <stddef.h>
#include <stdint.h>

#include "platform/win32/runtime/stack_cookie.h"

/* --- Control Flow Guard ------------------------------------------------------
 * Compiled code calls through these two pointers before (x86) or instead of
 * (x86-64) each indirect call. Here they accept every target: a loader that
 * knows CFG (Windows 8.1 Update on) points them at its own checker, which
 * refuses a target that is not in the image's CFG function table. Older
 * Windows leave them so. Both live in read-only data, as the loader expects.
 * Taking their addresses makes both entries of the CFG function table, so
 * each starts on 16 bytes: Windows' CFG bitmap can mark a function valid at
 * its first byte alone only there, and marks the whole 16-byte block of one
 * that does not. The checkers are the width's assembly (runtime_i686.S,
 * runtime_x86_64.S). */
void rov_guard_check_icall_nop(void);
#if defined(_WIN64)
void rov_guard_dispatch_icall_nop(void);
#endif

void (*const __guard_check_icall_fptr)(void) = &rov_guard_check_icall_nop;
#if defined(_WIN64)
void (*const __guard_dispatch_icall_fptr)(void) = &rov_guard_dispatch_icall_nop;
#endif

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
    uintptr_t GuardCFCheckFunctionPointer, GuardCFDispatchFunctionPointer, GuardCFFunctionTable, GuardCFFunctionCount;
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
