// The viewer record, its start values and the palette.
#include "app/viewer_state.h"

#include "app/fatal.h"

#include <cstdlib>

const float palette[PALETTE_SIZE][4] = {
    {0, 0, 0, 1},       {0, 0, 1, 1},     {0, 1, 0, 1},     {0, 1, 1, 1},
    {1, 0, 0, 1},       {1, 0, 1, 1},     {1, 0.5f, 0, 1},  {0.6f, 0.6f, 0.6f, 1},
    {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.8f, 1, 1}, {0.5f, 1, 0.5f, 1}, {0.5f, 1, 1, 1},
    {1, 0.5f, 0.5f, 1}, {1, 0.5f, 1, 1},  {1, 1, 0, 1},     {1, 1, 1, 1},
};

ViewerState viewer;

void resetViewerState()
{
    viewer = ViewerState();
}

void* allocateZeroed(uint64_t bytes, const char* what)
{
    // calloc of 0 bytes may return null; a zero-sized block is still a valid, empty block
    const uint64_t asked = bytes > 0 ? bytes : 1;
    void* block = asked <= SIZE_MAX ? std::calloc(size_t(asked), 1) : nullptr;
    if (!block)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel error: cannot allocate %llu bytes for %s\n",
                   (unsigned long long)bytes, what);
    return block;
}
