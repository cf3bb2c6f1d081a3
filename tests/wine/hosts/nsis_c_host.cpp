// The functions of every export as the shipped header declares them, bound by
// the shipped import library: what a setup author's own C host calls. Kept
// apart from the library's own declarations (frame/entries.h), which the
// stagers see.
#include <cstring>

#include "entry_list.h"
#include "rovendal.h"

namespace {

struct Bound {
    const char* export_name;
    void* fn;
};
#define ROV_BOUND(name, bytes, kind) {"_" #name "@" #bytes, reinterpret_cast<void*>(&name)},
const Bound kBound[] = {ROV_ENTRIES(ROV_BOUND)};
#undef ROV_BOUND

}  // namespace

// The export's function through the import library, or null.
void* HeaderFunction(const char* export_name) {
    for (const Bound& b : kBound)
        if (std::strcmp(export_name, b.export_name) == 0) return b.fn;
    return nullptr;
}
