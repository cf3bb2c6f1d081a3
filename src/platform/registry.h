// The Windows registry (advapi32), reduced to what the library does with it; each
// function behaves as the call named beside it gives it. Key names are compared
// without regard to case; paths use backslashes. A handle opened without the right
// an operation needs (named on each, as Windows checks it) fails with kErrAccessDenied.
#pragma once

#include "platform/types.h"

namespace plat {

struct RegKeyObject;
typedef RegKeyObject* RegKey;

enum class RegRoot { LocalMachine, ClassesRoot, CurrentUser };

// Access rights with their Win32 values.
const uint32_t kKeyRead = 0x20019;             // KEY_READ
const uint32_t kKeyWrite = 0x20006;            // KEY_WRITE
const uint32_t kKeyAllAccess = 0xF003F;        // KEY_ALL_ACCESS
const uint32_t kKeyDelete = 0x10000;           // DELETE
const uint32_t kKeyQueryValue = 0x0001;        // KEY_QUERY_VALUE
const uint32_t kKeySetValue = 0x0002;          // KEY_SET_VALUE
const uint32_t kKeyCreateSubKey = 0x0004;      // KEY_CREATE_SUB_KEY
const uint32_t kKeyEnumerateSubKeys = 0x0008;  // KEY_ENUMERATE_SUB_KEYS

// RegEnumKeyExA past the last sub-key (ERROR_NO_MORE_ITEMS).
const uint32_t kErrNoMoreItems = 259;

// Longest key name, terminator included.
const uint32_t kMaxKeyName = 256;

// Value types with their Win32 values.
const uint32_t kRegNone = 0;
const uint32_t kRegSz = 1;
const uint32_t kRegExpandSz = 2;
const uint32_t kRegBinary = 3;
const uint32_t kRegDword = 4;

/// OpenKey (RegOpenKeyExA) and OpenSubKey never create a key. They fail with
/// kErrFileNotFound when the key is missing and kErrAccessDenied when the key
/// refuses the access asked for (a key may allow reading and refuse writing).
/// Right: none on the parent; the key opened must grant the access.
uint32_t OpenKey(RegRoot root, const char* path, uint32_t access, RegKey* key);
uint32_t OpenSubKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key);

/// (RegQueryValueExA) Name nullptr or "" is the key's default value. *size is the
/// buffer size in bytes. 0: *size bytes were copied, as stored: a text value may
/// lack its terminator. kErrMoreData: the value did not fit; *size is its length.
/// kErrFileNotFound: no such value. *type (if asked) receives the value's type.
/// Right: kKeyQueryValue (in kKeyRead).
uint32_t QueryValue(RegKey key, const char* name, uint32_t* type, void* data, uint32_t* size);

/// (RegCreateKeyExA, non-volatile, no class) Opens parent\subkey with access,
/// creating it (and any missing keys on the way) when it does not exist. A key
/// that exists but refuses the access fails with kErrAccessDenied.
/// Right: kKeyCreateSubKey on the parent, when a key is created.
uint32_t CreateKey(RegKey parent, const char* subkey, uint32_t access, RegKey* key);

/// (RegSetValueExA) Name nullptr or "" is the default value; size is in bytes as
/// stored, a text's terminator included.
/// Right: kKeySetValue (in kKeyWrite).
uint32_t SetValue(RegKey key, const char* name, uint32_t type, const void* data, uint32_t size);

/// (RegEnumKeyExA) The name of the sub-key at index (0 first) into capacity bytes,
/// terminator included; kErrNoMoreItems past the last one and kErrMoreData when
/// the name does not fit. Deleting a sub-key moves the ones after it down one index.
/// Right: kKeyEnumerateSubKeys (in kKeyRead).
uint32_t EnumSubKey(RegKey key, uint32_t index, char* name, uint32_t capacity);

/// (RegDeleteKeyA) Deletes parent\subkey and its values. The key must hold no
/// sub-keys (kErrAccessDenied otherwise); kErrFileNotFound when it does not exist.
/// A whole tree is deleted by rov::DeleteKeyTree.
/// Right: none on the parent; the key deleted must grant kKeyDelete.
uint32_t DeleteKey(RegKey parent, const char* subkey);

/// Every opened or created key is closed with CloseKey.
void CloseKey(RegKey key);

}  // namespace plat
