// System clock and sleeping: kernel32.
#include <windows.h>

#include "platform/clock.h"

namespace plat {

uint64_t SystemTimeNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void SleepFor(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace plat
