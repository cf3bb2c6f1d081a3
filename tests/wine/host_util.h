// Shared pieces of the host programs that call the library under Wine.
//
// - Message boxes are answered, so an entry that asks the user cannot hang an
//   unattended run.  HostStart(Watch::thread) starts a watcher thread that
//   answers them (Cancel, then close) and stops the process when one entry
//   runs longer than its limit; HostStart(Watch::hook) answers them from a
//   hook on the calling thread and starts no thread (the 32-bit host: under
//   qemu a second thread makes the process slow to end), leaving the time
//   limit to the caller.
// - An unhandled-exception filter names the entry that crashed.
// - Each call is announced with HostEnter, so a hang or crash names its entry.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace host {

inline const char* volatile g_entry = "(none)";
inline volatile LONG g_serial;  // bumped at each call
inline DWORD g_limit_ms = 180000;
inline HHOOK g_hook;

// A host that answers boxes itself sets this: it is told each box's caption
// and text and gives the answer: IDOK, IDCANCEL, kPressEscape or kCloseBox.
// Unset: Cancel.
const int kPressEscape = -2;
const int kCloseBox = -1;
inline int (*g_box_answer)(const char* caption, const char* text);
inline HWND g_last_box;

inline BOOL CALLBACK TakeBoxText(HWND w, LPARAM out)
{
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (_stricmp(cls, "Static") != 0 || GetWindowTextLengthA(w) == 0)
        return TRUE;
    GetWindowTextA(w, reinterpret_cast<char*>(out), 1024);
    return FALSE;
}

inline void Answer(HWND box)
{
    if (box == g_last_box && IsWindow(box))
        return;  // answered already, not gone yet
    g_last_box = box;
    char title[128] = "";
    GetWindowTextA(box, title, sizeof title);
    char text[1024] = "";
    EnumChildWindows(box, TakeBoxText, reinterpret_cast<LPARAM>(text));
    int answer = g_box_answer ? g_box_answer(title, text) : IDCANCEL;
    std::printf("note: %s showed a message box \"%s\"; answered %s\n", g_entry, title,
                answer == IDOK ? "OK" : answer == kPressEscape ? "with Esc" : answer == kCloseBox ? "by closing it" : "Cancel");
    std::fflush(stdout);
    if (answer == IDOK) {
        PostMessageA(box, WM_COMMAND, IDOK, 0);
    } else if (answer == kPressEscape) {
        PostMessageA(box, WM_KEYDOWN, VK_ESCAPE, 0);
        PostMessageA(box, WM_KEYUP, VK_ESCAPE, 0);
    } else if (answer == kCloseBox) {
        PostMessageA(box, WM_CLOSE, 0, 0);
    } else {
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(box, WM_CLOSE, 0, 0);
    }
}

inline bool IsDialog(HWND w)
{
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0;
}

inline BOOL CALLBACK AnswerIfMine(HWND w, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId() && IsDialog(w))
        Answer(w);
    return TRUE;
}

inline DWORD WINAPI Watcher(LPVOID)
{
    LONG serial = -1;
    DWORD since = GetTickCount();
    for (;;) {
        Sleep(250);
        EnumWindows(AnswerIfMine, 0);
        if (g_serial != serial) {
            serial = g_serial;
            since = GetTickCount();
        } else if (serial > 0 && GetTickCount() - since > g_limit_ms) {
            std::printf("FAIL %s: still running after %lu s; stopped\n", g_entry,
                        static_cast<unsigned long>(g_limit_ms / 1000));
            std::fflush(stdout);
            ExitProcess(3);
        }
    }
}

// A dialog of this thread is being activated: answer it once its loop runs.
inline LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp)
{
    if (code == HCBT_ACTIVATE && IsDialog(reinterpret_cast<HWND>(wp)))
        Answer(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(g_hook, code, wp, lp);
}

inline LONG WINAPI Crash(EXCEPTION_POINTERS* e)
{
    std::printf("FAIL %s: exception 0x%08lx at %p\n", g_entry,
                static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode),
                e->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    ExitProcess(2);
}

enum class Watch { thread, hook };

inline void HostStart(Watch watch)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(Crash);
    if (watch == Watch::thread)
        CloseHandle(CreateThread(nullptr, 0, Watcher, nullptr, 0, nullptr));
    else
        g_hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
}

inline void HostEnter(const char* name)
{
    g_entry = name;
    InterlockedIncrement(&g_serial);
}

// A Unix path given on the command line, as Wine sees it (Z: is /).
inline void DosPath(const char* in, char* out, size_t size)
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

}  // namespace host
