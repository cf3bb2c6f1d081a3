// File system: kernel32. A FindHandle is the search HANDLE itself.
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

uint32_t SystemDirectory(char* buffer, uint32_t capacity) {
    return GetSystemDirectoryA(buffer, capacity);
}

}  // namespace plat
