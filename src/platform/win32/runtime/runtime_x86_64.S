/* The 64-bit DLL's runtime code written in assembly: the default Control Flow
 * Guard checker and dispatcher (load_config.c points the loader at them) and
 * the stack probe. */
    .text
/* Both accept every target until a loader that knows CFG puts its own in
 * their place. Each starts on 16 bytes, as an entry of the CFG function table
 * must to be marked valid at its first byte alone. */
    .p2align 4
    .globl rov_guard_check_icall_nop
rov_guard_check_icall_nop:
    ret
/* The target is in RAX; the call's arguments stay where they are. */
    .p2align 4
    .globl rov_guard_dispatch_icall_nop
rov_guard_dispatch_icall_nop:
    jmp *%rax

/* The stack probe. Windows grows a thread's stack one guard
 * page at a time, so a frame larger than a page must touch each page below
 * the stack pointer in order before it uses one. The compiler calls this with
 * the frame's size in RAX (___chkstk_ms): every register kept, the stack
 * pointer left to the caller. Its unwind information lets an exception raised
 * inside it find the handlers above. */
    .globl ___chkstk_ms
    .def ___chkstk_ms; .scl 2; .type 32; .endef
    .seh_proc ___chkstk_ms
___chkstk_ms:
    pushq %rcx
    .seh_pushreg %rcx
    pushq %rax
    .seh_pushreg %rax
    .seh_endprologue
    leaq 24(%rsp), %rcx         /* the caller's stack pointer before its call */
1:  cmpq $0x1000, %rax
    jb 2f
    subq $0x1000, %rcx
    testq %rax, (%rcx)          /* any access takes the guard page */
    subq $0x1000, %rax
    jmp 1b
2:  subq %rax, %rcx
    testq %rax, (%rcx)
    popq %rax
    popq %rcx
    ret
    .seh_endproc
