// Text arguments of the plain entries: null, empty, long, double-byte.
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kPlainWithTexts, fuzz::kArguments);
    return 0;
}
