// Memory blocks that live within one call (process heap).
#pragma once

#include "platform/types.h"

namespace plat {

/// Allocate returns nullptr when no block can be had; every block is given back
/// with Free before the entry returns.
void* Allocate(uint32_t size);
void Free(void* block);

}  // namespace plat
