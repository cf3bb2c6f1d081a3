// Libraries loaded at run time (kernel32); each function behaves as
// LoadLibraryExA / GetProcAddress / FreeLibrary give it.
#pragma once

#include "platform/types.h"

namespace plat {

struct LibraryObject;
typedef LibraryObject* Library;

/// Loads a library of the Windows system folder by its full path there
/// (GetSystemDirectoryA and the file name), never through the search path that
/// starts at the host program's folder (or takes another reference to it when it is
/// loaded already); nullptr when it cannot be loaded. Every library loaded is
/// released with ReleaseLibrary, which may unload it.
Library LoadSystemLibrary(const char* file);

/// True when the library exports a function of that name (looked up, never called).
bool HasExport(Library library, const char* name);

void ReleaseLibrary(Library library);

}  // namespace plat
