/* A stand-in planted as explorer.exe in a folder a user can write to
 * (planted_host.cpp): started, it leaves explorer.exe.ran beside itself and
 * opens nothing. */
#include <windows.h>

int main(void) {
    char mark[MAX_PATH + 8];
    DWORD n = GetModuleFileNameA(NULL, mark, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 1;
    lstrcatA(mark, ".ran");
    HANDLE f = CreateFileA(mark, GENERIC_WRITE, FILE_SHARE_READ, NULL, OPEN_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(f);
    return 0;
}
