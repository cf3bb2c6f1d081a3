// Folder values that entries change things below.
//
// A folder read from an installer property or from the registry is used as the
// start of paths that are deleted, hidden, stamped or written into command
// lines. Only a value that names one place by itself may be used: an empty or
// relative value ("Presvia\", "C:Presvia\") would be taken from the process's
// current folder (or the drive's), which nobody chose.
#pragma once

namespace rov {

// The length of the volume root a full path starts with: 3 for a drive
// letter, a colon and a backslash ("C:\"), or that of "\\server\share" with
// the backslash after it when there is one, server and share being non-empty;
// 0 for anything else. "\\?\" and "\\.\" (the local device namespaces) are
// not a server.
unsigned VolumeRootLength(const char* path);

// True when folder starts with a volume root (VolumeRootLength) and names one
// place by its text alone: backslashes only (Win32 reads "\\?/" and "\\./"
// as the device prefixes), and no "." or ".." part, which would lead out of
// the folder the value seems to name. A Windows Installer folder never has
// either.
bool IsAbsoluteFolder(const char* folder);

// An absolute folder that ends in a backslash of its own (never the trail byte
// of a double-byte character), as the installer's folder values do: the one
// kind of value a relative part may be appended to directly. Without it,
// "C:\Product" + "Projects\" would name a sibling, "C:\ProductProjects\".
bool IsAppendableFolder(const char* folder);

}  // namespace rov
