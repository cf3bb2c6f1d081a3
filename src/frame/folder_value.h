// Folder values that entries change things below.
//
// A folder read from an installer property or from the registry is used as the
// start of paths that are deleted, hidden, stamped or written into command
// lines. Only a value that names one place by itself may be used: an empty or
// relative value ("Presvia\", "C:Presvia\") would be taken from the process's
// current folder (or the drive's), which nobody chose.
#pragma once

namespace rov {

// True when folder starts with a drive letter, a colon and a backslash
// ("C:\"), or with "\\server\share" followed by a backslash or the end of the
// text, server and share being non-empty. "\\?\" and "\\.\" (the local
// device namespaces) are not a server. Separators must be backslashes.
bool IsAbsoluteFolder(const char* folder);

// An absolute folder that ends in a backslash of its own (never the trail byte
// of a double-byte character), as the installer's folder values do: the one
// kind of value a relative part may be appended to directly. Without it,
// "C:\Product" + "Projects\" would name a sibling, "C:\ProductProjects\".
bool IsAppendableFolder(const char* folder);

}  // namespace rov
