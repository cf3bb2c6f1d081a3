// Shell special folders: shell32.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/shell.h"

namespace plat {

bool SpecialFolderPath(int32_t folder, char* buffer, bool create) {
    return SHGetSpecialFolderPathA(nullptr, buffer, folder, create ? TRUE : FALSE) != FALSE;
}

}  // namespace plat

namespace plat {

uintptr_t ShellPerform(const char* verb, const char* file, const char* parameters, const char* directory,
                       int32_t show) {
    return reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, verb, file, parameters, directory, show));
}

}  // namespace plat
