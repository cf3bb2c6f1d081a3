/* The floor a caller pays for loading a library: one export and an import of
   each of the five system libraries Rovendal.dll may import (kernel32,
   advapi32, user32, gdi32, shell32), and nothing else. It links no C runtime,
   whose start-up code would otherwise be counted in the floor: its entry point
   only says yes.

   Built again with FLOOR_LOADS naming one of the optional libraries (msi.dll,
   version.dll, wininet.dll): its export then loads that library from the
   system folder by its full path and frees it, as an entry that needs it does,
   so an entry is compared with a floor that pays for the same library.

   Built again from floor_imports.py's source, which defines FLOOR_IMPORTS as
   every function the 64-bit Rovendal.dll imports: floor-imports.dll then
   binds all of them, so against the floor it is what binding the library's
   imports costs. */
#include <windows.h>
#include <shellapi.h>

volatile int never; /* keeps the imports without calling them */
#ifdef FLOOR_IMPORTS
/* Each read from its import-table slot (x86-64's __imp_ name) relative to
   the code: no header has to declare it, and no pointer to relocate gives
   this floor a section the others have none of. */
#define FLOOR_IMPORT(name) __asm__ volatile("movq __imp_" #name "(%%rip), %%rax" ::: "rax");
#endif

int __stdcall Floor(void) {
    if (never) {
#ifdef FLOOR_IMPORTS
        FLOOR_IMPORTS
#else
        RegCloseKey(0);
        CharUpperA(0);
        GetStockObject(0);
        ShellExecuteA(0, 0, 0, 0, 0, 0);
#endif
    }
#ifdef FLOOR_LOADS
    {
        static const char name[] = "\\" FLOOR_LOADS;
        char path[MAX_PATH + sizeof name];
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            for (UINT i = 0; i < sizeof name; ++i) path[n + i] = name[i];
            HMODULE library = LoadLibraryExA(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
            if (library != NULL) FreeLibrary(library);
        }
    }
#elif !defined FLOOR_IMPORTS
    if (never) GetLastError();
#endif
    return 0;
}

BOOL WINAPI FloorEntry(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reason;
    (void)reserved;
    return TRUE;
}
