// The one zero-filling allocator.
#include "core/fatal.h"
#include "core/viewer_state.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

[[noreturn]] static void failAllocation(uint64_t bytes, const char* what)
{
    fatalError(EXIT_CODE_BAD_INPUT, "meshreel error: cannot allocate %llu bytes for %s\n", (unsigned long long)bytes,
               what);
}

void* allocateZeroed(uint64_t bytes, const char* what)
{
    // calloc of 0 bytes may return null; a zero-sized block is still a valid, empty block
    const uint64_t asked = bytes > 0 ? bytes : 1;
    void* block = asked <= SIZE_MAX ? std::calloc(size_t(asked), 1) : nullptr;
    if (!block) failAllocation(bytes, what);
    return block;
}

void resizeBuffer(std::vector<unsigned char>& buffer, uint64_t bytes, const char* what)
{
    try {
        if (bytes > SIZE_MAX) throw std::bad_alloc();
        buffer.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        failAllocation(bytes, what);
    } catch (const std::length_error&) {
        failAllocation(bytes, what);
    }
}
