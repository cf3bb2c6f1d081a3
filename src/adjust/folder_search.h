// Walking one folder's entries by a search pattern.
//
// Every entry that walks a folder by its path goes through these, so the
// rules about dot entries, separators and paths that do not fit live in one
// place.
#pragma once

#include "platform/files.h"

namespace rov {

// A search over the entries of one folder. The current entry is valid while
// HasEntry() is true; the search is closed by the next Start and when the
// object ends.
class FolderSearch {
public:
    FolderSearch() = default;
    ~FolderSearch() { Close(); }
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;

    // Ends any search in progress and opens one on pattern (nullptr: "*.*"); its
    // first entry becomes the current one. The root folder is the folder part of
    // the pattern's full path. False when the search does not open, or when the
    // full path cannot be formed (the thread's last error is then
    // ERROR_INVALID_NAME).
    bool Start(const char* pattern);

    // Moves to the next entry; false (and no current entry) when none is left.
    bool Advance();

    // True once Start was tried, whether or not the search opened.
    bool Started() const { return state_ != State::None; }
    bool HasEntry() const { return more_; }
    bool IsFolder() const { return more_ && (entry_.attributes & plat::kAttrDirectory) != 0; }
    // The "." and ".." entries a folder lists for itself and its parent.
    bool IsDotEntry() const;
    // The current entry's name, or "" without one.
    const char* EntryName() const { return more_ ? entry_.name : ""; }
    // The root folder, a separator unless the root ends in one, and the entry's
    // name; false (path "") when it does not fit capacity.
    bool EntryPath(char* path, uint32_t capacity) const;

private:
    enum class State { None, Invalid, Open };
    void Close();

    plat::FindEntry entry_ = {};
    char root_[plat::kMaxPath] = "";
    char separator_ = '\\';
    plat::FindHandle handle_ = nullptr;
    State state_ = State::None;
    bool more_ = false;
};

// Gives the next subfolder of folder (other than "." and "..") in the order the
// system lists them, its full path in path; files are passed over. The first
// call on a fresh walk starts the search on folder + "\*.*", and its first entry
// counts like every other. False when no subfolder is left or the search does
// not start. A subfolder whose path does not fit capacity is passed over.
bool NextSubfolder(FolderSearch* walk, const char* folder, char* path, uint32_t capacity);

}  // namespace rov
