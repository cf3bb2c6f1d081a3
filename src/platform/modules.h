// Libraries loaded at run time (kernel32).
//
// Contract the callers rely on, as LoadLibraryExA / GetProcAddress / FreeLibrary
// give it:
// - LoadSystemLibrary loads a library of the Windows system folder by its full
//   path there (GetSystemDirectoryA and the file name), never through the
//   search path that starts at the host program's folder (or takes another
//   reference to it when it is loaded already); nullptr when it cannot be
//   loaded. Every library loaded is released with ReleaseLibrary, which may
//   unload it.
// - HasExport: true when the library exports a function of that name (looked
//   up, never called).
#pragma once

#include "platform/types.h"

namespace plat {

struct LibraryObject;
typedef LibraryObject* Library;

Library LoadSystemLibrary(const char* file);
bool HasExport(Library library, const char* name);
void ReleaseLibrary(Library library);

}  // namespace plat
