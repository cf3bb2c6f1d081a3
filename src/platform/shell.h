// Shell special folders (shell32).
//
// Contract the callers rely on, as SHGetSpecialFolderPathA gives it:
// - SpecialFolderPath asks for one folder by its CSIDL number into a buffer of
//   at least kMaxPath characters, no owner window. With create set, a folder
//   that does not exist yet is created first and its path given.
// - true: the buffer holds the folder's full path, zero-terminated, at most
//   kMaxPath characters with the terminator. false: the folder is unknown, or
//   missing and not created; the buffer's content is then undefined.
#pragma once

#include "platform/types.h"

namespace plat {

// Folder numbers with their Win32 values (CSIDL_*).
const int32_t kFolderPersonal = 0x05;      // the user's documents
const int32_t kFolderLocalAppData = 0x1C;  // the user's local, non-roaming application data
const int32_t kFolderProgramFiles = 0x26;  // the program-files folder

bool SpecialFolderPath(int32_t folder, char* buffer, bool create);

}  // namespace plat
