// Libraries of the system folder, by full path, and the per-call binding of
// the installer, version and Internet libraries.
#include "platform/win32/system_library.h"

#include "platform/bound_libraries.h"

namespace win32 {

namespace {

// The threads inside an export, each with the records of its calls in
// progress, outermost first. A thread's outermost call claims a free slot
// with an interlocked compare-exchange and gives it up as it returns; only
// the owning thread reads or writes a claimed slot's calls, so a thread finds
// its own call without a lock and no other thread ever sees it half made.
// The records live here, not in the exports' frames, which then hold nothing
// to guard. Nothing is set up at load: a TlsAlloc index would need freeing at
// unload (a script host that loads the library for every call would run out
// of indexes), and implicit thread-local storage does not work in a library
// loaded at run time on Windows XP and 2003.
//
// More calls on one thread than kCallDepth (an export called from inside a
// bound library's function, and so on), or more threads than kThreadSlots
// inside the library at once, is far past any host's use; such a call binds
// nothing, so its operations fail as they do without the library, and it
// never waits.
const int kCallDepth = 4;
const int kThreadSlots = 128;

struct ThreadSlot {
    volatile LONG thread;  // the owning thread's id; 0: free (no thread has id 0)
    int depth;             // the thread's calls in progress, those past kCallDepth included
    plat::CallBindings calls[kCallDepth];
};

ThreadSlot g_threads[kThreadSlots];

ThreadSlot* OwnSlot(LONG thread) {
    for (int i = 0; i < kThreadSlots; ++i) {
        if (g_threads[i].thread == thread) return &g_threads[i];
    }
    return nullptr;
}

ThreadSlot* ClaimSlot(LONG thread) {
    for (int i = 0; i < kThreadSlots; ++i) {
        if (g_threads[i].thread == 0 && InterlockedCompareExchange(&g_threads[i].thread, thread, 0) == 0) {
            return &g_threads[i];
        }
    }
    return nullptr;
}

LONG ThisThread() { return static_cast<LONG>(GetCurrentThreadId()); }

}  // namespace

HMODULE LoadSystemModule(const char* file) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    // The system folder is a drive's root only in theory; no doubled separator.
    if (path[length - 1] != '\\') path[length++] = '\\';
    UINT i = 0;
    for (; file[i] != '\0'; ++i) {
        if (length + i + 1 >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return nullptr;
        }
        path[length + i] = file[i];
    }
    path[length + i] = '\0';
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC BoundFunction(BoundLibrary library, const char* name) {
    ThreadSlot* slot = OwnSlot(ThisThread());
    plat::CallBindings* call = slot != nullptr && slot->depth <= kCallDepth ? &slot->calls[slot->depth - 1] : nullptr;
    if (call == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!call->tried[library]) {
        call->tried[library] = true;
        call->module[library] = LoadSystemModule(plat::kBoundLibraryFiles[library]);
    }
    if (call->module[library] == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(static_cast<HMODULE>(call->module[library]), name);
}

}  // namespace win32

namespace plat {

void BeginCall() {
    const LONG me = win32::ThisThread();
    win32::ThreadSlot* slot = win32::OwnSlot(me);
    if (slot == nullptr) {
        slot = win32::ClaimSlot(me);
        if (slot == nullptr) return;
        slot->depth = 0;
    }
    if (++slot->depth > win32::kCallDepth) return;
    CallBindings& call = slot->calls[slot->depth - 1];
    for (int i = 0; i < kBoundLibraryCount; ++i) {
        call.module[i] = nullptr;
        call.tried[i] = false;
    }
}

void EndCall() {
    const LONG me = win32::ThisThread();
    win32::ThreadSlot* slot = win32::OwnSlot(me);
    // A call that found no free slot was never the thread's call.
    if (slot == nullptr) return;
    if (slot->depth <= win32::kCallDepth) {
        CallBindings& call = slot->calls[slot->depth - 1];
        for (int i = 0; i < kBoundLibraryCount; ++i) {
            if (call.module[i] != nullptr) FreeLibrary(static_cast<HMODULE>(call.module[i]));
            call.module[i] = nullptr;
        }
    }
    if (--slot->depth == 0) InterlockedExchange(&slot->thread, 0);
}

}  // namespace plat
