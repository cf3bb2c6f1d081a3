// Deleting a file only through folders held open inside one root folder.
//
// For an elevated delete inside a folder that belongs to someone else (a
// user's profile): its owner can turn any folder on the way into a junction,
// or the file into a link, at any moment, to steer the delete onto a file of
// their choosing elsewhere. What is deleted is reached this way:
//
// - The root is opened by its path, as itself: it must be a plain folder, not
//   a reparse point. This is the one open by a path; everything after it is
//   opened by its name inside the folder held above it (plat::OpenEntryBelow),
//   so nothing the walk has passed is looked up again.
// - Each folder on the way stays held, sharing reading only, from its check
//   until the delete is done, so none can be renamed, removed or replaced by
//   a link. A held folder its owner empties and makes a junction in place is
//   not followed: the next name is looked up in the folder the handle holds.
// - A reparse point on the way is followed only when its target lies inside
//   the root (as Vista's "Local Settings" and "Application Data" lead into
//   "AppData\Local"): the walk starts again in the held root, by the names of
//   the target, then the names still to go after the link, at most kMaxTurns
//   times. Any other reparse point, one whose target cannot be read, a folder
//   that cannot be held and is no reparse point, or a file where a folder
//   should be, ends the walk with nothing deleted.
// - The file is opened as itself (a link is not followed) with the right to
//   delete it, checked through that handle to be a plain file, and deleted
//   through the same handle, which was held from the check on.
//
// Every handle is closed before the function returns.
#pragma once

namespace rov {

// Deletes the file root\below. below is the way from root: names joined by
// single backslashes, none of them empty, "." or "..". True when the file
// was deleted; false (nothing deleted) when it is missing, cannot be deleted,
// the way leaves root, or root\below does not fit the path limit.
bool DeleteInsideFolder(const char* root, const char* below);

}  // namespace rov
