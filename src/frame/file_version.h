// Versions of programs on disk, read the two ways the library reads them, and
// the one version type the library compares.
//
// ReadVersionRecord owns the version.dll contract (size, block, root query): it
// asks for the size of the program's version resource, allocates a block of that
// size with plat::Allocate, reads the resource into it, queries the root block
// ("\") for the fixed version record and frees the block on every path. Any
// failing step (no file, no resource, no memory, unreadable block, no fixed
// record) leaves *version untouched.
//
// ReadFileVersionText owns the MsiGetFileVersionA contract the way ReadProperty
// owns MsiGetPropertyA's: true only when the installer reports the file's
// version as a whole text within capacity characters (terminator included);
// otherwise false with an empty buffer.
//
// Both take the path as it is: building it within the path limit is the
// caller's business (a path that does not fit is a program not found).
#pragma once

#include "platform/version.h"

namespace rov {

enum class VersionStatus { Success, InvalidArgument, OutOfMemory, Failure };

// The fixed record of the file at path. InvalidArgument for no path or no
// output; Failure covers a missing file, one without a version resource and a
// resource without a fixed record.
VersionStatus ReadVersionRecord(const char* path, plat::FixedVersion* version);

inline bool ReadFixedVersion(const char* path, plat::FixedVersion* version) {
    return ReadVersionRecord(path, version) == VersionStatus::Success;
}

// One version of a program (its file version or its product version): four
// 16-bit numbers, major.minor.build.revision.
struct VersionNumbers {
    uint16_t major;
    uint16_t minor;
    uint16_t build;
    uint16_t revision;
};

// major.minor from the most-significant word (upper half first), build.revision
// from the least-significant word.
inline VersionNumbers ProductNumbers(const plat::FixedVersion& v) {
    return VersionNumbers{static_cast<uint16_t>(v.product_ms >> 16), static_cast<uint16_t>(v.product_ms & 0xFFFF),
                          static_cast<uint16_t>(v.product_ls >> 16), static_cast<uint16_t>(v.product_ls & 0xFFFF)};
}
inline VersionNumbers FileNumbers(const plat::FixedVersion& v) {
    return VersionNumbers{static_cast<uint16_t>(v.file_ms >> 16), static_cast<uint16_t>(v.file_ms & 0xFFFF),
                          static_cast<uint16_t>(v.file_ls >> 16), static_cast<uint16_t>(v.file_ls & 0xFFFF)};
}

// 1 when a is greater, -1 when a is lower, 0 when equal: number by number from
// major down, which orders the record's two words as one unsigned 64-bit number.
int CompareVersions(const VersionNumbers& a, const VersionNumbers& b);

bool ReadFileVersionText(const char* path, char* buffer, uint32_t capacity);

}  // namespace rov
