/* A stand-in planted as msi.dll, version.dll and wininet.dll in a folder a
 * user can write to (planted_host.cpp). It exports every function the library
 * takes from the three, each answering as the real one does when it fails, so
 * a library that binds it keeps working; and it leaves NAME.loaded beside
 * itself (NAME as the loader spelled it) when a process loads it. */
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char mark[MAX_PATH + 8];
        DWORD n = GetModuleFileNameA(self, mark, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcatA(mark, ".loaded");
            HANDLE f = CreateFileA(mark, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
            if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
        }
    }
    return TRUE;
}

#define STAND_IN __declspec(dllexport)

/* msi.dll */
STAND_IN UINT WINAPI MsiGetPropertyA(ULONG session, LPCSTR name, LPSTR value, DWORD* count) {
    (void)session, (void)name, (void)value, (void)count;
    return ERROR_INVALID_HANDLE;
}
STAND_IN UINT WINAPI MsiSetPropertyA(ULONG session, LPCSTR name, LPCSTR value) {
    (void)session, (void)name, (void)value;
    return ERROR_INVALID_HANDLE;
}
STAND_IN INT WINAPI MsiQueryProductStateA(LPCSTR product) {
    (void)product;
    return -1; /* unknown */
}
STAND_IN INT WINAPI MsiQueryFeatureStateA(LPCSTR product, LPCSTR feature) {
    (void)product, (void)feature;
    return -1;
}
STAND_IN UINT WINAPI MsiGetFileVersionA(LPCSTR path, LPSTR version, DWORD* version_count, LPSTR language,
                                        DWORD* language_count) {
    (void)path, (void)version, (void)version_count, (void)language, (void)language_count;
    return ERROR_FILE_NOT_FOUND;
}

/* version.dll */
STAND_IN DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle) {
    (void)path;
    if (handle) *handle = 0;
    return 0;
}
STAND_IN BOOL WINAPI GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, void* block) {
    (void)path, (void)handle, (void)size, (void)block;
    return FALSE;
}
STAND_IN BOOL WINAPI VerQueryValueA(const void* block, LPCSTR sub_block, void** value, UINT* length) {
    (void)block, (void)sub_block, (void)value, (void)length;
    return FALSE;
}

/* wininet.dll */
STAND_IN BOOL WINAPI InternetGetConnectedState(DWORD* flags, DWORD reserved) {
    (void)reserved;
    if (flags) *flags = 0;
    return FALSE;
}
STAND_IN BOOL WINAPI InternetCheckConnectionA(LPCSTR url, DWORD flags, DWORD reserved) {
    (void)url, (void)flags, (void)reserved;
    return FALSE;
}
STAND_IN void* WINAPI InternetOpenA(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
    (void)agent, (void)access, (void)proxy, (void)bypass, (void)flags;
    return NULL;
}
STAND_IN BOOL WINAPI InternetCloseHandle(void* handle) {
    (void)handle;
    return FALSE;
}
