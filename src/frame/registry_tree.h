// Deleting a key with everything below it, through calls every supported
// Windows has: RegDeleteKeyA removes one key without sub-keys, so the sub-keys
// go first, deepest first.
#pragma once

#include "platform/registry.h"

namespace rov {

// Deletes parent\subkey with all its sub-keys and values. The parent handle
// needs no right of its own (one opened for DELETE only will do); each key
// below must let its sub-keys be listed, and each key must let itself be
// deleted. A key that refuses is passed over and its siblings are still
// deleted: what is deleted stays deleted. Returns the result of deleting
// parent\subkey itself (kErrFileNotFound when it does not exist,
// kErrAccessDenied when it, or something below it, could not be deleted).
// Every key opened on the way is closed again.
uint32_t DeleteKeyTree(plat::RegKey parent, const char* subkey);

}  // namespace rov
