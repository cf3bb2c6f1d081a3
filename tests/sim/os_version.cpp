// The operating system's family on the simulated machine.
#include "platform/os_version.h"
#include "sim/machine.h"

namespace plat {

uint32_t OsPlatformId() { return sim::current().platform_id; }

}  // namespace plat
