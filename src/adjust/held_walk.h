// The steps both ways of changing a file as the system walk by: folders held
// open from the top down, and one part of the way opened below the innermost
// of them, as itself (a reparse point is opened, never followed).
#pragma once

#include "platform/files.h"

namespace rov {

// Folders held at once: the top of the walk and those on the way below it. A
// product folder a few levels down and the deepest way an entry changes take
// about a dozen; a deeper way ends the walk with nothing changed.
const unsigned kMaxHeld = 24;
// Reparse points followed on the way down before it is given up (a loop of
// them would never end; Windows XP and Server 2003 stop after 31, later
// Windows after 63). The way through Vista's compatibility junctions takes two.
const unsigned kMaxTurns = 8;

// One file or folder handle, closed when the holder ends unless let go.
class FileHolder {
public:
    explicit FileHolder(plat::FileHandle file = nullptr) : file_(file) {}
    ~FileHolder() {
        if (file_ != nullptr) plat::CloseFile(file_);
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;

    plat::FileHandle get() const { return file_; }
    // Closes the handle held and holds file instead.
    void Reset(plat::FileHandle file) {
        if (file_ != nullptr) plat::CloseFile(file_);
        file_ = file;
    }
    // Hands the handle to the caller, who closes it from then on.
    plat::FileHandle Release() {
        plat::FileHandle file = file_;
        file_ = nullptr;
        return file;
    }

private:
    plat::FileHandle file_;
};

// The folders held open, from the top down, until the change is made.
class HeldFolders {
public:
    HeldFolders() = default;
    ~HeldFolders() { ReleaseFrom(0); }
    HeldFolders(const HeldFolders&) = delete;
    HeldFolders& operator=(const HeldFolders&) = delete;

    // Takes the folder over; false (and it is closed) when no room is left.
    bool Add(plat::FileHandle folder);
    // Closes all but the first keep.
    void ReleaseFrom(unsigned keep);
    bool Empty() const { return count_ == 0; }
    // The folder held last, inside which the next name is opened.
    plat::FileHandle Innermost() const { return held_[count_ - 1]; }

private:
    plat::FileHandle held_[kMaxHeld] = {};
    unsigned count_ = 0;
};

// What one part of the way is, opened as itself.
enum class Found { Nothing, Folder, File, Link };

// What Examine learnt of a part.
struct Examined {
    plat::FileHandle entry;       // Folder or File: open with the access asked, the caller's to keep or close
    char target[plat::kMaxPath];  // Link: where it leads, as a full DOS path
    bool administrative;          // Link: its owner is the system, Administrators or TrustedInstaller
};

// Opens one part of the way as itself with access, or without it when it is
// refused, to tell what it is. With nothing held the part is opened by its
// path (name), else by its name inside the innermost held folder. A reparse
// point's target (path: the part's path by name) and owner are read and the
// link closed. Nothing: missing, unreadable, or a folder or file that does
// not open with access (a folder that refuses listing is walked only as a
// reparse point, as Windows' compatibility junctions are).
Found Examine(const HeldFolders& held, const char* name, const char* path, plat::EntryAccess access, Examined* found);

}  // namespace rov
