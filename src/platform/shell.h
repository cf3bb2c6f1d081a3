// Shell special folders and verbs (shell32); each function behaves as the call named
// beside it gives it.
#pragma once

#include "platform/types.h"

namespace plat {

// Folder numbers with their Win32 values (CSIDL_*).
const int32_t kFolderPersonal = 0x05;      // the user's documents
const int32_t kFolderLocalAppData = 0x1C;  // the user's local, non-roaming application data
const int32_t kFolderProgramFiles = 0x26;  // the program-files folder
const int32_t kFolderProfile = 0x28;       // the current user's profile folder

/// (SHGetSpecialFolderPathA) Asks for one folder by its CSIDL number into a buffer
/// of at least kMaxPath characters, no owner window. With create set, a folder that
/// does not exist yet is created first and its path given.
/// true: the buffer holds the folder's full path, zero-terminated, at most kMaxPath
/// characters with the terminator. false: the folder is unknown, or missing and not
/// created; the buffer's content is then undefined.
bool SpecialFolderPath(int32_t folder, char* buffer, bool create);

// Show commands with their Win32 values.
const int32_t kShowNormal = 1;  // SW_SHOWNORMAL

/// (ShellExecuteA) Performs verb on file with no owner window: a document (a web
/// address included) goes to the handler registered for it, a program is started
/// with parameters (nullptr: none) in directory (nullptr: the caller's). It returns
/// at once, without waiting for what it started; the result is above 32 on success
/// and callers may ignore it.
uintptr_t ShellPerform(const char* verb, const char* file, const char* parameters, const char* directory, int32_t show);

}  // namespace plat
