#include "frame/file_version.h"

#include "platform/installer.h"
#include "platform/memory.h"

namespace rov {

VersionStatus ReadVersionRecord(const char* path, plat::FixedVersion* version) {
    if (path == nullptr || version == nullptr) return VersionStatus::InvalidArgument;
    uint32_t size = plat::VersionInfoSize(path);
    if (size == 0) return VersionStatus::Failure;
    void* block = plat::Allocate(size);
    if (block == nullptr) return VersionStatus::OutOfMemory;

    plat::FixedVersion found;
    bool ok = plat::VersionInfoRead(path, size, block) && plat::VersionRoot(block, &found);
    plat::Free(block);  // the one release point: every path after the allocation passes here

    if (!ok) return VersionStatus::Failure;
    *version = found;
    return VersionStatus::Success;
}

int CompareVersions(const VersionNumbers& a, const VersionNumbers& b) {
    const uint16_t left[] = {a.major, a.minor, a.build, a.revision};
    const uint16_t right[] = {b.major, b.minor, b.build, b.revision};
    for (uint32_t i = 0; i < 4; ++i) {
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
    }
    return 0;
}

bool ReadFileVersionText(const char* path, char* buffer, uint32_t capacity) {
    if (capacity == 0) return false;
    uint32_t count = capacity;
    if (plat::FileVersionText(path, buffer, &count) != plat::kErrSuccess || count >= capacity) {
        buffer[0] = '\0';
        return false;
    }
    buffer[count] = '\0';
    return true;
}

}  // namespace rov
