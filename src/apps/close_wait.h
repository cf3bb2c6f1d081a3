// Asking one running application to close, and waiting a bounded time for it.
#pragma once

#include "platform/top_windows.h"

namespace rov {

// Which top-level window to look for: by window class (any title), by whole
// ANSI title (any class), or by whole wide title (any class).
struct WindowCriterion {
    enum Kind : unsigned char { ByClass, ByTitle, ByWideTitle };
    Kind kind;
    const char* text;            // the class name or ANSI title
    const plat::WideChar* wide;  // the wide title

    static WindowCriterion Class(const char* class_name) { return {ByClass, class_name, nullptr}; }
    static WindowCriterion Title(const char* title) { return {ByTitle, title, nullptr}; }
    static WindowCriterion WideTitle(const plat::WideChar* title) { return {ByWideTitle, nullptr, title}; }
};

// Pause between look-ups and the most pauses of one run: about a minute in all.
const uint32_t kClosePauseMs = 2000;
const uint32_t kCloseMaxPauses = 30;

// Posts one close request to the first window that meets the criterion, then
// looks again every kClosePauseMs until no such window is left, for at most
// kCloseMaxPauses pauses. Nothing tells the caller whether the window went.
void CloseAndWait(const WindowCriterion& criterion);

}  // namespace rov
