// Types and Win32 constants shared by the library and both platform implementations.
//
// The library's logic never includes <windows.h>: it speaks to the machine only
// through the headers in this folder. The constants below carry their Win32 values
// so the Win32 implementation passes them straight through.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ROV_ENTRY __stdcall
#else
#define ROV_ENTRY
#endif

namespace plat {

// The installer's handle of the running installation (MSIHANDLE).
typedef uint32_t InstallerHandle;

// Path limit of the platform, terminator included (MAX_PATH).
const uint32_t kMaxPath = 260;

// Win32 error codes the logic looks at.
const uint32_t kErrSuccess = 0;
const uint32_t kErrFileNotFound = 2;
const uint32_t kErrAccessDenied = 5;
const uint32_t kErrInvalidHandle = 6;
const uint32_t kErrNotEnoughMemory = 8;
const uint32_t kErrInvalidParameter = 87;
const uint32_t kErrMoreData = 234;
const uint32_t kErrNoMoreFiles = 18;

}  // namespace plat
