// Shared pieces of the host programs that call the library under Wine.
//
// - Message boxes are answered, so an entry that asks the user cannot hang an
//   unattended run.  HostStart(Watch::thread) starts a watcher thread that
//   answers them (Cancel, then close) and stops the process when one entry
//   runs longer than its limit; both kinds answer a box of the calling thread
//   from a hook as soon as it shows. HostStart(Watch::hook) starts no thread
//   (the 32-bit benchmark hosts, which their script bounds from outside),
//   leaving the time limit to the caller. The boxes answered since the
//   last HostEnter are in g_boxes.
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

// The message boxes answered, for hosts that compare them with what a call
// must show: caption, text and whether it had a Cancel button.
struct ShownBox {
    char caption[128];
    char text[1024];
    bool ok_cancel;
};
inline ShownBox g_boxes[16];
inline volatile LONG g_box_count;
inline HWND volatile g_last_box;

// A host that chooses its answers sets this: it is told each box's caption and
// text (the box already counted in g_box_count) and gives the answer: IDOK,
// IDCANCEL, kPressEscape or kCloseBox. Unset: Cancel.
const int kPressEscape = -2;
const int kCloseBox = -1;
inline int (*g_box_answer)(const char* caption, const char* text);

inline BOOL CALLBACK LongestStatic(HWND child, LPARAM lp) {
    char cls[16] = "", text[1024] = "";
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    char* best = reinterpret_cast<char*>(lp);
    if (_stricmp(cls, "Static") == 0 && std::strlen(text) > std::strlen(best)) std::strcpy(best, text);
    return TRUE;
}

// Boxes seen since the last call (HostEnter clears the list).
inline void Record(HWND box, const char* title) {
    if (box == g_last_box) return;  // answered twice: by the hook and by the watcher
    g_last_box = box;
    LONG n = g_box_count;
    if (n >= static_cast<LONG>(sizeof g_boxes / sizeof g_boxes[0])) return;
    ShownBox& b = g_boxes[n];
    std::snprintf(b.caption, sizeof b.caption, "%s", title);
    b.text[0] = 0;
    EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(b.text));
    b.ok_cancel = GetDlgItem(box, IDCANCEL) != nullptr && GetDlgItem(box, IDOK) != nullptr;
    InterlockedIncrement(&g_box_count);
}

inline void Answer(HWND box) {
    if (box == g_last_box && IsWindow(box)) return;  // answered already, not gone yet
    char title[128] = "", text[1024] = "";
    GetWindowTextA(box, title, sizeof title);
    EnumChildWindows(box, LongestStatic, reinterpret_cast<LPARAM>(text));
    Record(box, title);
    int answer = g_box_answer ? g_box_answer(title, text) : IDCANCEL;
    std::printf("note: %s showed a message box \"%s\"; answered %s\n", g_entry, title,
                answer == IDOK           ? "OK"
                : answer == kPressEscape ? "with Esc"
                : answer == kCloseBox    ? "by closing it"
                                         : "Cancel");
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

inline bool IsDialog(HWND w) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    return std::strcmp(cls, "#32770") == 0;
}

// Set by a host whose calls run in another process (the installer's), whose
// boxes it must answer too; the prefix holds no other program's windows.
inline bool g_answer_any_process = false;

inline DWORD g_hook_thread;  // the thread whose boxes the hook answers

inline BOOL CALLBACK AnswerIfMine(HWND w, LPARAM) {
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(w, &pid);
    // The hook's own thread is left to the hook, so no box is answered twice.
    if (g_hook != nullptr && thread == g_hook_thread) return TRUE;
    if ((g_answer_any_process || pid == GetCurrentProcessId()) && IsDialog(w) && IsWindowVisible(w)) Answer(w);
    return TRUE;
}

inline DWORD WINAPI Watcher(LPVOID) {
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
inline LRESULT CALLBACK CbtHook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && IsDialog(reinterpret_cast<HWND>(wp))) Answer(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(g_hook, code, wp, lp);
}

inline LONG WINAPI Crash(EXCEPTION_POINTERS* e) {
    std::printf("FAIL %s: exception 0x%08lx at %p\n", g_entry,
                static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode), e->ExceptionRecord->ExceptionAddress);
    std::fflush(stdout);
    ExitProcess(2);
}

enum class Watch { thread, hook };

inline void HostStart(Watch watch) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(Crash);
    if (watch == Watch::thread) {
        // Wine joins the desktop and loads its display driver once per process,
        // on whichever thread first needs them. Done by the watcher's first
        // window enumeration while this thread holds the loader lock (loading
        // a library whose start-up makes a device context), the two threads
        // wait for each other for ever, before any entry is called. So this
        // thread does it now, before a second thread exists.
        GetDesktopWindow();
        ReleaseDC(nullptr, GetDC(nullptr));
        CloseHandle(CreateThread(nullptr, 0, Watcher, nullptr, 0, nullptr));
    }
    // A box of the calling thread is answered as soon as it shows; the watcher
    // stays for boxes of other threads and for calls that hang.
    g_hook_thread = GetCurrentThreadId();
    g_hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, g_hook_thread);
}

inline void HostEnter(const char* name) {
    g_box_count = 0;
    g_last_box = nullptr;
    g_entry = name;
    InterlockedIncrement(&g_serial);
}

// A Unix path given on the command line, as Wine sees it (Z: is /).
inline void DosPath(const char* in, char* out, size_t size) {
    size_t i = 0;
    if (in[0] == '/' && size > 3) {
        out[i++] = 'Z';
        out[i++] = ':';
    }
    for (; *in && i + 1 < size; ++in) out[i++] = *in == '/' ? '\\' : *in;
    out[i] = 0;
}

}  // namespace host
