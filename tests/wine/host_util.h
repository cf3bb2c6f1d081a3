/* Shared pieces of the host programs that call the library under Wine.
 *
 * - A watcher thread answers any message box the process shows (Cancel, or
 *   close), so an entry that asks the user cannot hang an unattended run, and
 *   ends the process when one entry runs longer than its time limit.
 * - An unhandled-exception filter names the entry that crashed.
 */
#ifndef ROVENDAL_TESTS_HOST_UTIL_H
#define ROVENDAL_TESTS_HOST_UTIL_H

#include <windows.h>
#include <stdio.h>

static const char *volatile g_current_entry = "(none)";
static volatile LONG g_entry_serial;       /* bumped at each call */
static volatile LONG g_boxes_answered;
static DWORD g_entry_limit_ms = 180000;

static inline BOOL CALLBACK host_answer_box(HWND w, LPARAM lp)
{
    DWORD pid = 0;
    char cls[64] = "";
    (void)lp;
    GetWindowThreadProcessId(w, &pid);
    if (pid != GetCurrentProcessId())
        return TRUE;
    GetClassNameA(w, cls, sizeof cls);
    if (strcmp(cls, "#32770") == 0) {
        char title[128] = "";
        GetWindowTextA(w, title, sizeof title);
        printf("note: %s showed a message box \"%s\"; answered Cancel\n", g_current_entry, title);
        fflush(stdout);
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(w, WM_CLOSE, 0, 0);
        InterlockedIncrement(&g_boxes_answered);
    }
    return TRUE;
}

static inline DWORD WINAPI host_watcher(LPVOID unused)
{
    LONG serial = -1;
    DWORD since = GetTickCount();
    (void)unused;
    for (;;) {
        Sleep(250);
        EnumWindows(host_answer_box, 0);
        if (g_entry_serial != serial) {
            serial = g_entry_serial;
            since = GetTickCount();
        } else if (serial > 0 && GetTickCount() - since > g_entry_limit_ms) {
            printf("FAIL %s: still running after %lu s; stopped\n", g_current_entry,
                   (unsigned long)(g_entry_limit_ms / 1000));
            fflush(stdout);
            ExitProcess(3);
        }
    }
    return 0;
}

static inline LONG WINAPI host_crash(EXCEPTION_POINTERS *e)
{
    printf("FAIL %s: exception 0x%08lx at %p\n", g_current_entry,
           (unsigned long)e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress);
    fflush(stdout);
    ExitProcess(2);
    return EXCEPTION_EXECUTE_HANDLER;
}

static inline void host_start(void)
{
    setvbuf(stdout, 0, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(host_crash);
    CloseHandle(CreateThread(0, 0, host_watcher, 0, 0, 0));
}

static inline void host_enter(const char *name)
{
    g_current_entry = name;
    InterlockedIncrement(&g_entry_serial);
}

/* A Unix path given on the command line, as Wine sees it (Z: is /). */
static inline void host_dos_path(const char *in, char *out, size_t size)
{
    size_t i = 0;
    if (in[0] == '/' && size > 3) {
        out[i++] = 'Z';
        out[i++] = ':';
    }
    for (; *in && i + 1 < size; ++in)
        out[i++] = *in == '/' ? '\\' : *in;
    out[i] = 0;
}

#endif
