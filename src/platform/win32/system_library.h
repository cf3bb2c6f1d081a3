// Loading libraries of the Windows system folder by their full path: the one
// place the Win32 side loads a library (kernel32).
//
// The path is GetSystemDirectoryA's folder and the file name, loaded with
// LOAD_WITH_ALTERED_SEARCH_PATH so that the library's own dependencies are also
// looked for in its folder first. A 32-bit process on 64-bit Windows is shown
// the 32-bit system folder by the system itself. Nothing is looked for in the
// host program's folder or the current folder.
#pragma once

#include <windows.h>

#include "platform/bound_libraries.h"

namespace win32 {

// nullptr when the folder is unknown, the path does not fit or the library does
// not load (the thread's last error says why).
HMODULE LoadSystemModule(const char* file);

// The libraries bound for the current call (platform/bound_libraries.h).
using plat::BoundLibrary;
using plat::kInstallerLibrary;
using plat::kInternetLibrary;
using plat::kVersionLibrary;

// The function's address in the bound library, binding the library first if
// this thread's call has not yet; nullptr when the library or the function is
// missing, or when no call of this thread is in progress.
FARPROC BoundFunction(BoundLibrary library, const char* name);

// Typed: BoundFunctionAs<decltype(&MsiGetPropertyA)>(kInstallerLibrary, "MsiGetPropertyA").
template <typename Function>
Function BoundFunctionAs(BoundLibrary library, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(BoundFunction(library, name)));
}

}  // namespace win32
