// Fuzz target: any bytes as a text OFF file, prescanned and loaded as the viewer would;
// a first line naming BINARY takes the binary reader's path.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSurfaceFile(data, size, 0);
    return 0;
}
