// Fuzz target: any bytes as a surface file's first line, parsed for a later frame and then
// twice for frame 0, as the prescan and the full load of frame 0 would.
#include "fuzz_harness.h"
#include "movie_setup.h"
#include "surface/frame_record.h"
#include "test_support.h"

#include <algorithm>
#include <cstring>

// Labels fill the first entries, each text ended within its buffer.
static void checkLabels(const FrameRecord& record)
{
    bool ended = false;
    for (const TextLabel* label : record.labels) {
        if (!label) {
            ended = true;
            continue;
        }
        checkFact(!ended, "no label after an empty entry");
        checkFact(std::memchr(label->text, '\0', sizeof label->text) != nullptr, "label text ends in its buffer");
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // as the readers hand the line over: at most LINE_BUFFER_BYTES - 1 bytes, zero-terminated
    char line[LINE_BUFFER_BYTES] = {};
    std::memcpy(line, data, std::min(size, size_t(LINE_BUFFER_BYTES - 1)));
    startMovie({"first.off", "second.off"});
    try {
        parseHeaderLine(line, 1);
        parseHeaderLine(line, 0);
        parseHeaderLine(line, 0);
    } catch (const FatalExit&) {
        // only a CLIP item without its four numbers ends the program
    }
    checkLabels(frameTable[0]);
    checkLabels(frameTable[1]);
    closeMovie();
    return 0;
}
