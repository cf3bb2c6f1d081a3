#include "prereq/file_version.h"

#include "platform/memory.h"
#include "platform/version.h"

namespace rov {

VersionStatus ReadFileVersion(const char* path, FileVersion* version) {
    if (path == nullptr || version == nullptr) return VersionStatus::InvalidArgument;
    uint32_t size = plat::VersionInfoSize(path);
    if (size == 0) return VersionStatus::Failure;
    void* block = plat::Allocate(size);
    if (block == nullptr) return VersionStatus::OutOfMemory;

    plat::FixedVersion fixed;
    bool read = plat::VersionInfoRead(path, size, block) && plat::VersionRoot(block, &fixed);
    plat::Free(block);
    if (!read) return VersionStatus::Failure;
    version->high = fixed.file_ms;
    version->low = fixed.file_ls;
    return VersionStatus::Success;
}

int CompareFileVersions(FileVersion a, FileVersion b) {
    if (a.high != b.high) return a.high > b.high ? 1 : -1;
    if (a.low != b.low) return a.low > b.low ? 1 : -1;
    return 0;
}

}  // namespace rov
