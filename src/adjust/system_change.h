// Changing a file or folder as the system, below folders others can write.
//
// A deferred action runs as the system, while a standard user may be able to
// write the folders it changes (a product installed directly below the drive
// root, or a folder the user made before the installation). Its owner can
// turn any part of the way into a junction, or the target into a link, before
// the call or between any two of its steps, to steer the change onto a system
// file. So what is changed is reached this way:
//
// - From the volume root ("C:\" or "\\server\share\"), the one part opened by
//   its path; every part below it is opened by its name inside the folder
//   held above it (plat::OpenEntryBelow), as itself: a reparse point is
//   opened, never followed by the file system.
// - Each folder on the way stays held, sharing reading only, until the
//   change is made, so none can be renamed, removed or replaced by a link.
// - A reparse point on the way is passed only when its owner is the system,
//   Administrators or TrustedInstaller: one an administrator or Windows made
//   (Windows' compatibility junctions, a junction made to move the product).
//   The walk then starts again at its target's volume root. A reparse point
//   anyone else owns, one whose target cannot be read, and a target that is
//   itself a reparse point change nothing.
// - The target is changed only through the handle it was opened and checked
//   on (plat::SetEntryBasics, plat::DeleteEntry), whatever became of its path.
//
// Listings take their names from the held folder itself (plat::NextEntryBelow)
// and open each one below it.
#pragma once

#include "adjust/held_walk.h"
#include "platform/files.h"

namespace rov {

// One entry reached as above, open with the folders held above it until it
// is closed (at the latest when the object ends).
class ReachedEntry {
public:
    ReachedEntry() = default;
    ~ReachedEntry() { Close(); }
    ReachedEntry(const ReachedEntry&) = delete;
    ReachedEntry& operator=(const ReachedEntry&) = delete;

    // Opens the entry at path, a full path below a drive or share (parts
    // joined by backslashes, a doubled one read as one, none "." or ".."),
    // with access. False when it is missing, does not open with access, or
    // the way is refused.
    bool Open(const char* path, plat::EntryAccess access);
    void Close();
    plat::FileHandle get() const { return entry_.get(); }

private:
    HeldFolders held_;
    FileHolder entry_;  // closed before the folders above it
};

// The attributes of an entry reached or opened below a held folder,
// when it is a plain file (want_folder false) or a plain folder (true);
// kInvalidAttributes for anything else, a reparse point included.
uint32_t PlainAttributes(plat::FileHandle entry, bool want_folder);

// Sets the file's last-write time to now (UTC), leaving its creation and
// last-access times. Its attributes are made normal first, through a handle
// of their own, so a read-only file can be written; that change stays even
// when the file then does not open for writing (as when another program has
// it open).
void StampWriteTime(const char* path);

}  // namespace rov
