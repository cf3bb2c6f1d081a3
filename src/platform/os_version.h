// The operating system's family (kernel32).
#pragma once

#include "platform/types.h"

namespace plat {

const uint32_t kPlatformWin32Nt = 2;  // VER_PLATFORM_WIN32_NT

/// The platform identifier of an OSVERSIONINFOA record, as GetVersionExA gives it:
/// 2 on the NT family. The record starts zeroed and the query's outcome is not
/// examined, so a failed query reads as platform 0.
uint32_t OsPlatformId();

}  // namespace plat
