// Files, folder listings and version records, with the properties and
// arguments that lead an entry to them.
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kAllKinds, fuzz::kFiles | fuzz::kProperties | fuzz::kArguments);
    return 0;
}
