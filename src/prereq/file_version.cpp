#include "prereq/file_version.h"

namespace rov {

VersionStatus ReadFileVersion(const char* path, FileVersion* version) {
    if (version == nullptr) return VersionStatus::InvalidArgument;
    plat::FixedVersion fixed;
    VersionStatus status = ReadVersionRecord(path, &fixed);
    if (status == VersionStatus::Success) {
        version->high = fixed.file_ms;
        version->low = fixed.file_ls;
    }
    return status;
}

int CompareFileVersions(FileVersion a, FileVersion b) {
    if (a.high != b.high) return a.high > b.high ? 1 : -1;
    if (a.low != b.low) return a.low > b.low ? 1 : -1;
    return 0;
}

}  // namespace rov
