// The file system: wildcard search, attributes, full paths, last-write times
// and deleting files (kernel32).
//
// Contract the callers rely on, as FindFirstFileA / GetFileAttributesA give it:
// - FindFirst takes a pattern "folder\name" whose last part may hold "?" (one
//   character) and "*" (any run); names match without regard to case. A last
//   part ending in ".*" also takes names without an extension, so "*.*" lists
//   every entry. A slash separates like a backslash. A doubled backslash before
//   the name finds the same entries. It lists "." and ".." in a
//   folder other than a drive root. No match or no folder: returns false and
//   nothing needs closing. Otherwise the first entry is in *entry and the search
//   is closed with FindClose.
// - FindNext: the next entry, or false when the listing is done.
// - GetAttributes: kInvalidAttributes when the path does not exist.
// - SetAttributes: replaces all attribute bits with exactly the ones given
//   (kAttrNormal alone clears them all); a caller that adds one bit passes the
//   queried bits with it. The result is true on success.
// - A path longer than the path limit is not found.
//
// Contract the callers rely on, as GetFullPathNameA / CreateFileA /
// SetFileTime / DeleteFileA / SetLastError give it:
// - FullPathName: the absolute form of path (relative to the current folder,
//   "." and ".." parts resolved, "/" read as "\"); the file need not exist.
//   False when it cannot be formed or does not fit capacity (terminator
//   included); the buffer then holds nothing usable.
// - OpenForWriting (CreateFileA with GENERIC_WRITE, no sharing, OPEN_EXISTING,
//   FILE_ATTRIBUTE_NORMAL): nullptr when the file is missing, a folder, read-only
//   or in use. Every file opened is closed with CloseFile.
// - SetWriteTime (SetFileTime): changes only the last-write time, a UTC file
//   time; the creation and last-access times stay as they are.
// - RemoveFile (DeleteFileA): false when the file is missing, read-only, a
//   folder or in use.
// - SetThreadError: the calling thread's last-error code (SetLastError).
#pragma once

#include "platform/types.h"

namespace plat {

const uint32_t kAttrReadOnly = 0x1;
const uint32_t kAttrHidden = 0x2;
const uint32_t kAttrSystem = 0x4;
const uint32_t kAttrDirectory = 0x10;
const uint32_t kAttrArchive = 0x20;
const uint32_t kAttrNormal = 0x80;
const uint32_t kInvalidAttributes = 0xFFFFFFFF;

struct FindEntry {
    uint32_t attributes;
    char name[kMaxPath];  // the name only, without folder
};

struct FindObject;
typedef FindObject* FindHandle;

bool FindFirst(const char* pattern, FindHandle* search, FindEntry* entry);
bool FindNext(FindHandle search, FindEntry* entry);
void FindClose(FindHandle search);

uint32_t GetAttributes(const char* path);
bool SetAttributes(const char* path, uint32_t attributes);

bool FullPathName(const char* path, char* buffer, uint32_t capacity);

struct FileObject;
typedef FileObject* FileHandle;

FileHandle OpenForWriting(const char* path);
bool SetWriteTime(FileHandle file, uint64_t utc_file_time);
void CloseFile(FileHandle file);

bool RemoveFile(const char* path);

// ERROR_INVALID_NAME, for a path that cannot be made whole.
const uint32_t kErrInvalidName = 123;
void SetThreadError(uint32_t code);

// The Windows system directory (GetSystemDirectoryA): the length copied, or 0 on
// failure; a result >= capacity means the buffer was too small.
uint32_t SystemDirectory(char* buffer, uint32_t capacity);

// The Windows folder all users share (GetSystemWindowsDirectoryA, not the
// per-user folder GetWindowsDirectoryA gives under Terminal Services), with
// SystemDirectory's result.
uint32_t WindowsDirectory(char* buffer, uint32_t capacity);

}  // namespace plat
