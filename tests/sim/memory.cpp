// Memory of the simulated machine: counted blocks, and allocations that can fail.
#include <cstdlib>

#include "platform/memory.h"
#include "sim/machine.h"

namespace plat {

void* Allocate(uint32_t size) {
    sim::Machine& m = sim::current();
    if (m.allocations_fail) return nullptr;
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++m.live_blocks;
    return block;
}

void Free(void* block) {
    if (block == nullptr) return;
    --sim::current().live_blocks;
    std::free(block);
}

}  // namespace plat
