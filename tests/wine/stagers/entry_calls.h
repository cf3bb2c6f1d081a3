// Calling any export of the library blindly, from its entry list.
//
// The host programs under Wine call every entry of ROV_ENTRIES by its decorated
// name.  A custom action gets the installer handle it is given (0 when there
// is no installation: every property read fails and every write is ignored).
// A plain entry that takes texts gets short texts naming nothing on the test
// machine (a product code nobody installed, a folder nobody has).
#pragma once

#include <cstdint>
#include <cstring>

#include "host/entry_info.h"

namespace calls {

using Entry = rov::EntryInfo;

inline constexpr const auto& kEntries = rov::kEntryTable;

inline const Entry* Find(const char* name) { return rov::FindEntry(name); }

inline const char kUnknownProduct[] = "{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}";

// The text arguments of a plain entry.
inline void Texts(const Entry& e, const char** first, const char** second) {
    *first = "RovendalAbiCheck";
    *second = "AbiCheckFeature";
    static const char* const take_product_code[] = {"_GetProductInstallStateWSE@4", "_TarnwickInstalled@4",
                                                    "_VANTYXFeatureCheck@8"};
    for (const char* n : take_product_code)
        if (std::strcmp(n, e.export_name) == 0) *first = kUnknownProduct;
}

// Entries whose every call opens a document or program through the shell: the
// handle-balance runner repeats them fewer times.
inline bool StartsPrograms(const Entry& e) { return (e.changes & rov::kStartsProgram) != 0; }

// Entries that show a message box when the machine is staged for them: the
// handle-balance runner repeats them fewer times (each box waits for its answer).
inline bool AsksTheUser(const Entry& e) { return std::strcmp(e.name, "_CloseHoltrunPatch@4") == 0; }

// Entries that may wait for the user in a message box (answered by the host,
// some 0.2 s each under Wine): the handle-balance runner repeats them fewer times.
inline bool ShowsMessageBox(const Entry& e) {
    static const char* const names[] = {"_RemoveBinFile@4"};
    for (const char* n : names)
        if (std::strcmp(n, e.name) == 0) return true;
    return false;
}

// The arguments of one call as machine words; returns how many.
inline int Arguments(const Entry& e, uintptr_t installer_handle, uintptr_t args[2]) {
    const char* first;
    const char* second;
    Texts(e, &first, &second);
    args[0] = args[1] = 0;
    if (rov::IsCustomAction(e)) {
        args[0] = installer_handle;
        return 1;
    }
    int n = rov::TextCount(e);
    if (n > 0) args[0] = reinterpret_cast<uintptr_t>(first);
    if (n > 1) args[1] = reinterpret_cast<uintptr_t>(second);
    return n;
}

}  // namespace calls
