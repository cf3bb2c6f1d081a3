// Device contexts: gdi32. An HDC stands in for DisplayContext directly.
#include <windows.h>

#include "platform/display.h"

namespace plat {

DisplayContext CreateScreenMemoryDC() { return reinterpret_cast<DisplayContext>(CreateCompatibleDC(nullptr)); }

int32_t DeviceCaps(DisplayContext dc, int32_t index) { return GetDeviceCaps(reinterpret_cast<HDC>(dc), index); }

void DeleteMemoryDC(DisplayContext dc) { DeleteDC(reinterpret_cast<HDC>(dc)); }

}  // namespace plat
