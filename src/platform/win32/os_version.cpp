// The operating system's family: kernel32.
#include <windows.h>

#include "platform/os_version.h"

namespace plat {

uint32_t OsPlatformId() {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    GetVersionExA(&info);
    return info.dwPlatformId;
}

}  // namespace plat
