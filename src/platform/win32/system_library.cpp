// Libraries of the system folder, by full path, and the per-call binding of
// the installer, version and Internet libraries.
#include "platform/win32/system_library.h"

#include "platform/bound_libraries.h"
#include "platform/win32/call_slots.h"

namespace win32 {

namespace {

// The threads inside an export, each with the records of its calls in
// progress (platform/win32/call_slots.h). The records live here, not in the
// exports' frames, which then hold nothing to guard. Nothing is set up at
// load: a TlsAlloc index would need freeing at unload (a script host that
// loads the library for every call would run out of indexes), and implicit
// thread-local storage does not work in a library loaded at run time on
// Windows XP and 2003.
plat::CallTable g_calls;

uint32_t ThisThread() { return static_cast<uint32_t>(GetCurrentThreadId()); }

void ReleaseModule(int, void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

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
    plat::CallBindings* call = plat::InnermostCall(plat::SlotOf(&g_calls, ThisThread()));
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
    // The top of this thread's stack, from its thread information block, and
    // this call's place on it: below the frame of the export that called.
    const NT_TIB* tib = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
    const CallPlace place = {win32::ThisThread(), reinterpret_cast<uintptr_t>(tib->StackBase),
                             reinterpret_cast<uintptr_t>(__builtin_frame_address(0))};
    BeginCallAt(&win32::g_calls, place, &win32::ReleaseModule);
}

void EndCall() { EndCallOf(&win32::g_calls, win32::ThisThread(), &win32::ReleaseModule); }

}  // namespace plat
