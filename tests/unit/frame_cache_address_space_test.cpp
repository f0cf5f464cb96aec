// The frame cache against this process's real address space, which on a 32-bit build is
// smaller than the physical memory: the budget never exceeds the free address space, the
// slots it asks for can all be mapped, and a movie larger than that space gets fewer slots
// than frames.
#include "app/app.h"
#include "movie_fixture.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The few pages this process may map or unmap between two queries. (The physical figure is
// not compared: other processes change it at any time.)
const double QUERY_SLACK_BYTES = 1 << 20;

}  // namespace

TEST(FrameCacheAddressSpace, BudgetIsAtMostTheFreeAddressSpace)
{
    startMovie({});
    queryAvailableMemory();
    const MemoryStatus status = queryMemoryStatus();
    EXPECT_GT(frameCache.availableMemory, 0);
    EXPECT_LE(frameCache.availableMemory, double(status.availableVirtualBytes) + QUERY_SLACK_BYTES);
    if (sizeof(void*) == 4) {
        EXPECT_LE(frameCache.availableMemory, double(uint64_t(4) << 30));
    }
}

TEST(FrameCacheAddressSpace, MovieLargerThanTheFreeAddressSpaceGetsFewerSlotsThanFrames)
{
    startMovie({});
    queryAvailableMemory();
    const double budget = frameCache.availableMemory;
    const uint64_t freeAddressSpace = queryMemoryStatus().availableVirtualBytes;

    // frames of a tenth of the budget each, enough of them to overfill the address space
    const int vertexCount = int(budget / 10 / SLOT_BYTES_PER_VERTEX);
    const int64_t need = frameNeedBytes(vertexCount, 0, 0);
    const int frameCount = int(freeAddressSpace / uint64_t(need)) + 2;
    ASSERT_GT(double(need) * frameCount, double(freeAddressSpace));
    startMovie(std::vector<std::string>(size_t(frameCount), "unread.off"));
    for (int i = 0; i < frameCount; ++i) frameTable[i].vertexCount = vertexCount;
    frameCache.availableMemory = budget;

    testing::internal::CaptureStdout();
    try {
        sizeFrameCache();
        allocateMovieMemory();
    } catch (const FatalExit& fatal) {  // a slot that cannot be mapped
        testing::internal::GetCapturedStdout();
        FAIL() << fatal.message;
    }
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(viewer.sizes.slotSize, need);
    EXPECT_EQ(frameCache.slotCount, 7);  // 0.75 / (0.1 + 64 bytes / budget), rounded down
    EXPECT_LT(frameCache.slotCount, frameCount);
    EXPECT_LE(double(frameCache.slotCount) * double(viewer.sizes.slotSize), 0.75 * budget);
    EXPECT_NE(out.find("Allocating 7 memory frames for " + std::to_string(frameCount) + " frames"),
              std::string::npos)
        << out.substr(out.rfind('\n', out.size() - 2) + 1);
    // the slots are real memory: every one takes a byte at both ends
    for (int i = 0; i < frameCache.slotCount; ++i) {
        frameCache.slotPool[i][0] = 1;
        frameCache.slotPool[i][viewer.sizes.slotSize - 1] = 1;
    }
    closeMovie();
}
