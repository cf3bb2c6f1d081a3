// Version resources of programs (version.dll); each function behaves as
// GetFileVersionInfoSizeA / GetFileVersionInfoA / VerQueryValueA("\\") give it.
#pragma once

#include "platform/types.h"

namespace plat {

// The fixed version record: each word holds two 16-bit numbers, upper half first.
struct FixedVersion {
    uint32_t file_ms;
    uint32_t file_ls;
    uint32_t product_ms;
    uint32_t product_ls;
};

/// The size of the file's version block, 0 when the file is missing or has no
/// version resource.
uint32_t VersionInfoSize(const char* path);

/// Fills a block of the size asked for; false on failure.
bool VersionInfoRead(const char* path, uint32_t size, void* block);

/// The fixed version record of a block read by VersionInfoRead; false when the
/// block has none.
bool VersionRoot(const void* block, FixedVersion* version);

}  // namespace plat
