// Version resources of the simulated machine. A block read here starts with a
// marker and carries the file's fixed record, if it has one. Each call binds
// version.dll for the call first; without it no block is read.
#include <cstring>

#include "platform/version.h"
#include "sim/machine.h"

namespace plat {

namespace {
const uint32_t kMarker = 0x56455253;  // "VERS"
const uint32_t kBlockSize = 92;       // about the size of a small real block

struct Block {
    uint32_t marker;
    uint32_t has_fixed;
    FixedVersion fixed;
};
}  // namespace

uint32_t VersionInfoSize(const char* path) {
    if (!sim::current().bind("version.dll", "GetFileVersionInfoSizeA")) return 0;
    sim::current().version_reads.push_back(path == nullptr ? "(null)" : path);
    sim::FileNode* node = sim::current().find_file(path == nullptr ? "" : path);
    if (node == nullptr || node->IsDirectory() || !node->has_version_resource) return 0;
    return kBlockSize;
}

bool VersionInfoRead(const char* path, uint32_t size, void* block) {
    if (!sim::current().bind("version.dll", "GetFileVersionInfoA")) return false;
    sim::FileNode* node = sim::current().find_file(path == nullptr ? "" : path);
    if (node == nullptr || !node->has_version_resource || size < sizeof(Block) || block == nullptr) return false;
    Block b{kMarker, node->fixed ? 1u : 0u, node->fixed ? *node->fixed : FixedVersion{}};
    std::memset(block, 0, size);
    std::memcpy(block, &b, sizeof(b));
    return true;
}

bool VersionRoot(const void* block, FixedVersion* version) {
    if (!sim::current().bind("version.dll", "VerQueryValueA")) return false;
    Block b;
    std::memcpy(&b, block, sizeof(b));
    if (b.marker != kMarker || !b.has_fixed) return false;
    *version = b.fixed;
    return true;
}

}  // namespace plat
