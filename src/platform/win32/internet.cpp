// The Internet library: wininet, linked at load time. An HINTERNET stands in for
// InternetHandle directly.
#include <windows.h>
#include <wininet.h>

#include "platform/internet.h"

namespace plat {

bool HasConnection() {
    DWORD kind = 0;
    return InternetGetConnectedState(&kind, 0) != FALSE;
}

bool CheckConnection(const char* url, uint32_t flags) {
    return InternetCheckConnectionA(url, flags, 0) != FALSE;
}

InternetHandle OpenInternet(const char* agent, uint32_t access_type, uint32_t flags) {
    return reinterpret_cast<InternetHandle>(InternetOpenA(agent, access_type, nullptr, nullptr, flags));
}

void CloseInternet(InternetHandle handle) {
    InternetCloseHandle(reinterpret_cast<HINTERNET>(handle));
}

}  // namespace plat
