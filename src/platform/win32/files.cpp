// File system: kernel32, and ntdll for opening below a held folder and
// deleting through a handle. A FindHandle is the search HANDLE itself, a
// FileHandle the file HANDLE.
#include <windows.h>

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

// A function of ntdll, which is in every process before any other module: a
// module handle of it never loads anything.
void* NtdllFunction(const char* name) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr ? reinterpret_cast<void*>(GetProcAddress(ntdll, name)) : nullptr;
}

// Sharing is only enforced against an open that asks for data or deletion,
// which is why a hold asks to read the data (or to delete).
DWORD EntryRights(EntryAccess access) {
    return access == EntryAccess::Hold     ? FILE_READ_DATA | FILE_READ_ATTRIBUTES
           : access == EntryAccess::Delete ? DELETE | FILE_READ_ATTRIBUTES
                                           : FILE_READ_ATTRIBUTES;
}
DWORD EntrySharing(EntryAccess access) {
    return access == EntryAccess::Look ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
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

bool SetAttributes(const char* path, uint32_t attributes) {
    return SetFileAttributesA(path, attributes) != FALSE;
}

bool FullPathName(const char* path, char* buffer, uint32_t capacity) {
    DWORD n = GetFullPathNameA(path, capacity, buffer, nullptr);
    return n != 0 && n < capacity;
}

FileHandle OpenForWriting(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<FileHandle>(h);
}

bool SetWriteTime(FileHandle file, uint64_t utc_file_time) {
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(utc_file_time);
    t.dwHighDateTime = static_cast<DWORD>(utc_file_time >> 32);
    return SetFileTime(reinterpret_cast<HANDLE>(file), nullptr, nullptr, &t) != FALSE;
}

void CloseFile(FileHandle file) { CloseHandle(reinterpret_cast<HANDLE>(file)); }

bool RemoveFile(const char* path) { return DeleteFileA(path) != FALSE; }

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
    if (n <= 1) return nullptr;
    for (int i = 0; i < n - 1; ++i) {
        if (wide[i] == L'\\') return nullptr;
    }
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
