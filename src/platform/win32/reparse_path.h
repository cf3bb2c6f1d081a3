// The DOS path a reparse point leads to, from the reparse data Windows keeps
// for it.
//
// Written without <windows.h>: the simulated machine of the native tests keeps
// reparse data as Windows stores it and gives targets through this same code,
// so what a junction or symbolic link leads to is worked out one way.
#pragma once

#include "platform/types.h"

namespace plat {

// substitute: the substitute name of a mount point (junction) or symbolic link
// in the ANSI code page: "\??\C:\...", "\??\UNC\server\share\...", or with
// relative (a symbolic link flagged relative) a path taken from the folder of
// link_path, the full path the link was opened by. target gets the full DOS
// path, "." and ".." parts resolved (EntryReparseTarget in files.h); false
// when the name is not one of these forms or the result does not fit capacity.
bool ReparseDosPath(const char* substitute, bool relative, const char* link_path, char* target, uint32_t capacity);

}  // namespace plat
