#include "frame/system_file.h"

#include "frame/text.h"
#include "platform/files.h"

namespace rov {

bool SystemFilePath(SystemFolder folder, const char* name, char* path) {
    char dir[plat::kMaxPath];
    uint32_t length = folder == SystemFolder::kWindows ? plat::WindowsDirectory(dir, plat::kMaxPath)
                                                       : plat::SystemDirectory(dir, plat::kMaxPath);
    if (length == 0 || length >= plat::kMaxPath) {
        path[0] = '\0';
        return false;
    }
    // A folder at a drive's root ends in its backslash already.
    const char* separator = dir[length - 1] == '\\' ? "" : "\\";
    return TextJoin(path, plat::kMaxPath, {dir, separator, name});
}

}  // namespace rov
