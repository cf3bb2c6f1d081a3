// Full paths of the system's own programs and documents. A program or document
// opened by its bare name is looked for in the current folder first, and an
// installer's current folder is often the download folder it was started from:
// the library names every one it opens by its full path.
#pragma once

#include "platform/types.h"

namespace rov {

enum class SystemFolder {
    kWindows,  // the Windows folder all users share
    kSystem,   // the system folder (system32)
};

// path = the folder, a backslash, name, in kMaxPath characters; false when the
// folder is unknown or the whole does not fit.
bool SystemFilePath(SystemFolder folder, const char* name, char* path);

}  // namespace rov
