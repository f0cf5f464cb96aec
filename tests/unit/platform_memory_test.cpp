// The memory status against what the system really lets this process map.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <utility>
#include <vector>

namespace {

const uint64_t MEGABYTE = uint64_t(1) << 20;

// Reserves address space without memory behind it, in ever smaller blocks, until not even
// one more MiB fits; releases it all and returns how much there was.
uint64_t reserveAllAddressSpace()
{
    std::vector<std::pair<void*, size_t>> blocks;
    blocks.reserve(10000);  // so that the list itself maps nothing while the space runs out
    uint64_t total = 0;
    size_t block = size_t(1) << (sizeof(void*) > 4 ? 42 : 30);
    while (block >= MEGABYTE && blocks.size() < blocks.capacity()) {
        void* start = mmap(nullptr, block, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (start == MAP_FAILED) {
            block /= 2;
            continue;
        }
        blocks.emplace_back(start, block);
        total += block;
    }
    for (const auto& [start, size] : blocks) munmap(start, size);
    return total;
}

// The figure is right to within the crumbs below 1 MiB that the gaps between mappings leave.
void expectAvailableVirtualIsWhatCanBeMapped()
{
    const uint64_t available = queryMemoryStatus().availableVirtualBytes;
    const uint64_t reserved = reserveAllAddressSpace();
    const uint64_t slack = 64 * MEGABYTE;
    EXPECT_LE(reserved, available + slack) << "more can be mapped than the figure says";
    EXPECT_LE(available, reserved + slack) << "the figure promises space that cannot be mapped";
}

}  // namespace

TEST(MemoryStatus, AvailableVirtualIsWhatThisProcessCanStillMap)
{
    expectAvailableVirtualIsWhatCanBeMapped();
}

TEST(MemoryStatus, AvailableVirtualHonoursTheAddressSpaceLimit)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone maps more than the limit this test sets";
#endif
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer's shadow memory alone maps more than the limit this test sets";
#endif
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = rlim_t(2048) * MEGABYTE;  // below either build's user space
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < limited.rlim_cur)
        limited.rlim_cur = before.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const uint64_t available = queryMemoryStatus().availableVirtualBytes;
    EXPECT_LT(available, uint64_t(limited.rlim_cur));
    expectAvailableVirtualIsWhatCanBeMapped();
    EXPECT_EQ(setrlimit(RLIMIT_AS, &before), 0);
}
