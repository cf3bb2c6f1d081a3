// Libraries loaded at run time: kernel32, by full path in the system folder.
#include <windows.h>

#include "platform/modules.h"
#include "platform/win32/system_library.h"

namespace plat {

Library LoadSystemLibrary(const char* file) { return reinterpret_cast<Library>(win32::LoadSystemModule(file)); }

bool HasExport(Library library, const char* name) {
    return GetProcAddress(reinterpret_cast<HMODULE>(library), name) != nullptr;
}

void ReleaseLibrary(Library library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }

}  // namespace plat
