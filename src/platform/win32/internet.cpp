// The Internet library: wininet, bound for the call
// (platform/bound_libraries.h). An HINTERNET stands in for InternetHandle
// directly. Without the library there is no connection and no handle.
#include <windows.h>
#include <wininet.h>

#include "platform/internet.h"
#include "platform/win32/system_library.h"

namespace plat {

using win32::BoundFunctionAs;
using win32::kInternetLibrary;

bool BindInternet() { return win32::BoundFunction(kInternetLibrary, "InternetGetConnectedState") != nullptr; }

bool HasConnection() {
    auto state = BoundFunctionAs<decltype(&InternetGetConnectedState)>(kInternetLibrary, "InternetGetConnectedState");
    DWORD kind = 0;
    return state != nullptr && state(&kind, 0) != FALSE;
}

bool CheckConnection(const char* url, uint32_t flags) {
    auto check = BoundFunctionAs<decltype(&InternetCheckConnectionA)>(kInternetLibrary, "InternetCheckConnectionA");
    return check != nullptr && check(url, flags, 0) != FALSE;
}

InternetHandle OpenInternet(const char* agent, uint32_t access_type, uint32_t flags) {
    auto open = BoundFunctionAs<decltype(&InternetOpenA)>(kInternetLibrary, "InternetOpenA");
    if (open == nullptr) return nullptr;
    return reinterpret_cast<InternetHandle>(open(agent, access_type, nullptr, nullptr, flags));
}

void CloseInternet(InternetHandle handle) {
    auto close = BoundFunctionAs<decltype(&InternetCloseHandle)>(kInternetLibrary, "InternetCloseHandle");
    if (close != nullptr) close(reinterpret_cast<HINTERNET>(handle));
}

}  // namespace plat
