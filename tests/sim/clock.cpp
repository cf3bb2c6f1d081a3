// Clock of the simulated machine: a fixed time that only sleeps move on. A sleep
// takes no real time, so a test of a minute-long wait runs in microseconds.
#include "platform/clock.h"
#include "sim/machine.h"

namespace plat {

uint64_t SystemTimeNow() { return sim::current().clock; }

void SleepFor(uint32_t milliseconds) {
    sim::Machine& m = sim::current();
    m.sleeps.push_back(milliseconds);
    if (m.while_sleeping) m.while_sleeping(m);
    m.clock += static_cast<uint64_t>(milliseconds) * 10000u;
    if (m.stager != nullptr) m.stager->slept(m);
}

}  // namespace plat
