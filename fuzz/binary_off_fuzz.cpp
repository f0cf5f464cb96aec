// Fuzz target: any bytes as a binary OFF file, read with the binary option as the viewer would.
#include "fuzz_harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzSurfaceFile(data, size, 1);
    return 0;
}
