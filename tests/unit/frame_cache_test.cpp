// The frame cache: per-frame need, sizing with its progress lines, the slot count and the
// allocation line, the memory report, and least-recently-used residency with clean reloads.
#include "app/app.h"
#include "movie_fixture.h"
#include "render/render.h"

#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace {

// Frames whose records carry counts but no files: enough for sizing and allocation.
void startCountedFrames(int frameCount, int vertexCount, int facetCount, int edgeCount)
{
    std::vector<std::string> names(size_t(frameCount), "unread.off");
    startMovie(names);
    for (int i = 0; i < frameCount; ++i) {
        frameTable[i].vertexCount = vertexCount;
        frameTable[i].facetCount = facetCount;
        frameTable[i].edgeCount = edgeCount;
    }
}

std::string stdoutOf(void (*action)())
{
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

// A small text frame: a triangle in colour `colour` whose first vertex is (x, 0, 0), and one
// edge of that colour.
std::string triangleFrame(int colour, float x)
{
    return "OFF TEXT 0 0 0 \"c" + std::to_string(colour) + "\"\n3 1 1\n" + std::to_string(x) +
           " 0 0\n1 0 0\n0 1 0\n3 0 1 2 " + std::to_string(colour) + "\n2 0 1 " + std::to_string(colour) + "\n";
}

std::vector<std::string> writeTriangleFrames(const TempDir& dir, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(dir.write("f" + std::to_string(i) + ".off", triangleFrame(i, float(-i))));
    return paths;
}

std::vector<int> residentFrames()
{
    std::vector<int> resident;
    for (int i = 0; i < viewer.options.frameCount; ++i)
        if (frameTable[i].loaded) resident.push_back(i);
    return resident;
}

}  // namespace

TEST(FrameCache, NeedIsTwentyFourVTwentyEightFTwelveEInSixtyFourBits)
{
    EXPECT_EQ(frameNeedBytes(1, 2, 3), 116);
    EXPECT_EQ(frameNeedBytes(0, 0, 0), 0);
    EXPECT_EQ(frameNeedBytes(INT_MAX, INT_MAX, INT_MAX), int64_t(64) * INT_MAX);
}

TEST(FrameCache, SizingTakesTheLargestOfEachFigure)
{
    startCountedFrames(3, 1, 2, 3);
    frameTable[1].vertexCount = 10;
    frameTable[2].facetCount = 7;
    frameTable[0].fileLength = 4000;
    frameTable[2].fileLength = 90;
    EXPECT_EQ(stdoutOf(sizeFrameCache), "");
    EXPECT_EQ(viewer.sizes.slotSize, 24 * 10 + 28 * 2 + 12 * 3);
    EXPECT_EQ(viewer.sizes.maxFacets, 7);
    EXPECT_EQ(viewer.sizes.maxFileLength, 4000);
}

TEST(FrameCache, SizingPrintsProgressAfterEveryTenthFrame)
{
    startCountedFrames(9, 1, 1, 1);
    EXPECT_EQ(stdoutOf(sizeFrameCache), "");
    startCountedFrames(25, 1, 1, 1);
    EXPECT_EQ(stdoutOf(sizeFrameCache), "\rReading frame 10    \rReading frame 20    ");
}

TEST(FrameCache, SlotCountAllowsSixtyFourBytesPerSlotAndAtMostOnePerFrame)
{
    struct Case {
        int frames;
        int slots;
    } cases[] = {{20, 9}, {5, 5}};
    for (const Case& c : cases) {
        startCountedFrames(c.frames, 24, 0, 0);  // 576 bytes a frame
        stdoutOf(sizeFrameCache);
        ASSERT_EQ(viewer.sizes.slotSize, 576);
        // three quarters of the memory less the drawing buffers are exactly 10 slots
        frameCache.availableMemory = (10.0 * 576 + double(drawingBufferBytes(0))) / 0.75;
        const std::string line = stdoutOf(allocateMovieMemory);
        EXPECT_EQ(frameCache.slotCount, c.slots) << c.frames << " frames";
        EXPECT_EQ(frameCache.freeSlotCount, c.slots);
        EXPECT_EQ(line, "Allocating " + std::to_string(c.slots) + " memory frames for " + std::to_string(c.frames) +
                            " frames; total 0 MB\n");
        for (int i = 0; i < c.slots; ++i) ASSERT_NE(frameCache.slotPool[i], nullptr);
        EXPECT_NE(drawingBuffers.depthOrder, nullptr);
        EXPECT_NE(drawingBuffers.depthScratch, nullptr);
    }
}

TEST(FrameCache, AllocationLineRoundsTheTotalDown)
{
    startCountedFrames(10, 0, 1, 83331);  // 28 + 999972 = 1000000 bytes a frame
    stdoutOf(sizeFrameCache);
    ASSERT_EQ(viewer.sizes.slotSize, 1000000);
    frameCache.availableMemory = AMPLE_MEMORY_BYTES;
    EXPECT_EQ(stdoutOf(allocateMovieMemory), "Allocating 10 memory frames for 10 frames; total 9 MB\n");
}

TEST(FrameCache, BudgetWithoutASlotEndsTheProgram)
{
    startCountedFrames(2, 1000, 0, 0);
    stdoutOf(sizeFrameCache);
    frameCache.availableMemory = memoryForSlots(1) - 1;
    const FatalExit fatal = fatalExitOf(allocateMovieMemory);
    EXPECT_EQ(fatal.exitCode, 1);
    // 24000 bytes of slot and the depth-sort buffers' ten spare entries, of 16 bytes on 64-bit
    // x86 and 12 on 32-bit
    const int64_t buffers = 2 * 10 * int64_t(sizeof(DepthEntry));
    EXPECT_EQ(fatal.message, "\nmeshreel error: not enough memory for one frame: the largest frame needs " +
                                 std::to_string(24000 + buffers) +
                                 " bytes with its drawing and file buffers, and three quarters of the available "
                                 "memory is " + std::to_string(24063 + buffers) + " bytes\n\n");
}

TEST(FrameCache, MemoryReportPrintsWholeMegabytesRoundedDown)
{
    const MemoryStatus status = {uint64_t(3221225472), uint64_t(1048575), (uint64_t(1) << 40) + 5};
    testing::internal::CaptureStdout();
    printMemoryReport(status);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "There are 3072 total Mbytes of physical memory.\n"
              "There are 0 total Mbytes of avialable physical memory.\n"
              "There are 1048576 total Mbytes of available virtual memory.\n"
              "Keeping 160 Mbytes of the address space for the graphics driver and the C library.\n");
}

TEST(FrameCache, MemoryQueryPrintsOnlyWithTheReportOption)
{
    closeMovie();
    resetViewerState();
    EXPECT_EQ(stdoutOf(queryAvailableMemory), "");
    EXPECT_GT(frameCache.availableMemory, 0);
    viewer.options.memoryReport = 1;
    const std::string report = stdoutOf(queryAvailableMemory);
    EXPECT_NE(report.find("Mbytes of physical memory.\n"), std::string::npos) << report;
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 4) << report;
}

TEST(FrameCache, FrameShownAgainWhileResidentOnlyRenewsItsStamp)
{
    TempDir dir;
    openTestMovie(writeTriangleFrames(dir, 2));
    makeFrameResident(0);
    EXPECT_EQ(frameTable[0].lastUse, 0);
    std::remove(viewer.options.fileNames[0].c_str());  // a second read would now fail
    for (int i = 1; i <= 3; ++i) {
        makeFrameResident(0);
        EXPECT_EQ(frameTable[0].lastUse, i);
    }
    EXPECT_EQ(frameCache.useCounter, 4);
    EXPECT_EQ(frameCache.freeSlotCount, 1);
}

TEST(FrameCache, WithASlotPerFrameEveryFileIsReadOnce)
{
    TempDir dir;
    openTestMovie(writeTriangleFrames(dir, 3));
    ASSERT_EQ(frameCache.slotCount, 3);
    for (int frame : {0, 1, 2}) makeFrameResident(frame);
    for (const std::string& path : viewer.options.fileNames) std::remove(path.c_str());
    for (int frame : {2, 0, 1, 1, 0}) makeFrameResident(frame);
    EXPECT_EQ(residentFrames(), std::vector<int>({0, 1, 2}));
    // slots go out from the end of the pool
    EXPECT_EQ(reinterpret_cast<unsigned char*>(frameTable[0].vertices), frameCache.slotPool[2]);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(frameTable[2].vertices), frameCache.slotPool[0]);
}

TEST(FrameCache, LeastRecentlyShownFrameGivesUpItsSlot)
{
    TempDir dir;
    const std::vector<std::string> paths = writeTriangleFrames(dir, 4);
    startMovie(paths);
    prescanMovie();
    stdoutOf(sizeFrameCache);
    frameCache.availableMemory = memoryForSlots(2);
    stdoutOf(allocateMovieMemory);
    ASSERT_EQ(frameCache.slotCount, 2);

    for (int frame : {0, 1, 2, 1}) makeFrameResident(frame);
    // frame 2 took frame 0's slot: the counter went from 2 to 4, the frame keeping 3
    EXPECT_EQ(frameTable[2].lastUse, 3);
    EXPECT_EQ(residentFrames(), std::vector<int>({1, 2}));
    float* slotOfTwo = frameTable[2].vertices;
    makeFrameResident(3);
    EXPECT_EQ(residentFrames(), std::vector<int>({1, 3}));
    EXPECT_EQ(frameTable[3].vertices, slotOfTwo);
    EXPECT_EQ(frameTable[3].lastUse, 6);
    EXPECT_EQ(frameCache.useCounter, 7);

    // the victim keeps its prescan facts, labels and stamp, but no arrays
    const FrameRecord& dropped = frameTable[2];
    EXPECT_EQ(dropped.vertices, nullptr);
    EXPECT_EQ(dropped.normals, nullptr);
    EXPECT_EQ(dropped.facets, nullptr);
    EXPECT_EQ(dropped.facetColors, nullptr);
    EXPECT_EQ(dropped.edges, nullptr);
    EXPECT_EQ(dropped.vertexCount, 3);
    EXPECT_EQ(dropped.edgesPerColor[2], 1);
    EXPECT_EQ(dropped.lastUse, 3);
    ASSERT_NE(dropped.labels[0], nullptr);
    EXPECT_STREQ(dropped.labels[0]->text, "c2");
}

TEST(FrameCache, ReloadIntoAUsedSlotStartsFromZeros)
{
    TempDir dir;
    // frame 0 has a vertex with one coordinate, so its y and z come from the slot;
    // frame 1 is larger and leaves non-zero bytes all over the slot
    const std::string small = dir.write("0.off", "OFF\n3 1 1\n7\n1 0 0\n0 1 0\n3 0 1 2 3\n2 0 1 3\n");
    std::string large = "OFF\n9 3 3\n";
    for (int k = 0; k < 9; ++k) large += "5 6 " + std::to_string(k + 1) + "\n";
    large += "3 0 1 2 9\n3 3 4 5 9\n3 6 7 8 9\n2 0 1 3\n2 1 2 3\n2 2 3 3\n";
    const std::string big = dir.write("1.off", large);
    startMovie({small, big});
    prescanMovie();
    stdoutOf(sizeFrameCache);
    frameCache.availableMemory = memoryForSlots(1);
    stdoutOf(allocateMovieMemory);
    ASSERT_EQ(frameCache.slotCount, 1);

    for (int frame : {0, 1, 0}) makeFrameResident(frame);
    const FrameRecord& record = frameTable[0];
    EXPECT_EQ(record.vertices[0], 7);
    EXPECT_EQ(record.vertices[1], 0);
    EXPECT_EQ(record.vertices[2], 0);
    EXPECT_EQ(record.edgesPerColor[3], 1);  // not doubled
    EXPECT_EQ(frameTable[1].loaded, 0);
    // the normal of vertex 1 is that of the one facet alone, (7,0,0) (1,0,0) (0,1,0) facing -z
    const float* normal = record.normals + 3;
    EXPECT_FLOAT_EQ(normal[0], 0);
    EXPECT_FLOAT_EQ(normal[1], 0);
    EXPECT_FLOAT_EQ(normal[2], -1);
}

TEST(FrameCache, ByteReversedFrameKeepsItsOrderThroughReloads)
{
    TempDir dir;
    std::vector<uint32_t> words = {intWord(8), intWord(0), intWord(0)};
    for (int k = 0; k < 24; ++k) words.push_back(floatWord(float(k)));
    const std::string reversed = dir.write("0.off", binaryOff("OFF\n", words, true));
    const std::string plain = dir.write("1.off", binaryOff("OFF\n", words));
    startMovie({reversed, plain});
    viewer.options.binaryInput = 1;
    prescanMovie();
    stdoutOf(sizeFrameCache);
    frameCache.availableMemory = memoryForSlots(1);
    stdoutOf(allocateMovieMemory);

    for (int frame : {0, 1, 0, 1, 0}) makeFrameResident(frame);
    EXPECT_EQ(frameTable[0].swapBytes, 1);
    EXPECT_EQ(frameTable[1].swapBytes, 0);
    EXPECT_EQ(frameTable[0].vertexCount, 8);
    EXPECT_EQ(frameTable[0].fileLength, int64_t(4 + 12 + 96));
    for (int k = 0; k < 24; ++k) EXPECT_EQ(frameTable[0].vertices[k], float(k));
}

// Whole pages within [begin, begin + bytes) that are resident in memory.
static int64_t residentPages(const void* begin, int64_t bytes)
{
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(begin) + uintptr_t(bytes)) / page * page;
    if (end <= first) return 0;
    std::vector<unsigned char> pages((end - first) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) return -1;
    return std::count_if(pages.begin(), pages.end(), [](unsigned char flags) { return (flags & 1) != 0; });
}

TEST(FrameCache, SlotsAreNotTouchedUntilAFrameIsReadIntoThem)
{
    TempDir dir;
    // small frames in slots of 66 kB, which the last frame needs: blocks that small, each
    // taken from the heap, would be cleared page by page by the C library
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i)
        paths.push_back(dir.write("f" + std::to_string(i) + ".off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"));
    paths.push_back(dir.write("f7.off", "OFF\n2800 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"));
    openTestMovie(paths);
    ASSERT_EQ(frameCache.slotCount, 8);
    ASSERT_EQ(viewer.sizes.slotSize, 24 * 2800 + 28);
    for (int i = 0; i < frameCache.slotCount; ++i)
        EXPECT_EQ(residentPages(frameCache.slotPool[i], viewer.sizes.slotSize), 0) << "slot " << i;
    makeFrameResident(0);
    // the frame's few bytes lie in the slot's first page, which need not be a whole one
    EXPECT_LE(residentPages(frameTable[0].vertices, viewer.sizes.slotSize), 1);
    for (int i = 0; i < frameCache.slotCount - 1; ++i)
        EXPECT_EQ(residentPages(frameCache.slotPool[i], viewer.sizes.slotSize), 0) << "slot " << i;
}
