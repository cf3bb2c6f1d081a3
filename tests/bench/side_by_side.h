// The two libraries a benchmark compares, copied into one folder under names of
// the same length. Under Wine, finding and opening a library by its path is a
// good share of a load (a few hundred microseconds, more for a deeper folder or
// another file system), so two libraries timed from different folders differ
// by where they lie, not by what they are. The installer, too, loads a custom
// action's library from a copy in a temporary folder.
#pragma once

#include <windows.h>

#include <cstdio>

namespace bench {

class SideBySide {
public:
    // False when either copy cannot be made; the copies go with the object.
    bool Stage(const char* library, const char* floor) {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp) return false;
        std::snprintf(folder_, sizeof folder_, "%srovendal-bench-%lu", temp, GetCurrentProcessId());
        std::snprintf(library_, sizeof library_, "%s\\side-a.dll", folder_);
        std::snprintf(floor_, sizeof floor_, "%s\\side-b.dll", folder_);
        CreateDirectoryA(folder_, nullptr);
        return CopyFileA(library, library_, FALSE) && CopyFileA(floor, floor_, FALSE);
    }
    ~SideBySide() {
        DeleteFileA(library_);
        DeleteFileA(floor_);
        RemoveDirectoryA(folder_);
    }
    const char* library() const { return library_; }
    const char* floor() const { return floor_; }

private:
    char folder_[MAX_PATH] = "";
    char library_[MAX_PATH + 16] = "";
    char floor_[MAX_PATH + 16] = "";
};

}  // namespace bench
