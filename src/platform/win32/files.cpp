// File system: kernel32. A FindHandle is the search HANDLE itself, a FileHandle
// the file HANDLE.
#include <windows.h>

#include "platform/files.h"

namespace plat {

namespace {

void CopyEntry(const WIN32_FIND_DATAA& data, FindEntry* entry) {
    entry->attributes = data.dwFileAttributes;
    uint32_t i = 0;
    for (; i + 1 < sizeof(entry->name) && data.cFileName[i] != '\0'; ++i) entry->name[i] = data.cFileName[i];
    entry->name[i] = '\0';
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

void SetThreadError(uint32_t code) { SetLastError(code); }

uint32_t SystemDirectory(char* buffer, uint32_t capacity) {
    return GetSystemDirectoryA(buffer, capacity);
}

uint32_t WindowsDirectory(char* buffer, uint32_t capacity) {
    return GetSystemWindowsDirectoryA(buffer, capacity);
}

}  // namespace plat
