// System libraries bound for one call of an export.
//
// The installer (msi.dll), version (version.dll) and Internet (wininet.dll)
// libraries are not imported: the library would otherwise fail to load on a
// machine that lacks one of them, and a script host, which loads the library
// afresh for every call, would pay for loading all three on every call. The
// platform layer binds each of them by its full path in the Windows system
// folder the first time an operation of this call needs it (so a copy planted
// beside the host program is never the one loaded) and keeps it until
// ReleaseBoundLibraries. A library or function that cannot be bound makes the
// operation fail as the Windows call itself fails.
//
// - ReleaseBoundLibraries: releases every library bound since the last release.
//   Every export calls it once, as the last thing before it returns
//   (frame/exports.cpp), so nothing stays bound between calls and a call binds
//   each library at most once.
//
// The binding lives in one process-wide table, as the hosts call one entry at
// a time: the installer runs custom actions one after another, the script
// runtime from its one thread.
#pragma once

namespace plat {

void ReleaseBoundLibraries();

}  // namespace plat
