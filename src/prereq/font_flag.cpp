// Whether the display runs at 120 logical pixels per inch ("large fonts").
#include "frame/entries.h"
#include "frame/property.h"
#include "platform/display.h"

namespace {
const int32_t kLargeFontsPixelsPerInch = 120;
}  // namespace

uint32_t body::SetFontFlag(plat::InstallerHandle session) {
    // Without a device context nothing is known, and LARGEFONTS stays as it was.
    plat::DisplayContext dc = plat::CreateScreenMemoryDC();
    if (dc == nullptr) return 0;

    int32_t across = plat::DeviceCaps(dc, plat::kLogPixelsX);
    int32_t down = plat::DeviceCaps(dc, plat::kLogPixelsY);
    // Exactly 120 both ways; denser displays (144) do not count.
    if (across == kLargeFontsPixelsPerInch && down == kLargeFontsPixelsPerInch) {
        rov::WriteProperty(session, "LARGEFONTS", "1");
    } else {
        rov::RemoveProperty(session, "LARGEFONTS");
    }
    plat::DeleteMemoryDC(dc);
    return 0;
}
