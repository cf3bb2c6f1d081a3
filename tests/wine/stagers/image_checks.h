// What Windows enforces of the library's image and Wine does not: the SafeSEH
// table (x86), Control Flow Guard and the stack cookie. Wine's dispatcher calls
// any handler on the FS:[0] chain, nothing checks an indirect call's target,
// and no loader seeds the cookie. These make a test host do what Windows does,
// read from the image as it lies in memory (its load configuration):
//
//  - EnforceSafeSeh (x86): a vectored handler, called before the frame
//    handlers as Windows' dispatcher checks them, walks the FS:[0] chain; a
//    handler inside the image that its SafeSEH table does not list (or any,
//    when the image has no table or says NO_SEH) ends the process with a FAIL
//    line, as Windows would refuse it and the exception would end the process.
//  - EnforceControlFlowGuard: points the image's __guard_check_icall_fptr (and
//    on x86-64 __guard_dispatch_icall_fptr, which compiled code calls there)
//    at a checker; an indirect call to an address inside the image that is not
//    in its CFG function table ends the process with a FAIL line, as on
//    Windows 8.1 Update and later. Targets outside the image (system functions
//    bound at run time) are the other images' business and pass.
//  - StackCookie: the cookie's value, through the load configuration.
//  - EndFastFailAsWindows: Windows 8 and later end a process at a fast fail
//    (int 0x29) in the kernel, no handler called. 64-bit Wine does the same;
//    under 32-bit Wine through qemu-i386 the instruction arrives as an
//    illegal-instruction exception that every handler sees. A vectored handler
//    called first ends the process there with STATUS_STACK_BUFFER_OVERRUN when
//    the exception lies on an int 0x29 in the image whose reason (ECX/RCX) is
//    a stack cookie's (2), and with a FAIL line for any other reason.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace wtest {

// False, with the reason, when the image has no load configuration with a
// SafeSEH table (x86) or no CFG check pointer; the checks are then not armed.
bool EnforceSafeSeh(HMODULE image, std::string* why);
bool EnforceControlFlowGuard(HMODULE image, std::string* why);

// False, with the reason, when no vectored handler can be added.
bool EndFastFailAsWindows(HMODULE image, std::string* why);

// How many handlers in the image the SafeSEH check has met on the chain, and
// how many indirect calls the CFG checker has seen (inside the image or not):
// a run that met none proves nothing.
unsigned long SafeSehHandlersChecked();
unsigned long ControlFlowChecks();

// Where the image keeps the pointers its indirect calls go through (x86: the
// check pointer, the target in ECX; x86-64: the dispatch pointer, the target in
// RAX, and the check pointer, the target in RCX), or nullptr: a test calls
// through them as the image's code does.
void* const* ControlFlowCheckSlot(HMODULE image);
#if defined(_WIN64)
void* const* ControlFlowDispatchSlot(HMODULE image);
#endif

// The image's stack cookie, or 0 (nullptr) when the load configuration
// registers none.
uintptr_t* StackCookieSlot(HMODULE image);
uintptr_t StackCookie(HMODULE image);
// The value an image's cookie holds before anyone seeds it.
#if defined(_WIN64)
constexpr uintptr_t kDefaultStackCookie = 0x00002B992DDFA232ull;
#else
constexpr uintptr_t kDefaultStackCookie = 0xBB40E64Eu;
#endif

}  // namespace wtest
