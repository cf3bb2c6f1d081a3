// Top-level windows: user32.
#include <windows.h>

#include "platform/top_windows.h"

namespace plat {

namespace {

HWND Handle(Window window) { return reinterpret_cast<HWND>(window); }
Window FromHandle(HWND hwnd) { return reinterpret_cast<Window>(hwnd); }

struct Visit {
    WindowVisitor visit;
    void* context;
};

BOOL CALLBACK VisitOne(HWND hwnd, LPARAM param) {
    Visit* v = reinterpret_cast<Visit*>(param);
    return v->visit(FromHandle(hwnd), v->context) ? TRUE : FALSE;
}

}  // namespace

Window FindTopWindowByClass(const char* class_name) { return FromHandle(FindWindowA(class_name, nullptr)); }

Window FindTopWindowByTitle(const char* title) { return FromHandle(FindWindowA(nullptr, title)); }

Window FindTopWindowByWideTitle(const WideChar* title) {
    return FromHandle(FindWindowW(nullptr, reinterpret_cast<const wchar_t*>(title)));
}

void EnumerateTopWindows(WindowVisitor visit, void* context) {
    Visit v = {visit, context};
    EnumWindows(VisitOne, reinterpret_cast<LPARAM>(&v));
}

bool ReadWideTitle(Window window, WideChar* buffer, uint32_t capacity, uint32_t timeout_ms) {
    DWORD_PTR copied = 0;
    LRESULT answered = SendMessageTimeoutW(Handle(window), WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer),
                                           SMTO_ABORTIFHUNG, timeout_ms, &copied);
    return answered != 0;
}

void ReadStoredWideTitle(Window window, WideChar* buffer, uint32_t capacity) {
    if (capacity == 0) return;
    buffer[0] = 0;
    int copied = InternalGetWindowText(Handle(window), reinterpret_cast<wchar_t*>(buffer), static_cast<int>(capacity));
    // The call terminates what it copies; terminating at its count as well
    // keeps the text within the buffer whatever it answers.
    if (copied < 0) copied = 0;
    if (static_cast<uint32_t>(copied) > capacity - 1) copied = static_cast<int>(capacity - 1);
    buffer[copied] = 0;
}

bool PostWindowMessage(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return PostMessageA(Handle(window), message, wparam, lparam) != 0;
}

}  // namespace plat
