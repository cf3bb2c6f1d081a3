// Top-level windows and the process list, with the properties and arguments
// that send an entry to them (the application to close, the product name shown).
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kAllKinds, fuzz::kWindows | fuzz::kProperties | fuzz::kArguments);
    return 0;
}
