// The one zero-filling allocator.
#include "core/fatal.h"
#include "core/viewer_state.h"

#include <cstdint>
#include <cstdlib>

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
