// The file system: wildcard search, attributes, full paths, and entries
// opened as themselves with where a reparse point leads and who owns it
// (kernel32, advapi32; below a folder held open, ntdll), listed, changed and
// deleted through the handle they were checked on (ntdll).
//
// Each function's contract, beside it, is what the callers rely on, as the
// Windows call named there gives it (all of them Windows 2000's). A path
// longer than the path limit is not found. ntdll.dll is mapped into every
// process from Windows NT on: its functions are found with GetModuleHandleA
// and GetProcAddress, never loaded.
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

/// As FindFirstFileA: takes a pattern "folder\name" whose last part may hold
/// "?" (one character) and "*" (any run); names match without regard to case.
/// A last part ending in ".*" also takes names without an extension, so "*.*"
/// lists every entry. A slash separates like a backslash. A doubled backslash
/// before the name finds the same entries. It lists "." and ".." in a folder
/// other than a drive root. No match or no folder: returns false and nothing
/// needs closing. Otherwise the first entry is in *entry and the search is
/// closed with FindClose.
bool FindFirst(const char* pattern, FindHandle* search, FindEntry* entry);
/// As FindNextFileA: the next entry, or false when the listing is done.
bool FindNext(FindHandle search, FindEntry* entry);
void FindClose(FindHandle search);

/// As GetFileAttributesA: kInvalidAttributes when the path does not exist.
uint32_t GetAttributes(const char* path);

/// As GetFullPathNameA: the absolute form of path (relative to the current
/// folder, "." and ".." parts resolved, "/" read as "\"); the file need not
/// exist. False when it cannot be formed or does not fit capacity (terminator
/// included); the buffer then holds nothing usable.
bool FullPathName(const char* path, char* buffer, uint32_t capacity);

struct FileObject;
typedef FileObject* FileHandle;

/// Closes a handle OpenEntry or OpenEntryBelow gave.
void CloseFile(FileHandle file);

/// What an entry is opened for, with the sharing it grants others.
///
/// Look asks only to read attributes: it opens whatever the entry's security
/// or other programs' sharing say, and keeps no one from anything.
///
/// Hold also asks to read the data (list the folder) and shares reading only:
/// while it is open no other program can delete, rename or write the entry; it
/// fails where security denies reading the data (Windows' own compatibility
/// junctions deny listing to everyone) or another program holds the entry
/// open for writing or deleting.
///
/// Delete holds it the same way but asks for the right to delete it rather
/// than to read its data: it fails where neither the entry's security nor its
/// folder's lets the caller delete it, or another program has it open for
/// writing or without sharing deletion.
///
/// The accesses of a change made through the handle keep the sharing of the
/// by-path call they stand for: Attributes reads and writes attributes and
/// times and shares everything (as SetFileAttributesA); Write opens for
/// writing with no sharing (as CreateFileA with GENERIC_WRITE and no sharing):
/// it fails on a read-only file and on one another program has open; Remove
/// may delete the entry and write its attributes, sharing everything (as
/// DeleteFileA): it fails where the entry may not be deleted or another
/// program has it open without sharing deletion.
///
/// Every access may also read the entry's owner.
enum class EntryAccess { Look, Hold, Delete, Attributes, Write, Remove };

/// As CreateFileA with FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS
/// (OPEN_EXISTING): the file or folder at path itself, opened with access. A
/// reparse point (junction, mount point, symbolic link) that is the path's
/// last part is opened, not followed; those before it on the path are
/// followed, as in every path. nullptr when nothing is at path or it does not
/// open. Closed with CloseFile.
FileHandle OpenEntry(const char* path, EntryAccess access);

/// As NtOpenFile with the folder's handle as the root its name is taken from
/// and FILE_OPEN_REPARSE_POINT, the name in UTF-16 by MultiByteToWideChar from
/// the ANSI code page: the entry called name directly inside the folder held
/// open by folder (opened with OpenEntry or OpenEntryBelow), opened as itself
/// with OpenEntry's access and sharing. The name is looked up in the folder
/// that handle holds, not by a path: nothing the folder's path passes through
/// is looked at again, and a junction the held folder itself was made into
/// since (its owner can, once it is empty) is not followed. name is one name,
/// compared without regard to case: nullptr for an empty name, "." or "..",
/// one holding a backslash, a slash or a colon (a stream), one that does not
/// convert, or as OpenEntry.
FileHandle OpenEntryBelow(FileHandle folder, const char* name, EntryAccess access);

/// As GetFileInformationByHandle: the opened entry's attribute bits,
/// kAttrReparsePoint on a reparse point; kInvalidAttributes when they cannot
/// be read.
uint32_t EntryAttributes(FileHandle entry);

/// As DeviceIoControl with FSCTL_GET_REPARSE_POINT: where the reparse point
/// opened by path leads, as a full DOS path ("C:\..." or "\\server\share..."),
/// "." and ".." parts resolved: a junction's or mount point's target, an
/// absolute symbolic link's target, or a relative symbolic link's target
/// taken from the folder of path (as Windows takes it, by the text of path).
/// False for any other kind of reparse point, a target outside the drive
/// letters and UNC shares (a volume named by its GUID, an object-manager
/// folder such as "\RPC Control"), a target holding characters the ANSI code
/// page lacks, and one that does not fit capacity.
bool EntryReparseTarget(FileHandle entry, const char* path, char* target, uint32_t capacity);

/// As NtSetInformationFile with FileDispositionInformation: marks the entry
/// opened with EntryAccess::Delete or Remove for deletion through that handle;
/// it goes as the handle is closed. What is deleted is the entry the handle
/// was opened on, whatever has become of the path since. False, deleting
/// nothing, when it cannot be deleted (read-only, a folder that is not empty)
/// or the entry was not opened to delete.
bool DeleteEntry(FileHandle entry);

/// As NtQueryDirectoryFile on a folder held open (FileDirectoryInformation,
/// one entry at a time), the names in the ANSI code page: the next entry
/// listed by the folder held open by folder (opened with EntryAccess::Hold),
/// from its first when first is true: its name and attribute bits (a folder
/// other than a volume root lists "." and ".." too), in the order the file
/// system keeps them. A name the ANSI code page cannot hold character for
/// character is passed over (it could be opened by no name the library has).
/// False when no entry is left or the folder cannot be listed.
bool NextEntryBelow(FileHandle folder, bool first, FindEntry* entry);

/// As GetSecurityInfo (OWNER_SECURITY_INFORMATION) and EqualSid: true when
/// the owner of the opened entry is the system (S-1-5-18), the Administrators
/// group (S-1-5-32-544) or TrustedInstaller (S-1-5-80-956008885-3418522649-
/// 1831038044-1853292631-2271478464): only an administrator, or Windows
/// itself, made it. False for any other owner and when the owner cannot be
/// read.
bool EntryOwnedByAdministration(FileHandle entry);

/// As NtSetInformationFile with FileBasicInformation: through the handle
/// (EntryAccess::Attributes, Write or Remove), sets the attribute bits to
/// exactly attributes unless it is 0 (kAttrNormal alone clears them all; the
/// directory and reparse-point bits are the entry's own, not the caller's)
/// and the last-write time to write_time, a UTC file time, unless it is 0;
/// the creation and last-access times stay as they are. False when nothing
/// could be changed.
bool SetEntryBasics(FileHandle entry, uint32_t attributes, uint64_t write_time);

/// ERROR_INVALID_NAME, for a path that cannot be made whole.
const uint32_t kErrInvalidName = 123;
/// As SetLastError: the calling thread's last-error code.
void SetThreadError(uint32_t code);

/// The Windows system directory (GetSystemDirectoryA): the length copied, or 0
/// on failure; a result >= capacity means the buffer was too small.
uint32_t SystemDirectory(char* buffer, uint32_t capacity);

/// The Windows folder all users share (GetSystemWindowsDirectoryA, not the
/// per-user folder GetWindowsDirectoryA gives under Terminal Services), with
/// SystemDirectory's result.
uint32_t WindowsDirectory(char* buffer, uint32_t capacity);

}  // namespace plat
