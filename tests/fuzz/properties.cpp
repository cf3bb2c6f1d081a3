// Installer property values, as the custom-action entries read them.
#include "fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(data, size, fuzz::kCustomActions, fuzz::kProperties);
    return 0;
}
