// The system clock and sleeping on the caller's thread (kernel32); each function
// behaves as GetSystemTimeAsFileTime / Sleep give it.
#pragma once

#include "platform/types.h"

namespace plat {

// File time of 1970-01-01 00:00:00 UTC, and file-time units per second.
const uint64_t kFileTimeOf1970 = 116444736000000000ull;
const uint64_t kFileTimePerSecond = 10000000ull;

/// The current time in UTC as a file time, the count of 100-nanosecond intervals
/// since 1601-01-01 00:00:00 UTC. Each call reads the clock afresh.
uint64_t SystemTimeNow();

/// Suspends the calling thread for the given milliseconds, using no processor time
/// while it waits; the clock has moved on by at least that much when it returns.
void SleepFor(uint32_t milliseconds);

}  // namespace plat
