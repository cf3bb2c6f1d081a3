// The structured-exception guard, built without __try/__except (which MinGW's
// g++ lacks) from the operating system's own exception dispatch.
//
// i686: rov_guard_call registers an exception record on the thread's handler
// chain (FS:[0]) around the body. The dispatcher offers each exception to the
// chain from the innermost record outwards, so handlers registered inside the
// body keep their own exceptions. When one reaches our record, the handler
// unwinds the records above ours (RtlUnwind runs their unwind handlers), then
// moves the stack back to our record and resumes at the recovery point, which
// unlinks the record and returns 0. The dispatcher's frames below are
// abandoned, as a compiled __except block abandons them, so an exception marked
// non-continuable is recovered from too.
//
// x86-64: there is no chain; handlers hang off the unwind tables. rov_guard_call
// declares rov_guard_handler as its language-specific handler (.seh_handler), so
// the dispatcher calls it when an exception unwinds past the body without being
// handled deeper. The handler unwinds to our frame with RtlUnwind, which restores
// our frame's registers and continues at the recovery point with result 0.
#include <windows.h>

#include "platform/exception_guard.h"

extern "C" {
int32_t rov_guard_call(plat::GuardedBody body, void* context);
void rov_guard_recover();
}

#if defined(__i386__)

namespace {

// The record rov_guard_call builds on its stack: the two words the system reads,
// then the frame pointer to resume with.
struct GuardRecord {
    GuardRecord* previous;
    void* handler;
    DWORD frame_pointer;
};

}  // namespace

extern "C" {
EXCEPTION_DISPOSITION __cdecl rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                void* dispatcher);
[[noreturn]] void __cdecl rov_guard_resume(GuardRecord* record);
}

// int32_t rov_guard_call(GuardedBody body, void* context), cdecl.
asm(R"(
    .text
    .globl _rov_guard_call
    .def _rov_guard_call; .scl 2; .type 32; .endef
_rov_guard_call:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp                  # GuardRecord.frame_pointer
    pushl $_rov_guard_handler   # GuardRecord.handler
    pushl %fs:0                 # GuardRecord.previous
    movl %esp, %fs:0
    pushl 12(%ebp)              # context
    call *8(%ebp)               # body(context): result in eax
    addl $4, %esp
_rov_guard_leave:
    movl (%esp), %ecx           # unlink the record
    movl %ecx, %fs:0
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .globl _rov_guard_recover
_rov_guard_recover:
    xorl %eax, %eax
    jmp _rov_guard_leave

    # rov_guard_resume(GuardRecord* record): the stack back to the record, the
    # frame pointer saved in it, then the recovery point. Never returns.
    .globl _rov_guard_resume
    .def _rov_guard_resume; .scl 2; .type 32; .endef
_rov_guard_resume:
    movl 4(%esp), %eax
    movl %eax, %esp
    movl 8(%esp), %ebp
    jmp _rov_guard_recover
)");

extern "C" EXCEPTION_DISPOSITION __cdecl rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*,
                                                           void*) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    RtlUnwind(frame, nullptr, record, nullptr);
    rov_guard_resume(static_cast<GuardRecord*>(frame));
}

#elif defined(__x86_64__)

extern "C" EXCEPTION_DISPOSITION rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                   void* dispatcher);

// int32_t rov_guard_call(GuardedBody body, void* context), Microsoft x64 ABI.
asm(R"(
    .text
    .globl rov_guard_call
    .def rov_guard_call; .scl 2; .type 32; .endef
    .seh_proc rov_guard_call
rov_guard_call:
    subq $40, %rsp              # home space for the body, stack kept 16-aligned
    .seh_stackalloc 40
    .seh_endprologue
    .seh_handler rov_guard_handler, @except
    movq %rcx, %rax
    movq %rdx, %rcx             # context
    call *%rax                  # body(context): result in eax
    nop
rov_guard_leave:
    addq $40, %rsp
    ret
    .globl rov_guard_recover
rov_guard_recover:
    xorl %eax, %eax
    jmp rov_guard_leave
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if ((record->ExceptionFlags & EXCEPTION_UNWIND) != 0) return ExceptionContinueSearch;
    // Unwinds every frame inside the body, then continues in our frame at the
    // recovery point with result 0. Does not return here.
    RtlUnwind(frame, reinterpret_cast<void*>(&rov_guard_recover), record, nullptr);
    return ExceptionContinueSearch;
}

#else
#error "the structured-exception guard is written for i686 and x86-64"
#endif

namespace plat {

int32_t RunGuarded(GuardedBody body, void* context) {
    return rov_guard_call(body, context);
}

}  // namespace plat
