// The Windows registry (advapi32), reduced to what the library does with it.
//
// Contract the callers rely on, as RegOpenKeyExA / RegQueryValueExA give it:
// - Key names are compared without regard to case; paths use backslashes.
// - OpenKey never creates a key. It fails with kErrFileNotFound when the key is
//   missing and kErrAccessDenied when the key refuses the access asked for (a key
//   may allow reading and refuse writing).
// - QueryValue: name nullptr or "" is the key's default value. *size is the
//   buffer size in bytes. 0: *size bytes were copied, as stored: a text value may
//   lack its terminator. kErrMoreData: the value did not fit; *size is its length.
//   kErrFileNotFound: no such value. *type (if asked) receives the value's type.
// - Every opened key is closed with CloseKey.
#pragma once

#include "platform/types.h"

namespace plat {

struct RegKeyObject;
typedef RegKeyObject* RegKey;

enum class RegRoot { LocalMachine, ClassesRoot, CurrentUser };

// Access rights with their Win32 values.
const uint32_t kKeyRead = 0x20019;       // KEY_READ
const uint32_t kKeyWrite = 0x20006;      // KEY_WRITE
const uint32_t kKeyAllAccess = 0xF003F;  // KEY_ALL_ACCESS

// Value types with their Win32 values.
const uint32_t kRegNone = 0;
const uint32_t kRegSz = 1;
const uint32_t kRegExpandSz = 2;
const uint32_t kRegBinary = 3;
const uint32_t kRegDword = 4;

uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key);
uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size);
void CloseKey(RegKey key);

}  // namespace plat
