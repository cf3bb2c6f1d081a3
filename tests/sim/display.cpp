// Display of the simulated machine: memory device contexts that are counted
// until deleted, and the screen's logical pixels per inch.
#include "platform/display.h"
#include "sim/machine.h"

namespace plat {

struct DisplayObject {
    int32_t pixels_per_inch_x;
    int32_t pixels_per_inch_y;
};

DisplayContext CreateScreenMemoryDC() {
    sim::Machine& m = sim::current();
    if (m.memory_dc_fails) return nullptr;
    ++m.open_dcs;
    return new DisplayObject{m.pixels_per_inch_x, m.pixels_per_inch_y};
}

int32_t DeviceCaps(DisplayContext dc, int32_t index) {
    if (dc == nullptr) return 0;
    if (index == kLogPixelsX) return dc->pixels_per_inch_x;
    if (index == kLogPixelsY) return dc->pixels_per_inch_y;
    return 0;
}

void DeleteMemoryDC(DisplayContext dc) {
    if (dc == nullptr) return;
    --sim::current().open_dcs;
    delete dc;
}

}  // namespace plat
