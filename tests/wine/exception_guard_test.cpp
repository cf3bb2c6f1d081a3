// The structured-exception guard against the real exception dispatch of Windows
// (run under Wine, 64-bit and 32-bit): an access violation or a raised exception
// inside the guarded body gives 0 and goes no further, exceptions handled deeper
// stay there, and the thread's handler chain and stack are as before.
//
// Prints one line per case and exits with the number of failed cases.
#include <windows.h>

#include <cstdio>

#include "platform/exception_guard.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s  %s\n", ok ? "ok  " : "FAIL", what);
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

int32_t ReturnsSeven(void*) { return 7; }

int32_t WritesThroughNull(void*) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 1;
}

int32_t ReadsFromLowAddress(void*) {
    volatile const int* low = reinterpret_cast<const int*>(static_cast<uintptr_t>(0x10));
    return *low + 1;
}

int32_t RaisesNonContinuable(void*) {
    RaiseException(0xE0524F56, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 1;
}

// The fault three calls deep, with frames between that hold stack data.
__attribute__((noinline)) int32_t Deep(int depth) {
    volatile char pad[64];
    pad[0] = static_cast<char>(depth);
    if (depth == 0) return WritesThroughNull(nullptr);
    return Deep(depth - 1) + pad[0];
}
int32_t FaultsDeep(void*) { return Deep(3); }

// The fault inside a system library: ntdll copies from an unmapped address.
int32_t FaultsInSystemLibrary(void*) {
    char target[8];
    RtlMoveMemory(target, reinterpret_cast<const void*>(static_cast<uintptr_t>(0x20)), sizeof(target));
    return target[0] == 0 ? 2 : 3;
}

// An inner guard keeps its own exception: the outer body goes on and returns 5.
int32_t InnerGuardCatches(void* seen) {
    *static_cast<int32_t*>(seen) = plat::RunGuarded(&WritesThroughNull, nullptr);
    return 5;
}

// A vectored handler sees every exception first; it counts them so the test
// knows the faults really happened.
volatile LONG g_exceptions = 0;
LONG CALLBACK CountException(EXCEPTION_POINTERS*) {
    InterlockedIncrement(&g_exceptions);
    return EXCEPTION_CONTINUE_SEARCH;
}

#if defined(__i386__)
void* ChainHead() { return reinterpret_cast<void*>(__readfsdword(0)); }
#else
void* ChainHead() { return nullptr; }
#endif

}  // namespace

int main() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    void* chain_before = ChainHead();

    Check(plat::RunGuarded(&ReturnsSeven, nullptr) == 7, "a body that returns gives its result");
    Check(plat::RunGuarded(&WritesThroughNull, nullptr) == 0, "an access violation (write) gives 0");
    Check(plat::RunGuarded(&ReadsFromLowAddress, nullptr) == 0, "an access violation (read) gives 0");
    Check(plat::RunGuarded(&RaisesNonContinuable, nullptr) == 0, "a raised non-continuable exception gives 0");
    Check(plat::RunGuarded(&FaultsDeep, nullptr) == 0, "a fault three frames deep gives 0");
    Check(plat::RunGuarded(&FaultsInSystemLibrary, nullptr) == 0, "a fault inside a system library gives 0");

    int32_t inner = -1;
    Check(plat::RunGuarded(&InnerGuardCatches, &inner) == 5 && inner == 0,
          "an exception handled deeper stays there; the outer body completes");

    const LONG kRounds = 200;  // a 32-bit run goes through qemu: keep it short
    PVOID counter = AddVectoredExceptionHandler(1, &CountException);
    bool all_zero = true;
    for (int i = 0; i < kRounds; ++i) {
        if (plat::RunGuarded(&WritesThroughNull, nullptr) != 0) all_zero = false;
        if (plat::RunGuarded(&ReturnsSeven, nullptr) != 7) all_zero = false;
    }
    RemoveVectoredExceptionHandler(counter);
    Check(all_zero && g_exceptions == kRounds, "200 faults in a row: each raised, each gives 0, the stack holds");
    Check(ChainHead() == chain_before, "the handler chain is as it was");

    std::printf("%d failure(s)\n", g_failures);
    return g_failures;
}
