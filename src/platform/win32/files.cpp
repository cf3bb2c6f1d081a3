// File system: kernel32. A FindHandle is the search HANDLE itself, a FileHandle
// the file HANDLE.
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
    bool look = access == EntryAccess::Look;
    DWORD rights = access == EntryAccess::Hold     ? FILE_READ_DATA | FILE_READ_ATTRIBUTES
                   : access == EntryAccess::Delete ? DELETE | FILE_READ_ATTRIBUTES
                                                   : FILE_READ_ATTRIBUTES;
    // Sharing is only enforced against an open that asks for data or deletion,
    // which is why a hold asks to read the data (or to delete).
    DWORD sharing = look ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
    HANDLE h = CreateFileA(path, rights, sharing, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | kOpenReparsePoint, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<FileHandle>(h);
}

uint32_t EntryAttributes(FileHandle entry) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(entry), &info)) return kInvalidAttributes;
    return info.dwFileAttributes;
}

bool DeleteEntry(FileHandle entry) {
    // ntdll is in every process before any other module; a module handle of
    // it never loads anything. SetFileInformationByHandle (Vista on) would do
    // the same; this one call covers Windows 2000 too.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    SetInformationFile set =
        ntdll != nullptr ? reinterpret_cast<SetInformationFile>(
                               reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")))
                         : nullptr;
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
