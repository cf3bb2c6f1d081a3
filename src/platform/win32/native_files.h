// The file calls only ntdll makes, with the records Windows 2000's driver
// kit keeps: opening an entry below a folder held open, listing that folder,
// and changing or deleting an entry through its handle (files.h). ntdll is in
// every process before any other module, so it is found, never loaded.
#pragma once

#include <windows.h>

#include "platform/files.h"

namespace plat {

// The rights and sharing of an EntryAccess, the same for an open by path
// (CreateFileA) and one below a held folder (NtOpenFile).
DWORD EntryRights(EntryAccess access);
DWORD EntrySharing(EntryAccess access);

}  // namespace plat
