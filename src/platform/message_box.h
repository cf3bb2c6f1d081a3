// Message boxes with no owner window (user32), as MessageBoxA gives them.
#pragma once

#include "platform/types.h"

namespace plat {

// Box types and answers with their Win32 values.
const uint32_t kMbOk = 0x0;        // MB_OK
const uint32_t kMbOkCancel = 0x1;  // MB_OKCANCEL
// Flags added to a box type: brought to the foreground, and kept above every
// window that is not topmost itself (a box from a process that is not in the
// foreground would otherwise open behind the window in front).
const uint32_t kMbSetForeground = 0x10000;  // MB_SETFOREGROUND
const uint32_t kMbTopmost = 0x40000;        // MB_TOPMOST
const int32_t kIdOk = 1;                    // IDOK
const int32_t kIdCancel = 2;                // IDCANCEL

/// Shows text (a line break is "\n") under caption with the buttons and icon that
/// type names, blocks the calling thread until the user answers, and gives the
/// button chosen. Esc and the close box give kIdCancel on a box with a Cancel
/// button. 0 when no box could be shown.
int32_t ShowMessageBox(const char* text, const char* caption, uint32_t type);

}  // namespace plat
