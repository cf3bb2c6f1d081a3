// Pointing a loaded module's import of one function at a stand-in, for tests
// that must keep the library away from the network or make a system function
// fault where it is called.
//
// The library imports only the five protected system DLLs; the installer,
// version and Internet libraries it binds per call with GetProcAddress. A
// function of one of those is replaced through the same call: the module's
// GetProcAddress import is pointed at a stand-in that hands back the
// replacement for that function of that library, and asks the next
// GetProcAddress (a stager's own stand-in, or the system's) for everything else.
#pragma once

#include <windows.h>

#include <cstring>

#include "host/import_slot.h"
#include "platform/bound_libraries.h"

namespace wtest {

namespace detail {

// The libraries the library binds at run time rather than imports.
inline bool BoundAtRunTime(const char* dll) {
    for (const char* bound : plat::kBoundLibraryFiles)
        if (_stricmp(dll, bound) == 0) return true;
    return false;
}

struct BoundStandIn {
    const char* dll;
    const char* function;
    const void* replacement;
};

// Process-wide: the stand-ins registered so far (a test process loads one
// library), and the GetProcAddress the stand-in passes everything else to.
inline BoundStandIn g_bound[64];
inline int g_bound_count = 0;
inline HMODULE g_bound_module = nullptr;  // whose GetProcAddress slot holds the stand-in
inline FARPROC(WINAPI* g_next_get_proc)(HMODULE, LPCSTR) = &GetProcAddress;

// A name's module: the library loaded under that file name, whatever folder
// it came from.
inline bool IsModule(HMODULE module, const char* dll) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    const char* name = std::strrchr(path, '\\');
    return _stricmp(name != nullptr ? name + 1 : path, dll) == 0;
}

inline FARPROC WINAPI BoundGetProcAddress(HMODULE module, LPCSTR name) {
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) != 0) {
        for (int i = 0; i < g_bound_count; ++i) {
            const BoundStandIn& b = g_bound[i];
            if (std::strcmp(b.function, name) == 0 && IsModule(module, b.dll))
                return reinterpret_cast<FARPROC>(const_cast<void*>(b.replacement));
        }
    }
    return g_next_get_proc(module, name);
}

}  // namespace detail

// Replaces the module's use of dll!function with replacement: its import, or,
// for a function of a library it binds at run time, what its GetProcAddress
// hands back. False when the module can reach no such function this way: a
// stager that could no longer stage its case fails rather than skip.
inline bool PatchImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
    using GetProc = FARPROC(WINAPI*)(HMODULE, LPCSTR);
    // Once the stand-in holds the GetProcAddress slot, a stager's own
    // GetProcAddress goes behind it.
    if (_stricmp(dll, "kernel32.dll") == 0 && std::strcmp(function, "GetProcAddress") == 0 &&
        detail::g_bound_count > 0 && detail::g_bound_module == module) {
        detail::g_next_get_proc = reinterpret_cast<GetProc>(const_cast<void*>(replacement));
        return true;
    }
    if (detail::g_bound_module != module) detail::g_bound_count = 0;  // a library loaded afresh
    bool imports_dll = false;
    if (ULONG_PTR* slot = rov::FindImportSlot(module, dll, function, &imports_dll)) {
        rov::WriteImportSlot(slot, replacement);
        return true;
    }
    if (imports_dll || !detail::BoundAtRunTime(dll)) return false;
    for (int i = 0; i < detail::g_bound_count; ++i) {
        detail::BoundStandIn& b = detail::g_bound[i];
        if (_stricmp(b.dll, dll) == 0 && std::strcmp(b.function, function) == 0) {
            b.replacement = replacement;
            return true;
        }
    }
    if (detail::g_bound_count == static_cast<int>(sizeof(detail::g_bound) / sizeof(detail::g_bound[0]))) return false;
    if (detail::g_bound_count == 0) {
        // The first stand-in takes the GetProcAddress slot; what it held (a
        // stager's stand-in put there earlier, or the system's) comes next.
        bool imports_kernel32 = false;
        ULONG_PTR* slot = rov::FindImportSlot(module, "kernel32.dll", "GetProcAddress", &imports_kernel32);
        if (slot == nullptr) return false;
        detail::g_next_get_proc = reinterpret_cast<GetProc>(*slot);
        rov::WriteImportSlot(slot, reinterpret_cast<const void*>(&detail::BoundGetProcAddress));
        detail::g_bound_module = module;
    }
    detail::g_bound[detail::g_bound_count++] = {dll, function, replacement};
    return true;
}

}  // namespace wtest
