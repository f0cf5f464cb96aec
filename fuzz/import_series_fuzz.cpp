// Fuzz target: any bytes as a file series (.series, JSON), read through nlohmann-json's event
// parser into the importer's time steps. Ending the run with a message is an answer; a crash
// or a read outside the bytes is a finding.
#include "fuzz_harness.h"
#include "test_support.h"

#include "readers/vtk_format.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // the bytes without a zero after them, so a read past their end is seen
    const std::vector<char> bytes(data, data + size);
    try {
        for (const TimeStep& step : readSeriesTimeSteps("fuzz/run.series", bytes))
            checkFact(!step.file.empty(), "a time step with a file");
    } catch (const FatalExit&) {
    }
    return 0;
}
