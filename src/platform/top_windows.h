// Top-level windows of the desktop (user32); each function behaves as the call
// named beside it gives it.
#pragma once

#include "platform/types.h"

namespace plat {

// A wide (UTF-16) character, as the system's wide functions take it.
typedef char16_t WideChar;

// Messages with their Win32 values.
const uint32_t kWmClose = 0x0010;  // WM_CLOSE

struct WindowObject;
typedef WindowObject* Window;

typedef bool (*WindowVisitor)(Window window, void* context);

/// As FindWindowA(class, NULL) / FindWindowA(NULL, title) / FindWindowW(NULL,
/// title): the first top-level window, in the system's order, whose class name or
/// whole title matches, without regard to letter case; nullptr when there is none.
/// Each call searches afresh.
Window FindTopWindowByClass(const char* class_name);
Window FindTopWindowByTitle(const char* title);
Window FindTopWindowByWideTitle(const WideChar* title);

/// As EnumWindows: calls visit once for each top-level window in the system's order
/// until visit answers false.
void EnumerateTopWindows(WindowVisitor visit, void* context);

/// As SendMessageTimeoutW(WM_GETTEXT, capacity, buffer, SMTO_ABORTIFHUNG, timeout):
/// asks the window for its title with room for capacity wide characters, terminator
/// included, and waits at most timeout_ms for the answer; a window whose thread is
/// known not to answer is given up at once. false when no answer came: the buffer
/// then holds nothing usable. On true the window wrote at most capacity characters;
/// the caller still terminates the text itself, as a window may answer without one.
bool ReadWideTitle(Window window, WideChar* buffer, uint32_t capacity, uint32_t timeout_ms);

/// As InternalGetWindowText: copies the caption the system keeps for the window, at
/// most capacity - 1 wide characters and a terminator, without sending the window
/// anything, so a window whose thread is busy or stuck is read at once. The buffer
/// always ends up terminated (capacity > 0); a caption that cannot be read reads
/// as "".
void ReadStoredWideTitle(Window window, WideChar* buffer, uint32_t capacity);

/// As PostMessageA: puts the message into the window's queue and returns without
/// waiting for it to be handled; false when it could not be posted. Nothing is
/// opened, so nothing needs closing.
bool PostWindowMessage(Window window, uint32_t message, uintptr_t wparam, intptr_t lparam);

}  // namespace plat
