/* The 32-bit DLL's runtime code written in assembly: the default Control Flow
 * Guard checker (load_config.c points the loader at it) and the stack probe.
 *
 * The object declares that it has no exception handlers (@feat.00), as the
 * compiler's do: lld builds the SafeSEH table only from objects that say. */
    .def @feat.00; .scl 3; .type 0; .endef
    .globl @feat.00
.set @feat.00, 1

    .text
/* The checker accepts every target until a loader that knows CFG puts its own
 * in its place. It starts on 16 bytes, as an entry of the CFG function table
 * must to be marked valid at its first byte alone. The target is in ECX;
 * every register is kept. */
    .p2align 4
    .globl _rov_guard_check_icall_nop
_rov_guard_check_icall_nop:
    ret

/* The stack probe. Windows grows a thread's stack one guard
 * page at a time, so a frame larger than a page must touch each page below
 * the stack pointer in order before it uses one. The compiler calls this with
 * the frame's size in EAX (_alloca, as clang calls it for MinGW): the frame is
 * allocated too, ESP lowered by EAX; every register but EAX kept. */
    .globl __alloca
    .def __alloca; .scl 2; .type 32; .endef
__alloca:
    pushl %ecx
    leal 8(%esp), %ecx          /* the caller's stack pointer before its call */
1:  cmpl $0x1000, %eax
    jb 2f
    subl $0x1000, %ecx
    testl %eax, (%ecx)          /* any access takes the guard page */
    subl $0x1000, %eax
    jmp 1b
2:  subl %eax, %ecx
    testl %eax, (%ecx)
    movl %esp, %eax             /* the saved ECX, then the return address */
    movl %ecx, %esp             /* the frame allocated: both now lie above it */
    movl (%eax), %ecx
    jmp *4(%eax)
