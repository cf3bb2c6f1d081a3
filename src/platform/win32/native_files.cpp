#include "platform/win32/native_files.h"

namespace plat {

namespace {

const DWORD kNoBestFitChars = 0x400;  // WC_NO_BEST_FIT_CHARS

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
                                        void* information, ULONG length, int kind, BOOLEAN single, CountedName* mask,
                                        BOOLEAN restart);

// A function of ntdll, which is in every process before any other module: a
// module handle of it never loads anything.
void* NtdllFunction(const char* name) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr ? reinterpret_cast<void*>(GetProcAddress(ntdll, name)) : nullptr;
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
           : access == EntryAccess::Write                               ? 0
                                                                        : all;
}

FileHandle OpenEntryBelow(FileHandle folder, const char* name, EntryAccess access) {
    OpenFile open = reinterpret_cast<OpenFile>(NtdllFunction("NtOpenFile"));
    if (open == nullptr || folder == nullptr) return nullptr;
    // The name as CreateFileA would convert it; a byte that is no character
    // of the code page refuses the name rather than stand for another one.
    WCHAR wide[kMaxPath];
    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, kMaxPath);
    if (n <= 1 || !IsOneName(wide, n - 1)) return nullptr;
    CountedName counted = {static_cast<USHORT>((n - 1) * sizeof(WCHAR)), static_cast<USHORT>(n * sizeof(WCHAR)), wide};
    ObjectAttributes attributes = {
        sizeof(attributes), reinterpret_cast<HANDLE>(folder), &counted, kCaseInsensitive, nullptr, nullptr};
    IoStatus io = {};
    HANDLE h = nullptr;
    // CreateFileA asks for SYNCHRONIZE too, which synchronous I/O needs.
    if (open(&h, EntryRights(access) | SYNCHRONIZE, &attributes, &io, EntrySharing(access),
             kSynchronousIo | kForBackupIntent | kOpenReparsePointOption) < 0) {
        return nullptr;
    }
    return reinterpret_cast<FileHandle>(h);
}

bool DeleteEntry(FileHandle entry) {
    // SetFileInformationByHandle (Vista on) would do the same; this one call
    // covers Windows 2000 too.
    SetInformationFile set = reinterpret_cast<SetInformationFile>(NtdllFunction("NtSetInformationFile"));
    if (set == nullptr) return false;
    IoStatus io = {};
    Disposition disposition = {TRUE};
    return set(reinterpret_cast<HANDLE>(entry), &io, &disposition, sizeof(disposition), kFileDispositionInformation) >=
           0;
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

}  // namespace plat
