// The library entry, and the DLL's entry point itself: no C runtime start-up
// code runs before or after it. The one thing done at load is seeding the
// stack cookie, before any entry's protected frame can use it; nothing else to
// set up or tear down, because every entry opens what it needs and releases it
// before it returns.
#include <windows.h>

#include "platform/win32/runtime/stack_cookie.h"

// No cookie check of its own: the cookie changes under it.
extern "C" __attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) rov_seed_stack_cookie();
    return TRUE;
}
