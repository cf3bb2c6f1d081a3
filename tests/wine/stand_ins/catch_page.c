/* Stands in for the browser in the Wine tests: registered as the handler of
 * http and https addresses, it appends the address it is given, one line, to
 * the log named first, and opens nothing.
 *
 *   catch_page.exe LOG ADDRESS
 */
#include <windows.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    HANDLE log = CreateFileA(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (log == INVALID_HANDLE_VALUE) return 1;
    /* One write per line, so a reader never sees half an address. */
    size_t n = strlen(argv[2]);
    char* line = (char*)HeapAlloc(GetProcessHeap(), 0, n + 1);
    DWORD written = 0;
    BOOL ok = line != NULL;
    if (ok) {
        memcpy(line, argv[2], n);
        line[n] = '\n';
        ok = WriteFile(log, line, (DWORD)(n + 1), &written, NULL) && written == n + 1;
    }
    CloseHandle(log);
    return ok ? 0 : 1;
}
