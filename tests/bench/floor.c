/* The floor a script host pays: a library with one export that imports
   msi.dll, as Rovendal.dll does, and returns at once. */
#include <windows.h>
#include <msi.h>

volatile int never;  /* keeps the msi.dll import without calling it */

int __stdcall Floor(void) {
    if (never) MsiCloseHandle(0);
    return 0;
}
