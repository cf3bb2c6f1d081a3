// Libraries loaded at run time: kernel32.
#include <windows.h>

#include "platform/modules.h"

namespace plat {

Library LoadNamedLibrary(const char* name) { return reinterpret_cast<Library>(LoadLibraryA(name)); }

bool HasExport(Library library, const char* name) {
    return GetProcAddress(reinterpret_cast<HMODULE>(library), name) != nullptr;
}

void ReleaseLibrary(Library library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }

}  // namespace plat
