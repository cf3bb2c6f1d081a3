// File versions read from a program's version resource, and their order.
#pragma once

#include "frame/file_version.h"

namespace rov {

// The fixed file version: high word major (upper 16 bits) and minor, low word
// build (upper 16 bits) and revision. Compared as one 64-bit number.
struct FileVersion {
    uint32_t high;
    uint32_t low;
};

// a.b.c.d as a FileVersion.
constexpr FileVersion MakeFileVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision) {
    return FileVersion{(major << 16) | (minor & 0xFFFF), (build << 16) | (revision & 0xFFFF)};
}
inline uint32_t FileMajor(FileVersion v) { return v.high >> 16; }
inline uint32_t FileRevision(FileVersion v) { return v.low & 0xFFFF; }

// Reads the fixed file version of the file at path. A missing file, one without a
// version resource, or a resource without a fixed record is a Failure; the
// version block is allocated for the read and freed before returning.
VersionStatus ReadFileVersion(const char* path, FileVersion* version);

// 1 when a is greater, -1 when a is lower, 0 when equal.
int CompareFileVersions(FileVersion a, FileVersion b);

}  // namespace rov
