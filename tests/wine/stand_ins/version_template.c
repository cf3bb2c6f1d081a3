/* A program with nothing in it and no version resource: the DirectX scenarios
   copy it into the system directory under the ladder's file names and stamp
   each copy with the file version the scenario asks for. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
