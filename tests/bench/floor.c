/* The floor a caller pays for loading a library: one export and an import of
   msi.dll, as Rovendal.dll has, and nothing else. It links no C runtime, whose
   start-up code would otherwise be counted in the floor: its entry point only
   says yes. */
#include <windows.h>
#include <msi.h>

volatile int never;  /* keeps the msi.dll import without calling it */

int __stdcall Floor(void) {
    if (never) MsiCloseHandle(0);
    return 0;
}

BOOL WINAPI FloorEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
