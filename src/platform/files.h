// The file system: wildcard search, attributes, full paths, last-write times,
// deleting files, and entries opened as themselves with where a reparse point
// leads (kernel32; below a folder held open, ntdll), deleted through the
// handle they were checked on (ntdll).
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
//
// Contract the callers rely on, as CreateFileA with FILE_FLAG_OPEN_REPARSE_POINT
// | FILE_FLAG_BACKUP_SEMANTICS (OPEN_EXISTING), GetFileInformationByHandle and
// DeviceIoControl with FSCTL_GET_REPARSE_POINT give it (all of them Windows
// 2000's):
// - OpenEntry: the file or folder at path itself. A reparse point (junction,
//   mount point, symbolic link) that is the path's last part is opened, not
//   followed; those before it on the path are followed, as in every path.
//   EntryAccess::Look asks only to read attributes: it opens whatever the
//   entry's security or other programs' sharing say, and keeps no one from
//   anything. EntryAccess::Hold also asks to read the data (list the folder)
//   and shares reading only: while it is open no other program can delete,
//   rename or write the entry; it fails where security denies reading the
//   data (Windows' own compatibility junctions deny listing to everyone) or
//   another program holds the entry open for writing or deleting.
//   EntryAccess::Delete holds it the same way but asks for the right to
//   delete it rather than to read its data: it fails where neither the
//   entry's security nor its folder's lets the caller delete it, or another
//   program has it open for writing or without sharing deletion. nullptr
//   when nothing is at path or it does not open. Closed with CloseFile.
// - EntryAttributes: the opened entry's attribute bits, kAttrReparsePoint on a
//   reparse point; kInvalidAttributes when they cannot be read.
// - EntryReparseTarget: where the reparse point opened by path leads, as a
//   full DOS path ("C:\..." or "\\server\share..."), "." and ".." parts
//   resolved: a junction's or mount point's target, an absolute symbolic
//   link's target, or a relative symbolic link's target taken from the folder
//   of path (as Windows takes it, by the text of path). False for any other
//   kind of reparse point, a target outside the drive letters and UNC shares
//   (a volume named by its GUID, an object-manager folder such as
//   "\RPC Control"), a target holding characters the ANSI code page lacks,
//   and one that does not fit capacity.
//
// Contract the callers rely on, as NtOpenFile gives it with the folder's
// handle as the root its name is taken from and FILE_OPEN_REPARSE_POINT
// (ntdll.dll, found as DeleteEntry below finds it), the name in UTF-16 by
// MultiByteToWideChar from the ANSI code page (both Windows 2000's):
// - OpenEntryBelow: the entry called name directly inside the folder held
//   open by folder (opened with OpenEntry or OpenEntryBelow), opened as
//   itself with OpenEntry's access and sharing. The name is looked up in the
//   folder that handle holds, not by a path: nothing the folder's path
//   passes through is looked at again, and a junction the held folder itself
//   was made into since (its owner can, once it is empty) is not followed.
//   name is one name, compared without regard to case: nullptr for an empty
//   name, one holding a backslash, one that does not convert, or as OpenEntry.
//
// Contract the callers rely on, as NtSetInformationFile with
// FileDispositionInformation gives it (ntdll.dll, mapped into every process
// from Windows NT on; found with GetModuleHandleA and GetProcAddress, never
// loaded):
// - DeleteEntry: marks the entry opened with EntryAccess::Delete for deletion
//   through that handle; it goes as the handle is closed. What is deleted is
//   the entry the handle was opened on, whatever has become of the path since.
//   False, deleting nothing, when it cannot be deleted (read-only, a folder
//   that is not empty) or the entry was not opened to delete.
#pragma once

#include "platform/types.h"

namespace plat {

const uint32_t kAttrReadOnly = 0x1;
const uint32_t kAttrHidden = 0x2;
const uint32_t kAttrSystem = 0x4;
const uint32_t kAttrDirectory = 0x10;
const uint32_t kAttrArchive = 0x20;
const uint32_t kAttrNormal = 0x80;
const uint32_t kAttrReparsePoint = 0x400;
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

enum class EntryAccess { Look, Hold, Delete };
FileHandle OpenEntry(const char* path, EntryAccess access);
FileHandle OpenEntryBelow(FileHandle folder, const char* name, EntryAccess access);
uint32_t EntryAttributes(FileHandle entry);
bool EntryReparseTarget(FileHandle entry, const char* path, char* target, uint32_t capacity);
bool DeleteEntry(FileHandle entry);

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
