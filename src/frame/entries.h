// Every exported entry, from the one list src/frame/entries.list (add entries
// there; tools/gen_entries.py turns it into entry_list.h at configure time).
//
// ROV_ENTRIES(X) calls X(name, argument bytes, kind) once per entry; the kinds are
//   CA      custom action: uint32_t (InstallerHandle), always 0
//   I16_0   plain, no argument, 16-bit result
//   I16_1   plain, one text, 16-bit result
//   I32_0   plain, no argument, 32-bit result
//   I32_1   plain, one text, 32-bit result
//   I32_2   plain, two texts, 32-bit result
//   TXT_0   plain, no argument, text result
//   TXT_1   plain, one text, text result
// Each is exported as "_name@bytes"; its logic is body::name.
#pragma once

#include "entry_list.h"
#include "platform/types.h"

// An entry's signature with a calling convention (empty for the bodies).
#define ROV_SIGNATURE_CA(cc, name) uint32_t cc name(plat::InstallerHandle session)
#define ROV_SIGNATURE_I16_0(cc, name) int16_t cc name()
#define ROV_SIGNATURE_I16_1(cc, name) int16_t cc name(const char* text)
#define ROV_SIGNATURE_I32_0(cc, name) int32_t cc name()
#define ROV_SIGNATURE_I32_1(cc, name) int32_t cc name(const char* text)
#define ROV_SIGNATURE_I32_2(cc, name) int32_t cc name(const char* text1, const char* text2)
#define ROV_SIGNATURE_TXT_0(cc, name) const char* cc name()
#define ROV_SIGNATURE_TXT_1(cc, name) const char* cc name(const char* text)

// The exports (frame/exports.cpp): each runs its body, then releases what the
// platform bound for the call, so every path of every entry ends there.
#define ROV_DECLARE_ENTRY(name, bytes, kind) extern "C" ROV_SIGNATURE_##kind(ROV_ENTRY, name);
ROV_ENTRIES(ROV_DECLARE_ENTRY)
#undef ROV_DECLARE_ENTRY

// What each entry does, written as body::Name in the entry's own source file.
// An entry that runs another entry's logic calls its body, so the call stays
// one call: nothing is released half-way.
namespace body {
#define ROV_DECLARE_BODY(name, bytes, kind) ROV_SIGNATURE_##kind(, name);
ROV_ENTRIES(ROV_DECLARE_BODY)
#undef ROV_DECLARE_BODY
}  // namespace body
