// Every entry as a host program sees it, and the one way to call an entry
// whose address the host holds (GetProcAddress under Windows, the linked
// function in the native tests).
//
// The table comes from src/frame/entries.list through entry_list.h: name,
// argument bytes, kind, the installer properties the entry reads and writes,
// what it changes on the machine, how long it may block, and whether (and
// from which data) a package runs it deferred.  Used by the test
// hosts and by rovendal-run; not part of the DLL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entry_list.h"
#include "platform/types.h"

namespace rov {

struct EntryInfo {
    const char* export_name;  // "_Name@N"
    const char* name;         // "Name"
    int bytes;
    EntryKind kind;
    const char* kind_name;  // "CA", "I16_0", ... as the entry list spells it
    const char* reads;      // installer properties, comma-separated ("" none)
    const char* writes;     // installer properties, comma-separated ("" none)
    uint32_t changes;       // kChanges* bits
    const char* blocks;     // how long it may wait ("" returns at once)
    bool deferred;          // a machine change a package runs in its script, as the system
    const char* data;       // the properties its deferred action's data carries, comma-separated
};

#define ROV_ENTRY_INFO(name, bytes, kind, reads, writes, changes, blocks, deferred, data) \
    {"_" #name "@" #bytes, #name, bytes, EntryKind::kind, #kind, reads, writes, changes, blocks, deferred, data},
inline constexpr EntryInfo kEntryTable[] = {ROV_ENTRY_DETAILS(ROV_ENTRY_INFO)};
#undef ROV_ENTRY_INFO

// By its decorated export name, or by its bare name.
inline const EntryInfo* FindEntry(const char* name) {
    for (const EntryInfo& e : kEntryTable)
        if (std::strcmp(e.export_name, name) == 0 || std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

inline bool IsCustomAction(const EntryInfo& e) { return e.kind == EntryKind::CA; }
inline bool HasTextResult(const EntryInfo& e) { return e.kind == EntryKind::TXT_0 || e.kind == EntryKind::TXT_1; }
inline bool HasNarrowResult(const EntryInfo& e) { return e.kind == EntryKind::I16_0 || e.kind == EntryKind::I16_1; }
// How many texts a plain entry takes (a custom action takes the installer handle).
inline int TextCount(const EntryInfo& e) {
    switch (e.kind) {
        case EntryKind::I16_1:
        case EntryKind::I32_1:
        case EntryKind::TXT_1:
            return 1;
        case EntryKind::I32_2:
            return 2;
        default:
            return 0;
    }
}
// Changes nothing and returns at once: safe to run on any machine, any time.
inline bool IsHarmless(const EntryInfo& e) { return e.changes == 0 && e.blocks[0] == '\0'; }

struct Result {
    int32_t number;    // a custom action's status, or the 16-bit (sign-extended) or 32-bit result
    const char* text;  // the text result of a TXT entry
};

// Calls the entry at fn with the installer handle (custom actions) or the first
// TextCount(e) texts (missing ones are null pointers), through its exact type.
inline Result Call(void* fn, const EntryInfo& e, plat::InstallerHandle session, const char* const* texts,
                   size_t count) {
    const char* t[2] = {count > 0 ? texts[0] : nullptr, count > 1 ? texts[1] : nullptr};
    Result r = {0, nullptr};
    switch (e.kind) {
        case EntryKind::CA:
            r.number = static_cast<int32_t>(reinterpret_cast<uint32_t(ROV_ENTRY*)(plat::InstallerHandle)>(fn)(session));
            break;
        case EntryKind::I16_0:
            r.number = reinterpret_cast<int16_t(ROV_ENTRY*)()>(fn)();
            break;
        case EntryKind::I16_1:
            r.number = reinterpret_cast<int16_t(ROV_ENTRY*)(const char*)>(fn)(t[0]);
            break;
        case EntryKind::I32_0:
            r.number = reinterpret_cast<int32_t(ROV_ENTRY*)()>(fn)();
            break;
        case EntryKind::I32_1:
            r.number = reinterpret_cast<int32_t(ROV_ENTRY*)(const char*)>(fn)(t[0]);
            break;
        case EntryKind::I32_2:
            r.number = reinterpret_cast<int32_t(ROV_ENTRY*)(const char*, const char*)>(fn)(t[0], t[1]);
            break;
        case EntryKind::TXT_0:
            r.text = reinterpret_cast<const char*(ROV_ENTRY*)()>(fn)();
            break;
        case EntryKind::TXT_1:
            r.text = reinterpret_cast<const char*(ROV_ENTRY*)(const char*)>(fn)(t[0]);
            break;
    }
    return r;
}

}  // namespace rov
