// libFuzzer entry of one target, chosen when the program is built
// (QUARN_FUZZ_ENTRY names the target's function).
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return QUARN_FUZZ_ENTRY(data, size);
}
