// The library entry, and the DLL's entry point itself: no C runtime start-up
// code runs before or after it. Nothing to set up or tear down, because every
// entry opens what it needs and releases it before it returns.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
