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
// Each is exported as "_name@bytes".
#pragma once

#include "entry_list.h"
#include "platform/types.h"

#define ROV_SIGNATURE_CA(name) uint32_t ROV_ENTRY name(plat::InstallerHandle session)
#define ROV_SIGNATURE_I16_0(name) int16_t ROV_ENTRY name()
#define ROV_SIGNATURE_I16_1(name) int16_t ROV_ENTRY name(const char* text)
#define ROV_SIGNATURE_I32_0(name) int32_t ROV_ENTRY name()
#define ROV_SIGNATURE_I32_1(name) int32_t ROV_ENTRY name(const char* text)
#define ROV_SIGNATURE_I32_2(name) int32_t ROV_ENTRY name(const char* text1, const char* text2)
#define ROV_SIGNATURE_TXT_0(name) const char* ROV_ENTRY name()
#define ROV_SIGNATURE_TXT_1(name) const char* ROV_ENTRY name(const char* text)

#define ROV_DECLARE_ENTRY(name, bytes, kind) extern "C" ROV_SIGNATURE_##kind(name);
ROV_ENTRIES(ROV_DECLARE_ENTRY)
#undef ROV_DECLARE_ENTRY
