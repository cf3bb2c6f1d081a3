// The Windows Internet library (wininet), reduced to what the reachability check
// does with it; each function behaves as WinINet gives it. Any of these calls may
// raise a structured exception from inside the library; callers that must survive
// one run them under RunGuarded (platform/exception_guard.h).
#pragma once

#include "platform/types.h"

namespace plat {

// Flags and access types with their Win32 values.
const uint32_t kIccForceConnection = 0x1;        // FLAG_ICC_FORCE_CONNECTION
const uint32_t kOpenTypeDirect = 1;              // INTERNET_OPEN_TYPE_DIRECT
const uint32_t kInternetFlagAsync = 0x10000000;  // INTERNET_FLAG_ASYNC

struct InternetObject;
typedef InternetObject* InternetHandle;

/// Binds the library for this call (platform/bound_libraries.h) and tells whether
/// it is there. Called before the guarded calls below, so the system's loader never
/// runs inside the guard; without the library every call below fails (no
/// connection, no handle).
bool BindInternet();

/// InternetGetConnectedState with reserved argument 0; true when the machine
/// reports a connection. The kind of connection is dropped.
bool HasConnection();

/// InternetCheckConnectionA(url, flags, 0); true when the connection to the address
/// succeeded. It blocks for as long as the library takes to answer.
bool CheckConnection(const char* url, uint32_t flags);

/// InternetOpenA with an agent name, an access type and flags, no proxy name and no
/// bypass list; nullptr when no handle is given. Every handle given is closed with
/// CloseInternet.
InternetHandle OpenInternet(const char* agent, uint32_t access_type, uint32_t flags);
void CloseInternet(InternetHandle handle);

}  // namespace plat
