// The operating system's family (kernel32).
//
// Contract the callers rely on, as GetVersionExA with an OSVERSIONINFOA record
// gives it: OsPlatformId is the record's platform identifier, 2 on the NT
// family. The record starts zeroed and the query's outcome is not examined, so
// a failed query reads as platform 0.
#pragma once

#include "platform/types.h"

namespace plat {

const uint32_t kPlatformWin32Nt = 2;  // VER_PLATFORM_WIN32_NT

uint32_t OsPlatformId();

}  // namespace plat
