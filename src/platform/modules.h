// Libraries loaded at run time (kernel32).
//
// Contract the callers rely on, as LoadLibraryA / GetProcAddress / FreeLibrary
// give it:
// - LoadNamedLibrary loads a library by its plain name through the normal
//   search path (or takes another reference to it when it is loaded already);
//   nullptr when it cannot be loaded. Every library loaded is released with
//   ReleaseLibrary, which may unload it.
// - HasExport: true when the library exports a function of that name (looked
//   up, never called).
#pragma once

#include "platform/types.h"

namespace plat {

struct LibraryObject;
typedef LibraryObject* Library;

Library LoadNamedLibrary(const char* name);
bool HasExport(Library library, const char* name);
void ReleaseLibrary(Library library);

}  // namespace plat
