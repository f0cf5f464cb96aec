// Fuzz target: any bytes as a surface file, prescanned and loaded as the viewer would. Built
// twice: text_off_fuzz, where a first line naming BINARY takes the binary reader's path, and
// binary_off_fuzz, with the binary option on.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSurfaceFile(data, size, FUZZ_BINARY_INPUT);
    return 0;
}
