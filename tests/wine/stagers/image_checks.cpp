// The Windows-like checks of image_checks.h.
#include "image_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Offsets in IMAGE_LOAD_CONFIG_DIRECTORY32/64 (the headers the tests build
// with stop before the CFG fields).
#if defined(_WIN64)
constexpr size_t kSecurityCookie = 0x58, kCheckPointer = 0x70, kDispatchPointer = 0x78, kFunctionTable = 0x80,
                 kFunctionCount = 0x88, kGuardFlags = 0x90;
#else
constexpr size_t kSecurityCookie = 0x3C, kSafeSehTable = 0x40, kSafeSehCount = 0x44, kCheckPointer = 0x48,
                 kFunctionTable = 0x50, kFunctionCount = 0x54, kGuardFlags = 0x58;
#endif

struct Image {
    uintptr_t base = 0, end = 0;
    const unsigned char* config = nullptr;  // the load configuration
    uint32_t config_size = 0;               // as far as its Size says
    WORD dll_characteristics = 0;
};

bool ReadImage(HMODULE module, Image* image) {
    auto base = reinterpret_cast<const unsigned char*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    image->base = reinterpret_cast<uintptr_t>(base);
    image->end = image->base + nt->OptionalHeader.SizeOfImage;
    image->dll_characteristics = nt->OptionalHeader.DllCharacteristics;
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
    if (dir.VirtualAddress == 0) return false;
    image->config = base + dir.VirtualAddress;
    std::memcpy(&image->config_size, image->config, sizeof image->config_size);
    return true;
}

uintptr_t Field(const Image& image, size_t offset) {
    if (offset + sizeof(uintptr_t) > image.config_size) return 0;
    uintptr_t value;
    std::memcpy(&value, image.config + offset, sizeof value);
    return value;
}

bool Inside(const Image& image, uintptr_t address) { return address >= image.base && address < image.end; }

[[noreturn]] void Refuse(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(1000);
}

// --- SafeSEH (x86) -------------------------------------------------------------------

#if defined(__i386__)
Image g_seh_image;
std::vector<uint32_t> g_seh_handlers;  // RVAs, sorted
bool g_seh_no_seh = false;
volatile LONG g_seh_checked = 0;

struct ChainRecord {
    ChainRecord* next;
    uintptr_t handler;
};

LONG CALLBACK CheckChainAsWindows(EXCEPTION_POINTERS*) {
    auto record = reinterpret_cast<ChainRecord*>(__readfsdword(0));
    for (int n = 0; n < 1000 && record != nullptr && reinterpret_cast<uintptr_t>(record) != 0xFFFFFFFF;
         ++n, record = record->next) {
        if (!Inside(g_seh_image, record->handler)) continue;
        InterlockedIncrement(&g_seh_checked);
        uint32_t rva = static_cast<uint32_t>(record->handler - g_seh_image.base);
        if (!g_seh_no_seh && std::binary_search(g_seh_handlers.begin(), g_seh_handlers.end(), rva)) continue;
        char line[200];
        std::snprintf(line, sizeof line,
                      "FAIL SafeSEH: the handler at RVA 0x%lx on the FS:[0] chain is %s: Windows would not "
                      "call it, and the exception would end the process",
                      static_cast<unsigned long>(rva),
                      g_seh_no_seh ? "in an image marked NO_SEH" : "not in the image's SafeSEH table");
        Refuse(line);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

// --- Control Flow Guard ---------------------------------------------------------------

Image g_cfg_image;
std::vector<uint32_t> g_cfg_functions;  // RVAs, sorted
volatile LONG g_cfg_checks = 0;

// --- the fast fail ---------------------------------------------------------------------

Image g_fast_fail_image;

LONG CALLBACK EndFastFail(EXCEPTION_POINTERS* e) {
    auto at = reinterpret_cast<uintptr_t>(e->ExceptionRecord->ExceptionAddress);
    // The exception's address is the instruction's or the next one's.
    for (uintptr_t insn : {at, at - 2}) {
        if (!Inside(g_fast_fail_image, insn) || insn + 2 > g_fast_fail_image.end) continue;
        auto code = reinterpret_cast<const unsigned char*>(insn);
        if (code[0] != 0xCD || code[1] != 0x29) continue;
#if defined(_WIN64)
        uintptr_t reason = e->ContextRecord->Rcx;
#else
        uintptr_t reason = e->ContextRecord->Ecx;
#endif
        if (reason == 2) TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
        char line[160];
        std::snprintf(line, sizeof line, "FAIL fast fail at RVA 0x%lx with reason %lu, not a stack cookie's (2)",
                      static_cast<unsigned long>(insn - g_fast_fail_image.base), static_cast<unsigned long>(reason));
        Refuse(line);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

// Called by the thunks below with an indirect call's target.
extern "C" void wtest_cfg_check(uintptr_t target) {
    InterlockedIncrement(&g_cfg_checks);
    if (!Inside(g_cfg_image, target)) return;
    uint32_t rva = static_cast<uint32_t>(target - g_cfg_image.base);
    if (std::binary_search(g_cfg_functions.begin(), g_cfg_functions.end(), rva)) return;
    char line[200];
    std::snprintf(line, sizeof line,
                  "FAIL Control Flow Guard: the library calls RVA 0x%lx indirectly, which is not in its CFG "
                  "function table: Windows 8.1 and later end the process here",
                  static_cast<unsigned long>(rva));
    Refuse(line);
}

extern "C" void wtest_cfg_check_thunk();
#if defined(__i386__)
// x86: the target in ECX; the compiled caller expects ECX and EDX kept, and
// this keeps every register.
asm(R"(
    .text
    .globl _wtest_cfg_check_thunk
_wtest_cfg_check_thunk:
    pushl %eax
    pushl %ecx
    pushl %edx
    pushl %ecx
    call _wtest_cfg_check
    addl $4, %esp
    popl %edx
    popl %ecx
    popl %eax
    ret
)");
#else
extern "C" void wtest_cfg_dispatch_thunk();
// x86-64: the check pointer is called with the target in RCX and returns;
// the dispatch pointer (what compiled code calls) with the target in RAX and
// the call's own arguments in RCX, RDX, R8, R9 and XMM0-3, which must reach
// the target untouched. wtest_cfg_check_rax checks RAX and keeps every
// register, whatever the stack's alignment on the way in.
asm(R"(
    .text
wtest_cfg_check_rax:
    pushq %rbx
    movq %rsp, %rbx
    andq $-16, %rsp
    subq $160, %rsp
    movq %rax, 96(%rsp)
    movq %rcx, 104(%rsp)
    movq %rdx, 112(%rsp)
    movq %r8, 120(%rsp)
    movq %r9, 128(%rsp)
    movq %r10, 136(%rsp)
    movq %r11, 144(%rsp)
    movdqu %xmm0, 32(%rsp)
    movdqu %xmm1, 48(%rsp)
    movdqu %xmm2, 64(%rsp)
    movdqu %xmm3, 80(%rsp)
    movq %rax, %rcx
    call wtest_cfg_check
    movdqu 32(%rsp), %xmm0
    movdqu 48(%rsp), %xmm1
    movdqu 64(%rsp), %xmm2
    movdqu 80(%rsp), %xmm3
    movq 96(%rsp), %rax
    movq 104(%rsp), %rcx
    movq 112(%rsp), %rdx
    movq 120(%rsp), %r8
    movq 128(%rsp), %r9
    movq 136(%rsp), %r10
    movq 144(%rsp), %r11
    movq %rbx, %rsp
    popq %rbx
    ret

    .globl wtest_cfg_check_thunk
wtest_cfg_check_thunk:
    pushq %rax
    movq %rcx, %rax
    call wtest_cfg_check_rax
    popq %rax
    ret

    .globl wtest_cfg_dispatch_thunk
wtest_cfg_dispatch_thunk:
    call wtest_cfg_check_rax
    jmp *%rax
)");
#endif

namespace wtest {

namespace {

// Writes a pointer in the image's read-only data, as the loader does.
bool PointSlot(uintptr_t slot, const void* value) {
    DWORD old;
    if (!VirtualProtect(reinterpret_cast<void*>(slot), sizeof(void*), PAGE_READWRITE, &old)) return false;
    std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof value);
    VirtualProtect(reinterpret_cast<void*>(slot), sizeof(void*), old, &old);
    return true;
}

}  // namespace

bool EnforceSafeSeh(HMODULE module, std::string* why) {
#if defined(__i386__)
    Image image;
    if (!ReadImage(module, &image)) return *why = "the image has no load configuration", false;
    uintptr_t table = Field(image, kSafeSehTable);
    uintptr_t count = Field(image, kSafeSehCount);
    if (table == 0) return *why = "the image's load configuration has no SafeSEH table", false;
    g_seh_image = image;
    g_seh_no_seh = (image.dll_characteristics & IMAGE_DLLCHARACTERISTICS_NO_SEH) != 0;
    g_seh_handlers.assign(reinterpret_cast<const uint32_t*>(table), reinterpret_cast<const uint32_t*>(table) + count);
    std::sort(g_seh_handlers.begin(), g_seh_handlers.end());
    return AddVectoredExceptionHandler(1, &CheckChainAsWindows) != nullptr || (*why = "no vectored handler", false);
#else
    (void)module;
    *why = "x86-64 has no handler chain";
    return false;
#endif
}

bool EnforceControlFlowGuard(HMODULE module, std::string* why) {
    Image image;
    if (!ReadImage(module, &image)) return *why = "the image has no load configuration", false;
    uintptr_t check = Field(image, kCheckPointer);
    uintptr_t table = Field(image, kFunctionTable);
    uintptr_t count = Field(image, kFunctionCount);
    uint32_t flags = 0;
    if (kGuardFlags + sizeof flags <= image.config_size) std::memcpy(&flags, image.config + kGuardFlags, sizeof flags);
    if (check == 0 || table == 0) return *why = "the image has no CFG check pointer or function table", false;
    size_t stride = 4 + (flags >> 28);  // bytes of metadata after each RVA
    g_cfg_image = image;
    g_cfg_functions.clear();
    for (uintptr_t i = 0; i < count; ++i) {
        uint32_t rva;
        std::memcpy(&rva, reinterpret_cast<const unsigned char*>(table) + i * stride, sizeof rva);
        g_cfg_functions.push_back(rva);
    }
    std::sort(g_cfg_functions.begin(), g_cfg_functions.end());
    if (!PointSlot(check, reinterpret_cast<const void*>(&wtest_cfg_check_thunk)))
        return *why = "the check pointer cannot be written", false;
#if defined(_WIN64)
    uintptr_t dispatch = Field(image, kDispatchPointer);
    if (dispatch == 0 || !PointSlot(dispatch, reinterpret_cast<const void*>(&wtest_cfg_dispatch_thunk)))
        return *why = "the image has no CFG dispatch pointer, or it cannot be written", false;
#endif
    return true;
}

bool EndFastFailAsWindows(HMODULE module, std::string* why) {
    Image image;
    ReadImage(module, &image);  // only its bounds are needed
    g_fast_fail_image = image;
    return AddVectoredExceptionHandler(1, &EndFastFail) != nullptr || (*why = "no vectored handler", false);
}

unsigned long SafeSehHandlersChecked() {
#if defined(__i386__)
    return static_cast<unsigned long>(g_seh_checked);
#else
    return 0;
#endif
}

unsigned long ControlFlowChecks() { return static_cast<unsigned long>(g_cfg_checks); }

namespace {

void* const* SlotInImage(HMODULE module, size_t offset) {
    Image image;
    if (!ReadImage(module, &image)) return nullptr;
    uintptr_t slot = Field(image, offset);
    return slot != 0 && Inside(image, slot) ? reinterpret_cast<void* const*>(slot) : nullptr;
}

}  // namespace

void* const* ControlFlowCheckSlot(HMODULE module) { return SlotInImage(module, kCheckPointer); }
#if defined(_WIN64)
void* const* ControlFlowDispatchSlot(HMODULE module) { return SlotInImage(module, kDispatchPointer); }
#endif

uintptr_t* StackCookieSlot(HMODULE module) {
    Image image;
    if (!ReadImage(module, &image)) return nullptr;
    uintptr_t cookie = Field(image, kSecurityCookie);
    return cookie != 0 && Inside(image, cookie) ? reinterpret_cast<uintptr_t*>(cookie) : nullptr;
}

uintptr_t StackCookie(HMODULE module) {
    uintptr_t* slot = StackCookieSlot(module);
    return slot != nullptr ? *slot : 0;
}

}  // namespace wtest
