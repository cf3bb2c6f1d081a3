// Version resources of programs (version.dll).
//
// Contract the callers rely on, as GetFileVersionInfoSizeA / GetFileVersionInfoA /
// VerQueryValueA("\\") give it:
// - VersionInfoSize: the size of the file's version block, 0 when the file is
//   missing or has no version resource.
// - VersionInfoRead: fills a block of the size asked for; false on failure.
// - VersionRoot: the fixed version record of a block read by VersionInfoRead;
//   false when the block has none.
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

uint32_t VersionInfoSize(const char* path);
bool VersionInfoRead(const char* path, uint32_t size, void* block);
bool VersionRoot(const void* block, FixedVersion* version);

}  // namespace plat
