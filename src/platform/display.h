// The display's device contexts (gdi32); each function behaves as
// CreateCompatibleDC / GetDeviceCaps / DeleteDC give it.
#pragma once

#include "platform/types.h"

namespace plat {

// Capability indexes with their Win32 values.
const int32_t kLogPixelsX = 88;  // LOGPIXELSX
const int32_t kLogPixelsY = 90;  // LOGPIXELSY

struct DisplayObject;
typedef DisplayObject* DisplayContext;

/// A memory device context compatible with the screen (CreateCompatibleDC with no
/// reference context); nullptr when none can be made. Every context made is deleted
/// with DeleteMemoryDC.
DisplayContext CreateScreenMemoryDC();

/// Answers one capability of a context; with kLogPixelsX and kLogPixelsY the
/// screen's logical pixels per inch across and down.
int32_t DeviceCaps(DisplayContext dc, int32_t index);

void DeleteMemoryDC(DisplayContext dc);

}  // namespace plat
