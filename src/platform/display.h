// The display's device contexts (gdi32).
//
// Contract the callers rely on, as CreateCompatibleDC / GetDeviceCaps / DeleteDC
// give it:
// - CreateScreenMemoryDC makes a memory device context compatible with the
//   screen (CreateCompatibleDC with no reference context); nullptr when none
//   can be made. Every context made is deleted with DeleteMemoryDC.
// - DeviceCaps answers one capability of a context; with kLogPixelsX and
//   kLogPixelsY the screen's logical pixels per inch across and down.
#pragma once

#include "platform/types.h"

namespace plat {

// Capability indexes with their Win32 values.
const int32_t kLogPixelsX = 88;  // LOGPIXELSX
const int32_t kLogPixelsY = 90;  // LOGPIXELSY

struct DisplayObject;
typedef DisplayObject* DisplayContext;

DisplayContext CreateScreenMemoryDC();
int32_t DeviceCaps(DisplayContext dc, int32_t index);
void DeleteMemoryDC(DisplayContext dc);

}  // namespace plat
