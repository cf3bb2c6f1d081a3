// Where the user's folders and the program-files folder lie, for scripts.
//
// Each entry hands back text in its own buffer of the library: it stays valid
// until the same entry is called again, and no other entry writes there.
#include "frame/entries.h"
#include "frame/text.h"
#include "platform/shell.h"

namespace {

// A path of the shell, at most kMaxPath characters with its terminator, and one
// more so a text never fills the buffer to its last byte.
const uint32_t kFolderTextCapacity = plat::kMaxPath + 1;

char g_user_app_dir[kFolderTextCapacity];
char g_program_files_dir[kFolderTextCapacity];

// The shell's answer, or "" when it fails: a failed query gives no promise about
// what it left in the buffer.
bool QueryFolder(int32_t folder, char* text) {
    text[0] = '\0';
    if (!plat::SpecialFolderPath(folder, text, true)) {
        text[0] = '\0';
        return false;
    }
    text[kFolderTextCapacity - 1] = '\0';
    return true;
}

}  // namespace

const char* body::GetUserAppDir(const char* name) {
    // The names are matched exactly, letter case included. Any other name, or
    // none, has no folder: the script still gets a text, an empty one.
    g_user_app_dir[0] = '\0';
    if (name == nullptr) return g_user_app_dir;
    if (rov::TextEqual(name, "LOCAL_APPDATA")) {
        QueryFolder(plat::kFolderLocalAppData, g_user_app_dir);
    } else if (rov::TextEqual(name, "PERSONAL")) {
        QueryFolder(plat::kFolderPersonal, g_user_app_dir);
    }
    return g_user_app_dir;
}

const char* body::GetProgramFilesDir() {
    // The script host copies the text at the address handed back, so a failed
    // query still gives a text: an empty one.
    QueryFolder(plat::kFolderProgramFiles, g_program_files_dir);
    return g_program_files_dir;
}
