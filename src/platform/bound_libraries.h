// System libraries bound for one call of an export, and the pair of calls that
// brackets an export's body on the calling thread.
#pragma once

namespace plat {

/// The installer (msi.dll), version (version.dll) and Internet (wininet.dll)
/// libraries are not imported: the library would otherwise fail to load on a
/// machine that lacks one of them, and a script host, which loads the library
/// afresh for every call, would pay for loading all three on every call. The
/// platform layer binds each of them by its full path in the Windows system
/// folder the first time an operation of a call needs it (so a copy planted
/// beside the host program is never the one loaded) and keeps it until that
/// call ends. A library or function that cannot be bound makes the operation
/// fail as the Windows call itself fails.
enum BoundLibrary { kInstallerLibrary, kVersionLibrary, kInternetLibrary, kBoundLibraryCount };
// Each library's file in the system folder, in the order of BoundLibrary.
constexpr const char* kBoundLibraryFiles[kBoundLibraryCount] = {"msi.dll", "version.dll", "wininet.dll"};

/// One call's bindings. Between BeginCall and EndCall a call binds each library
/// at most once (a missing library is tried once per call).
struct CallBindings {
    void* module[kBoundLibraryCount];  // each library bound for this call; nullptr: none
    bool tried[kBoundLibraryCount];    // binding was tried (a missing library is not tried again)
};

/// Each call owns its bindings, in a record the platform layer keeps for the
/// calling thread, so that an export's own frame holds nothing
/// (frame/exports.cpp):
///
///   plat::BeginCall();
///   ... the entry's body ...
///   plat::EndCall();
///
/// From BeginCall on, this thread's operations bind into a new record. A call
/// made on the same thread while another is in progress (a host's callback that
/// calls an export from inside a bound library's function) runs inside it: its
/// own bindings until its EndCall, then the outer call's again.
///
/// A call that never reaches its EndCall (an exception its host catches, as from
/// a plain entry handed a bad text pointer, or the end of its thread) holds its
/// record only while it is on the thread's stack. The next BeginCall on the
/// thread ends such records and releases what they bound: those of calls that
/// started where the new call starts or deeper (a call in progress started above
/// every call made inside it), and all of them when the thread's stack is another
/// one than the records were made on (a new thread given a dead one's id; the
/// stack's top, NT_TIB's StackBase, tells them apart).
///
/// Windows Installer runs custom actions on threads of their own, an asynchronous
/// action while others of the same loaded library run, and a script host may call
/// from several threads: no call ever releases, or sees half made, a binding of
/// another call.
void BeginCall();

/// Releases exactly what this thread's innermost call bound, once each, and ends
/// that call.
void EndCall();

}  // namespace plat
