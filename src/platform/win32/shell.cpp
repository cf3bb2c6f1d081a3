// Shell special folders: shell32.
#include <windows.h>
#include <shlobj.h>

#include "platform/shell.h"

namespace plat {

bool SpecialFolderPath(int32_t folder, char* buffer, bool create) {
    return SHGetSpecialFolderPathA(nullptr, buffer, folder, create ? TRUE : FALSE) != FALSE;
}

}  // namespace plat
