// A loaded module's import slots, for host programs that point the library's
// use of a system function at a stand-in of their own (the tests' stagers;
// import_recorder.h for the hosts that record through them and put them
// back).  Not part of the DLL.
#pragma once

#include <windows.h>

#include <cstring>

namespace rov {

// The import slot of dll!function (imported by name), or nullptr.
// *imports_dll: whether the module imports dll at all.
inline ULONG_PTR* FindImportSlot(HMODULE module, const char* dll, const char* function, bool* imports_dll) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    *imports_dll = false;
    // A module without an import directory has no descriptors: its entry's
    // zero address would make the walk read the module's own headers.
    if (imports.VirtualAddress == 0 || imports.Size == 0) return nullptr;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        if (_stricmp(reinterpret_cast<char*>(base + d->Name), dll) != 0) continue;
        *imports_dll = true;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<char*>(by_name->Name), function) == 0)
                return reinterpret_cast<ULONG_PTR*>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Calls visit(context, dll, function, slot) for every import of the module
// taken by name, in the order of its import table.
inline void ForEachImportSlot(HMODULE module,
                              void (*visit)(void* context, const char* dll, const char* function, ULONG_PTR* slot),
                              void* context) {
    BYTE* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0) return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            visit(context, reinterpret_cast<const char*>(base + d->Name), reinterpret_cast<const char*>(by_name->Name),
                  reinterpret_cast<ULONG_PTR*>(&slots->u1.Function));
        }
    }
}

inline void WriteImportSlot(ULONG_PTR* slot, const void* replacement) {
    DWORD old = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &old);
    *slot = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(slot, sizeof(*slot), old, &old);
}

}  // namespace rov
