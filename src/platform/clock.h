// The system clock and sleeping on the caller's thread (kernel32).
//
// Contract the callers rely on, as GetSystemTimeAsFileTime / Sleep give it:
// - SystemTimeNow: the current time in UTC as a file time, the count of
//   100-nanosecond intervals since 1601-01-01 00:00:00 UTC. Each call reads the
//   clock afresh.
// - SleepFor: suspends the calling thread for the given milliseconds, using no
//   processor time while it waits; the clock has moved on by at least that much
//   when it returns.
#pragma once

#include "platform/types.h"

namespace plat {

// File time of 1970-01-01 00:00:00 UTC, and file-time units per second.
const uint64_t kFileTimeOf1970 = 116444736000000000ull;
const uint64_t kFileTimePerSecond = 10000000ull;

uint64_t SystemTimeNow();
void SleepFor(uint32_t milliseconds);

}  // namespace plat
