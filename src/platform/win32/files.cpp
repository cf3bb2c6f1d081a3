// File system by kernel32, and advapi32 for an entry's owner; what only ntdll
// does (opening below a held folder, listing it, changing and deleting
// through a handle) is in native_files.cpp. A FindHandle is the search HANDLE
// itself, a FileHandle the file HANDLE.
#include <windows.h>
#include <aclapi.h>

#include "platform/files.h"
#include "platform/win32/native_files.h"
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
const DWORD kOpenReparsePoint = 0x00200000;  // FILE_FLAG_OPEN_REPARSE_POINT
const DWORD kGetReparsePoint = 0x000900A8;   // FSCTL_GET_REPARSE_POINT
const DWORD kTagMountPoint = 0xA0000003;     // IO_REPARSE_TAG_MOUNT_POINT
const DWORD kTagSymbolicLink = 0xA000000C;   // IO_REPARSE_TAG_SYMLINK
const ULONG kSymbolicLinkRelative = 0x1;     // SYMLINK_FLAG_RELATIVE
const DWORD kNoBestFitChars = 0x400;         // WC_NO_BEST_FIT_CHARS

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
    {1,
     6,
     {0, 0, 0, 0, 0, 5},
     {80, 956008885u, 3418522649u, 1831038044u, 1853292631u, 2271478464u}},  // TrustedInstaller
};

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

void FindClose(FindHandle search) { ::FindClose(reinterpret_cast<HANDLE>(search)); }

uint32_t GetAttributes(const char* path) { return GetFileAttributesA(path); }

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

uint32_t EntryAttributes(FileHandle entry) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(entry), &info)) return kInvalidAttributes;
    return info.dwFileAttributes;
}

bool EntryOwnedByAdministration(FileHandle entry) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR security = nullptr;
    if (GetSecurityInfo(reinterpret_cast<HANDLE>(entry), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &security) != ERROR_SUCCESS) {
        return false;
    }
    bool administrative = false;
    for (const KnownSid& known : kAdministrativeOwners) {
        if (owner != nullptr && EqualSid(owner, const_cast<KnownSid*>(&known))) administrative = true;
    }
    LocalFree(security);
    return administrative;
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

uint32_t SystemDirectory(char* buffer, uint32_t capacity) { return GetSystemDirectoryA(buffer, capacity); }

uint32_t WindowsDirectory(char* buffer, uint32_t capacity) { return GetSystemWindowsDirectoryA(buffer, capacity); }

}  // namespace plat
