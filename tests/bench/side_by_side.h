// The libraries a benchmark compares, copied into one folder under names of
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
    static const int kMost = 8;

    // Copies side-a.dll, side-b.dll, ... in the order given; false when any
    // copy cannot be made. The copies go with the object.
    bool Stage(const char* const* libraries, int count) {
        char temp[MAX_PATH];
        DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp || count > kMost) return false;
        std::snprintf(folder_, sizeof folder_, "%srovendal-bench-%lu", temp, GetCurrentProcessId());
        CreateDirectoryA(folder_, nullptr);
        for (count_ = 0; count_ < count; ++count_) {
            std::snprintf(copies_[count_], sizeof copies_[count_], "%s\\side-%c.dll", folder_, 'a' + count_);
            if (!CopyFileA(libraries[count_], copies_[count_], FALSE)) return false;
        }
        return true;
    }
    bool Stage(const char* library, const char* floor) {
        const char* both[] = {library, floor};
        return Stage(both, 2);
    }
    ~SideBySide() {
        for (int i = 0; i <= count_ && i < kMost; ++i) DeleteFileA(copies_[i]);
        RemoveDirectoryA(folder_);
    }
    const char* copy(int i) const { return copies_[i]; }
    const char* library() const { return copies_[0]; }
    const char* floor() const { return copies_[1]; }

private:
    char folder_[MAX_PATH] = "";
    char copies_[kMost][MAX_PATH + 16] = {};
    int count_ = 0;
};

}  // namespace bench
