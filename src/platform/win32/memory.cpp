// Call-scoped memory from the process heap: no C runtime allocator involved.
#include <windows.h>

#include "platform/memory.h"

namespace plat {

void* Allocate(uint32_t size) { return HeapAlloc(GetProcessHeap(), 0, size); }

void Free(void* block) {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace plat
