// Libraries of the system folder, by full path, and the per-call binding of
// the installer, version and Internet libraries.
#include "platform/win32/system_library.h"

#include "platform/bound_libraries.h"

namespace win32 {

namespace {

const char* const kBoundFiles[kBoundLibraryCount] = {"msi.dll", "version.dll", "wininet.dll"};

// Per library: the module bound for this call, and whether binding was tried
// (a library that is missing is tried once per call, not once per operation).
HMODULE g_bound[kBoundLibraryCount];
bool g_tried[kBoundLibraryCount];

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
    if (!g_tried[library]) {
        g_tried[library] = true;
        g_bound[library] = LoadSystemModule(kBoundFiles[library]);
    }
    if (g_bound[library] == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetProcAddress(g_bound[library], name);
}

}  // namespace win32

namespace plat {

void ReleaseBoundLibraries() {
    for (int i = 0; i < win32::kBoundLibraryCount; ++i) {
        if (win32::g_bound[i] != nullptr) FreeLibrary(win32::g_bound[i]);
        win32::g_bound[i] = nullptr;
        win32::g_tried[i] = false;
    }
}

}  // namespace plat
