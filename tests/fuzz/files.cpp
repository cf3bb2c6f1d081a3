// Files, folder listings and version records, with the registry values,
// properties and arguments that lead an entry to them (an installation folder
// read from the registry, a source folder from a property).
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kAllKinds, fuzz::kFiles | fuzz::kRegistry | fuzz::kProperties | fuzz::kArguments);
    return 0;
}
