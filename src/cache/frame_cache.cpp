// The frame cache: the memory budget, equal slots sized for the largest frame, and the
// least-recently-used reuse of those slots as frames are shown.
#include "cache/frame_cache.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "surface/frame_record.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// An allowance per slot that enters the slot count only; every slot gets exactly slotSize bytes.
constexpr int64_t SLOT_OVERHEAD_BYTES = 64;
constexpr double USABLE_MEMORY_SHARE = 0.75;

void printMemoryReport(const MemoryStatus& status)
{
    // whole megabytes, rounded down, printed as a signed 32-bit number
    std::printf("There are %d total Mbytes of physical memory.\n", int(status.totalPhysicalBytes >> 20));
    std::printf("There are %d total Mbytes of avialable physical memory.\n",
                int(status.availablePhysicalBytes >> 20));
    std::printf("There are %d total Mbytes of available virtual memory.\n",
                int(status.availableVirtualBytes >> 20));
}

void queryAvailableMemory()
{
    const MemoryStatus status = queryMemoryStatus();
    if (viewer.memoryReport) printMemoryReport(status);
    frameCache.availableMemory = double(std::min(status.availablePhysicalBytes, status.availableVirtualBytes));
}

void sizeFrameCache()
{
    viewer.slotSize = 0;
    viewer.maxFacets = 0;
    viewer.maxFileLength = 0;
    for (int i = 0; i < viewer.frameCount; ++i) {
        const FrameRecord& record = frameTable[i];
        viewer.slotSize = std::max(viewer.slotSize,
                                   frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount));
        viewer.maxFacets = std::max(viewer.maxFacets, record.facetCount);
        viewer.maxFileLength = std::max(viewer.maxFileLength, record.fileLength);
        if (i % 10 == 9) {
            std::printf("\rReading frame %d    ", i + 1);
            std::fflush(stdout);
        }
    }
}

// Three quarters of the available memory over the largest need plus the overhead, truncated,
// and never more slots than frames.
static int countSlots()
{
    const double slots = frameCache.availableMemory * USABLE_MEMORY_SHARE / double(viewer.slotSize + SLOT_OVERHEAD_BYTES);
    if (slots >= viewer.frameCount) return viewer.frameCount;
    return int(slots);
}

FrameCache frameCache;

void allocateFrameCache()
{
    frameCache.slotCount = countSlots();
    if (frameCache.slotCount < 1)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: not enough memory for one frame: the largest frame needs %lld bytes, "
                   "and three quarters of the available memory is %.0f bytes\n\n",
                   (long long)viewer.slotSize, frameCache.availableMemory * USABLE_MEMORY_SHARE);
    frameCache.freeSlotCount = frameCache.slotCount;
    frameCache.slotPool = static_cast<unsigned char**>(
        allocateZeroed(uint64_t(frameCache.slotCount) * sizeof(unsigned char*), "the slot pool"));
    for (int i = 0; i < frameCache.slotCount; ++i)
        frameCache.slotPool[i] = static_cast<unsigned char*>(allocateZeroed(uint64_t(viewer.slotSize), "a frame slot"));

}

void printCacheAllocation()
{
    const int64_t totalBytes = int64_t(frameCache.slotCount) * viewer.slotSize;
    std::printf("Allocating %d memory frames for %d frames; total %lld MB\n", frameCache.slotCount,
                viewer.frameCount, (long long)(totalBytes / 1048576));
}

void freeFrameCache()
{
    for (int i = 0; frameCache.slotPool && i < frameCache.slotCount; ++i) std::free(frameCache.slotPool[i]);
    std::free(frameCache.slotPool);
    frameCache = FrameCache{};
}

// The loaded frame with the oldest stamp; between equal stamps the lower index.
static int chooseVictim()
{
    int victim = -1;
    int oldest = frameCache.useCounter;
    for (int i = 0; i < viewer.frameCount; ++i) {
        if (frameTable[i].loaded && frameTable[i].lastUse < oldest) {
            victim = i;
            oldest = frameTable[i].lastUse;
        }
    }
    return victim;
}

// Hands the victim's slot to the frame. The slot is zeroed and the record cleared, because a
// full load adds into the normals and the per-colour edge counts and never clears them.
static void takeSlotFrom(int victim, int frame)
{
    FrameRecord& record = frameTable[frame];
    FrameRecord& loser = frameTable[victim];
    float* slot = loser.vertices;

    const bool swapBytes = record.swapBytes;  // only the prescan finds the byte order
    releaseLabels(record);
    record = FrameRecord{};
    record.vertices = slot;
    std::memset(slot, 0, size_t(viewer.slotSize));
    record.lastUse = frameCache.useCounter;
    record.swapBytes = swapBytes;
    frameCache.useCounter += 1;

    // the victim keeps its prescan facts, its labels and its stamp
    loser.loaded = false;
    loser.vertices = nullptr;
    loser.normals = nullptr;
    loser.facets = nullptr;
    loser.facetColors = nullptr;
    loser.edges = nullptr;
}

void makeFrameResident(int frame)
{
    FrameRecord& record = frameTable[frame];
    record.lastUse = frameCache.useCounter;
    frameCache.useCounter += 1;
    if (record.loaded) return;

    if (frameCache.freeSlotCount > 0) {
        // slots go out from the end of the pool towards its start
        frameCache.freeSlotCount -= 1;
        record.vertices = reinterpret_cast<float*>(frameCache.slotPool[frameCache.freeSlotCount]);
    } else {
        takeSlotFrom(chooseVictim(), frame);
    }

    loadFrame(frame);
    record.loaded = true;
}
