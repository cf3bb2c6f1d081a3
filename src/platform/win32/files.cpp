// File system: kernel32, advapi32 for an entry's owner, and ntdll for
// opening below a held folder, listing it, and changing and deleting through a
// handle. A FindHandle is the search HANDLE itself, a FileHandle the file HANDLE.
#include <windows.h>
#include <aclapi.h>

#include "platform/files.h"
#include "platform/win32/reparse_path.h"

namespace plat {

namespace {

void CopyEntry(const WIN32_FIND_DATAA& data, FindEntry* entry) {
    entry->attributes = data.dwFileAttributes;
    uint32_t i = 0;
    for (; i + 1 < sizeof(entry->name) && data.cFileName[i] != '\0'; ++i) entry->name[i] = data.cFileName[i];
    entry->name[i] = '\0';
}

// The reparse data as FSCTL_GET_REPARSE_POINT gives it, with Windows 2000's
// values (its headers keep the layout to the driver kit). Mount points and
// symbolic links start alike; a symbolic link has a flags word before its names.
const DWORD kOpenReparsePoint = 0x00200000;      // FILE_FLAG_OPEN_REPARSE_POINT
const DWORD kGetReparsePoint = 0x000900A8;       // FSCTL_GET_REPARSE_POINT
const DWORD kTagMountPoint = 0xA0000003;         // IO_REPARSE_TAG_MOUNT_POINT
const DWORD kTagSymbolicLink = 0xA000000C;       // IO_REPARSE_TAG_SYMLINK
const ULONG kSymbolicLinkRelative = 0x1;         // SYMLINK_FLAG_RELATIVE
const DWORD kNoBestFitChars = 0x400;             // WC_NO_BEST_FIT_CHARS

struct ReparseHeader {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset;  // in bytes, from the start of the names
    WORD substitute_length;  // in bytes, no terminator
    WORD print_offset;
    WORD print_length;
};

// Room for a target that fits the path limit, its printed name beside it, in
// UTF-16, with the headers; a longer one would not fit the path limit either.
// Kept under a page so the frame needs no stack probe of its own.
const DWORD kReparseRoom = 2048;

// NtSetInformationFile and its FileDispositionInformation record, with
// Windows 2000's values (the driver kit's headers keep them).
struct IoStatus {
    union {
        LONG status;
        void* pointer;
    };
    ULONG_PTR information;
};
struct Disposition {
    BOOLEAN delete_file;
};
const int kFileDispositionInformation = 13;
// FileBasicInformation: a time of 0 and attributes of 0 leave it as it is.
struct BasicInformation {
    LARGE_INTEGER creation_time;
    LARGE_INTEGER last_access_time;
    LARGE_INTEGER last_write_time;
    LARGE_INTEGER change_time;
    ULONG attributes;
};
const int kFileBasicInformation = 4;
// The bits SetFileAttributesA may set (FILE_ATTRIBUTE_VALID_SET_FLAGS).
const ULONG kSettableAttributes = 0x31A7;
typedef LONG(NTAPI* SetInformationFile)(HANDLE file, IoStatus* io, void* information, ULONG length, int kind);

// NtOpenFile and the records it takes, with the same headers' values: a name
// counted in bytes, taken from the folder open as root, and the options
// CreateFileA sets for FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT
// on a handle without overlapped I/O.
struct CountedName {
    USHORT length;
    USHORT maximum_length;
    WCHAR* buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE root;
    CountedName* name;
    ULONG attributes;
    void* security_descriptor;
    void* security_quality_of_service;
};
const ULONG kCaseInsensitive = 0x40;               // OBJ_CASE_INSENSITIVE
const ULONG kSynchronousIo = 0x20;                 // FILE_SYNCHRONOUS_IO_NONALERT
const ULONG kForBackupIntent = 0x4000;             // FILE_OPEN_FOR_BACKUP_INTENT
const ULONG kOpenReparsePointOption = 0x00200000;  // FILE_OPEN_REPARSE_POINT
typedef LONG(NTAPI* OpenFile)(HANDLE* file, ACCESS_MASK access, ObjectAttributes* attributes, IoStatus* io,
                              ULONG sharing, ULONG options);

// NtQueryDirectoryFile and its FileDirectoryInformation record, one entry at
// a time: room for the longest name a file system keeps (255 characters).
struct DirectoryInformation {
    ULONG next_entry_offset;
    ULONG file_index;
    LARGE_INTEGER times[4];
    LARGE_INTEGER end_of_file;
    LARGE_INTEGER allocation_size;
    ULONG attributes;
    ULONG name_length;  // in bytes
    WCHAR name[256];
};
const int kFileDirectoryInformation = 1;
typedef LONG(NTAPI* QueryDirectoryFile)(HANDLE file, HANDLE event, void* apc, void* context, IoStatus* io,
                                        void* information, ULONG length, int kind, BOOLEAN single,
                                        CountedName* mask, BOOLEAN restart);

// The owners that only an administrator or Windows itself can give a link,
// laid out as SIDs are (revision 1, NT authority 5), so Windows 2000 compares
// them without a SID being made at run time.
struct KnownSid {
    BYTE revision;
    BYTE count;
    BYTE authority[6];
    DWORD sub[6];
};
const KnownSid kAdministrativeOwners[] = {
    {1, 1, {0, 0, 0, 0, 0, 5}, {18}},       // the system
    {1, 2, {0, 0, 0, 0, 0, 5}, {32, 544}},  // Administrators
    {1, 6, {0, 0, 0, 0, 0, 5}, {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u}},  // TrustedInstaller
};

// A function of ntdll, which is in every process before any other module: a
// module handle of it never loads anything.
void* NtdllFunction(const char* name) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr ? reinterpret_cast<void*>(GetProcAddress(ntdll, name)) : nullptr;
}

// Sharing is only enforced against an open that asks for data or deletion,
// which is why a hold asks to read the data (or to delete). Every open may
// read the owner, for a reparse point met on the way.
DWORD EntryRights(EntryAccess access) {
    DWORD rights = access == EntryAccess::Hold         ? FILE_READ_DATA
                   : access == EntryAccess::Delete     ? DELETE
                   : access == EntryAccess::Attributes ? FILE_WRITE_ATTRIBUTES
                   : access == EntryAccess::Write      ? FILE_GENERIC_WRITE
                   : access == EntryAccess::Remove     ? DELETE | FILE_WRITE_ATTRIBUTES
                                                       : 0;
    return rights | FILE_READ_ATTRIBUTES | READ_CONTROL;
}
DWORD EntrySharing(EntryAccess access) {
    const DWORD all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return access == EntryAccess::Hold || access == EntryAccess::Delete ? FILE_SHARE_READ
           : access == EntryAccess::Write                                ? 0
                                                                         : all;
}

// A name the walk may open below a folder: one name, not the folder itself
// or its parent, and no stream.
bool IsOneName(const WCHAR* name, int length) {
    if (length == 0 || (name[0] == L'.' && (length == 1 || (length == 2 && name[1] == L'.')))) return false;
    for (int i = 0; i < length; ++i) {
        if (name[i] == L'\\' || name[i] == L'/' || name[i] == L':') return false;
    }
    return true;
}

}  // namespace

bool FindFirst(const char* pattern, FindHandle* search, FindEntry* entry) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        *search = nullptr;
        return false;
    }
    *search = reinterpret_cast<FindHandle>(h);
    CopyEntry(data, entry);
    return true;
}

bool FindNext(FindHandle search, FindEntry* entry) {
    WIN32_FIND_DATAA data;
    if (!FindNextFileA(reinterpret_cast<HANDLE>(search), &data)) return false;
    CopyEntry(data, entry);
    return true;
}

void FindClose(FindHandle search) {
    ::FindClose(reinterpret_cast<HANDLE>(search));
}

uint32_t GetAttributes(const char* path) {
    return GetFileAttributesA(path);
}

bool FullPathName(const char* path, char* buffer, uint32_t capacity) {
    DWORD n = GetFullPathNameA(path, capacity, buffer, nullptr);
    return n != 0 && n < capacity;
}

void CloseFile(FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

FileHandle OpenEntry(const char* path, EntryAccess access) {
    HANDLE h = CreateFileA(path, EntryRights(access), EntrySharing(access), nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | kOpenReparsePoint, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<FileHandle>(h);
}

FileHandle OpenEntryBelow(FileHandle folder, const char* name, EntryAccess access) {
    OpenFile open = reinterpret_cast<OpenFile>(NtdllFunction("NtOpenFile"));
    if (open == nullptr || folder == nullptr) return nullptr;
    // The name as CreateFileA would convert it; a byte that is no character
    // of the code page refuses the name rather than stand for another one.
    WCHAR wide[kMaxPath];
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, kMaxPath);
    if (n <= 1 || !IsOneName(wide, n - 1)) return nullptr;
    CountedName counted = {static_cast<USHORT>((n - 1) * sizeof(WCHAR)), static_cast<USHORT>(n * sizeof(WCHAR)),
                           wide};
    ObjectAttributes attributes = {sizeof(attributes), reinterpret_cast<HANDLE>(folder), &counted, kCaseInsensitive,
                                   nullptr, nullptr};
    IoStatus io = {};
    HANDLE h = nullptr;
    // CreateFileA asks for SYNCHRONIZE too, which synchronous I/O needs.
    if (open(&h, EntryRights(access) | SYNCHRONIZE, &attributes, &io, EntrySharing(access),
             kSynchronousIo | kForBackupIntent | kOpenReparsePointOption) < 0) {
        return nullptr;
    }
    return reinterpret_cast<FileHandle>(h);
}

uint32_t EntryAttributes(FileHandle entry) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(entry), &info)) return kInvalidAttributes;
    return info.dwFileAttributes;
}

bool DeleteEntry(FileHandle entry) {
    // SetFileInformationByHandle (Vista on) would do the same; this one call
    // covers Windows 2000 too.
    SetInformationFile set = reinterpret_cast<SetInformationFile>(NtdllFunction("NtSetInformationFile"));
    if (set == nullptr) return false;
    IoStatus io = {};
    Disposition disposition = {TRUE};
    return set(reinterpret_cast<HANDLE>(entry), &io, &disposition, sizeof(disposition),
               kFileDispositionInformation) >= 0;
}

bool NextEntryBelow(FileHandle folder, bool first, FindEntry* entry) {
    QueryDirectoryFile query = reinterpret_cast<QueryDirectoryFile>(NtdllFunction("NtQueryDirectoryFile"));
    if (query == nullptr) return false;
    DirectoryInformation info;
    for (BOOLEAN restart = first ? TRUE : FALSE;; restart = FALSE) {
        IoStatus io = {};
        // The end of the listing is a warning status, negative like an error.
        if (query(reinterpret_cast<HANDLE>(folder), nullptr, nullptr, nullptr, &io, &info, sizeof(info),
                  kFileDirectoryInformation, TRUE, nullptr, restart) < 0) {
            return false;
        }
        BOOL defaulted = FALSE;
        int n = WideCharToMultiByte(CP_ACP, kNoBestFitChars, info.name, static_cast<int>(info.name_length / 2),
                                    entry->name, sizeof(entry->name) - 1, nullptr, &defaulted);
        if (n <= 0 || defaulted) continue;
        entry->name[n] = '\0';
        entry->attributes = info.attributes;
        return true;
    }
}

bool EntryOwnedByAdministration(FileHandle entry) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(reinterpret_cast<HANDLE>(entry), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                        nullptr, nullptr, nullptr, &security) != ERROR_SUCCESS) {
        return false;
    }
    bool administrative = false;
    for (const KnownSid& known : kAdministrativeOwners) {
        if (owner != nullptr && EqualSid(owner, const_cast<KnownSid*>(&known))) administrative = true;
    }
    LocalFree(security);
    return administrative;
}

bool SetEntryBasics(FileHandle entry, uint32_t attributes, uint64_t write_time) {
    SetInformationFile set = reinterpret_cast<SetInformationFile>(NtdllFunction("NtSetInformationFile"));
    if (set == nullptr) return false;
    BasicInformation basic = {};
    basic.last_write_time.QuadPart = static_cast<LONGLONG>(write_time);
    if (attributes != 0) {
        // As SetFileAttributesA: only the settable bits, and "normal" for none.
        basic.attributes = attributes & kSettableAttributes;
        if (basic.attributes == 0) basic.attributes = FILE_ATTRIBUTE_NORMAL;
    }
    IoStatus io = {};
    return set(reinterpret_cast<HANDLE>(entry), &io, &basic, sizeof(basic), kFileBasicInformation) >= 0;
}

bool EntryReparseTarget(FileHandle entry, const char* path, char* target, uint32_t capacity) {
    union {
        ReparseHeader header;
        BYTE bytes[kReparseRoom];
    } data;
    DWORD got = 0;
    if (!DeviceIoControl(reinterpret_cast<HANDLE>(entry), kGetReparsePoint, nullptr, 0, &data, sizeof(data), &got,
                         nullptr) ||
        got < sizeof(ReparseHeader)) {
        return false;
    }
    const ReparseHeader& h = data.header;
    DWORD names = sizeof(ReparseHeader);
    bool relative = false;
    if (h.tag == kTagSymbolicLink) {
        ULONG flags;
        if (got < names + sizeof(flags)) return false;
        CopyMemory(&flags, data.bytes + names, sizeof(flags));
        relative = (flags & kSymbolicLinkRelative) != 0;
        names += sizeof(flags);
    } else if (h.tag != kTagMountPoint) {
        return false;
    }
    DWORD start = names + h.substitute_offset;
    DWORD length = h.substitute_length;
    if (length == 0 || length % 2 != 0 || start % 2 != 0 || start + length > got) return false;

    // The name in the ANSI code page, only when every character has its own
    // there: a best-fit stand-in (a full-width backslash for "\") would name
    // another path than the link does.
    char substitute[kMaxPath];
    BOOL defaulted = FALSE;
    int n = WideCharToMultiByte(CP_ACP, kNoBestFitChars, reinterpret_cast<const WCHAR*>(data.bytes + start),
                                static_cast<int>(length / 2), substitute, sizeof(substitute) - 1, nullptr, &defaulted);
    if (n <= 0 || defaulted) return false;
    substitute[n] = '\0';
    for (int i = 0; i < n; ++i) {
        if (substitute[i] == '\0') return false;
    }
    return ReparseDosPath(substitute, relative, path, target, capacity);
}

void SetThreadError(uint32_t code) { SetLastError(code); }

uint32_t SystemDirectory(char* buffer, uint32_t capacity) {
    return GetSystemDirectoryA(buffer, capacity);
}

uint32_t WindowsDirectory(char* buffer, uint32_t capacity) {
    return GetSystemWindowsDirectoryA(buffer, capacity);
}

}  // namespace plat
