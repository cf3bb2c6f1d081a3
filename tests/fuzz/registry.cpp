// Registry keys and values of every type and size, with the properties and
// arguments that lead an entry to them.
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kAllKinds, fuzz::kRegistry | fuzz::kProperties | fuzz::kArguments);
    return 0;
}
