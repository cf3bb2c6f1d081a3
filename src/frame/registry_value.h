// Registry values read the way the library reads them: without checking the
// stored type, into a fixed buffer, never past it.
#pragma once

#include "platform/registry.h"

namespace rov {

// Owns an open key and closes it on every path out of the scope.
class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder() {
        if (key_ != nullptr) plat::CloseKey(key_);
    }
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;

    // Opens root\path with the given access; false when the key does not open.
    bool Open(plat::RegRoot root, const char* path, uint32_t access);
    plat::RegKey get() const { return key_; }

private:
    plat::RegKey key_ = nullptr;
};

// Reads a value as text into capacity bytes. A value stored without terminator is
// terminated when room is left; one that fills the buffer exactly without a
// terminator, or that is longer, does not fit and the read fails (buffer "").
bool ReadRegText(plat::RegKey key, const char* name, char* buffer, uint32_t capacity);

// Reads a value into 4 bytes as a 32-bit number (any stored type of at most 4 bytes).
bool ReadRegNumber(plat::RegKey key, const char* name, uint32_t* number);

}  // namespace rov
