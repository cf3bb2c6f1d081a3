// The structured-exception guard, built without __try/__except (which MinGW's
// g++ lacks) from the operating system's own exception dispatch.
//
// i686: rov_guard_call saves EBX, ESI, EDI and EBP on its stack and registers an
// exception record on the thread's handler chain (FS:[0]) around the body. The
// dispatcher offers each exception to the chain from the innermost record
// outwards, so handlers registered inside the body keep their own exceptions.
// When one reaches our record, the handler unwinds the records above ours
// (RtlUnwind runs their unwind handlers), then moves the stack back to our
// record and resumes at the recovery point, which unlinks the record, restores
// the four registers from the stack and returns 0. The dispatcher's frames
// below are abandoned, as a compiled __except block abandons them, so an
// exception marked non-continuable is recovered from too.
//
// RtlUnwind is called from assembly (rov_guard_unwind), not from compiled code:
// x86 Windows' RtlUnwind returns with EBX, ESI and EDI zeroed, and the compiler
// is free to keep the record's address in one of them across the call (Wine's
// keeps them, so only Windows would crash). After the call only ESP is trusted,
// which stdcall keeps: the record's address is read again from the stack, and
// everything the caller of rov_guard_call needs comes from that frame.
//
// Windows calls a handler on the FS:[0] chain only when the image it lies in
// lists it in its SafeSEH table (platform/win32/runtime/load_config.c): `.safeseh` below
// enters rov_guard_handler there, the only handler the library registers.
//
// The handler is a function handed to the system, so it is one of the image's
// Control Flow Guard targets too, in both widths. The linker takes those only
// from each object's `.gfids$y` table, which the compiler fills with the
// functions whose addresses C takes; the handler is named in assembly alone,
// so the entry below makes it one (and the linker then starts it on 16
// bytes). The recovery point is no function: only RtlUnwind (x86-64) is told
// of it, to continue there, and nothing calls it. Its address is taken as
// data's, so it is not made a valid call target.
//
// The body is called through Control Flow Guard's check, as the compiler calls
// every other pointer: __guard_check_icall_fptr (x86, the target in ECX, which
// the check keeps) or __guard_dispatch_icall_fptr (x86-64, the target in RAX).
// A body that is not one of the image's address-taken functions is refused
// there by a loader that enforces CFG.
//
// x86-64: there is no chain; handlers hang off the unwind tables. rov_guard_call
// declares rov_guard_handler as its language-specific handler (.seh_handler), so
// the dispatcher calls it when an exception unwinds past the body without being
// handled deeper. The handler unwinds to our frame with RtlUnwind, which restores
// our frame's registers and continues at the recovery point with result 0. That
// RtlUnwind never returns to the handler: it builds the whole context of our
// frame (non-volatile registers included) from the unwind tables, so what it
// leaves in a register cannot matter, and the call can stay in compiled code.
#include <windows.h>

#include "platform/exception_guard.h"

extern "C" {
int32_t rov_guard_call(plat::GuardedBody body, void* context);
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
[[noreturn]] void __cdecl rov_guard_unwind(GuardRecord* record, EXCEPTION_RECORD* exception);
}

// The handler's entries in the image's SafeSEH and CFG function tables. A test
// program linked by GNU ld (tests/wine) has neither table and would take each
// entry for a section of its own: it builds its copy of the guard without them.
#if !defined(ROVENDAL_GUARD_WITHOUT_IMAGE_TABLES)
asm(R"(
    .safeseh _rov_guard_handler
    .section .gfids$y,"dr"
    .symidx _rov_guard_handler
    .text
)");
#endif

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
    movl 8(%ebp), %ecx          # body, checked before it is called
    call *___guard_check_icall_fptr
    pushl 12(%ebp)              # context
    call *%ecx                  # body(context): result in eax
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

    # rov_guard_unwind(GuardRecord* record, EXCEPTION_RECORD* exception), cdecl:
    # RtlUnwind up to our record, then the stack back to the record, the frame
    # pointer saved in it, and the recovery point. Never returns. RtlUnwind may
    # return with EBX, ESI, EDI and EBP changed: the record's address is read
    # again from our argument on the stack (RtlUnwind and the unwind handlers
    # it calls run below it; the frames they clean up lie above the handler's).
    .globl _rov_guard_unwind
    .def _rov_guard_unwind; .scl 2; .type 32; .endef
_rov_guard_unwind:
    pushl $0                    # ReturnValue
    pushl 12(%esp)              # ExceptionRecord: the exception
    pushl $0                    # TargetIp: none, x86 RtlUnwind returns here
    pushl 16(%esp)              # TargetFrame: our record
    call *__imp__RtlUnwind@16   # stdcall: ESP as on entry again
    movl 4(%esp), %esp          # the record
    movl 8(%esp), %ebp
    jmp _rov_guard_recover
)");

extern "C" EXCEPTION_DISPOSITION __cdecl rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    rov_guard_unwind(static_cast<GuardRecord*>(frame), record);
}

#elif defined(__x86_64__)

extern "C" EXCEPTION_DISPOSITION rov_guard_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                   void* dispatcher);
// Where the handler's unwind continues: a label inside rov_guard_call, seen
// from C as data.
extern "C" const char rov_guard_recover[];

// The handler's entry in the image's CFG function table (without it in a
// test program's copy, as on x86).
#if !defined(ROVENDAL_GUARD_WITHOUT_IMAGE_TABLES)
asm(R"(
    .section .gfids$y,"dr"
    .symidx rov_guard_handler
    .text
)");
#endif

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
    movq %rcx, %rax             # body, checked on the way
    movq %rdx, %rcx             # context
    call *__guard_dispatch_icall_fptr(%rip)  # body(context): result in eax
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
    RtlUnwind(frame, const_cast<char*>(rov_guard_recover), record, nullptr);
    return ExceptionContinueSearch;
}

#else
#error "the structured-exception guard is written for i686 and x86-64"
#endif

namespace plat {

int32_t RunGuarded(GuardedBody body, void* context) { return rov_guard_call(body, context); }

}  // namespace plat
