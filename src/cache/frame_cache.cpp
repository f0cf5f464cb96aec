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
// Address space kept free for what the graphics driver and the C library map after the memory
// query: with llvmpipe, the bins of the triangles of a scene, the machine code it compiles for
// each drawing state, and the allocator's arenas. Measured on 64-bit and 32-bit x86 with frames
// of up to a million facets: VmPeak grows by about 100 MB beyond our own buffers, and under a
// limit on the address space the driver failed with 80 MB left and drew with 100 MB.
constexpr uint64_t DRIVER_HEADROOM_BYTES = uint64_t(160) << 20;

// Address space the graphics driver maps as its context is made, beyond the libraries already
// loaded: with llvmpipe, its compiler's working memory and a rasterizer thread per processor
// (at most LLVMPIPE_MAX_THREADS), each with its stack. Measured with one allocation arena as
// the growth of the address space across the window's creation: some 20 MB and 16 MB a thread
// on 64-bit x86, 18 MB a thread on 32-bit; a context on 15 processors failed with 184 MB free
// and was made with 284 MB.
constexpr uint64_t DRIVER_START_BYTES = uint64_t(64) << 20;
constexpr uint64_t DRIVER_BYTES_PER_THREAD = uint64_t(20) << 20;
constexpr int LLVMPIPE_MAX_THREADS = 32;

void checkRoomForGraphicsDriver()
{
    const uint64_t threads = uint64_t(std::min(countProcessors(), LLVMPIPE_MAX_THREADS));
    const uint64_t need = DRIVER_START_BYTES + DRIVER_BYTES_PER_THREAD * threads;
    const uint64_t freeBytes = queryMemoryStatus().availableVirtualBytes;
    if (freeBytes < need)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: not enough memory for the graphics driver: it needs about %llu Mbytes "
                   "of address space, and %llu Mbytes are free\n\n",
                   (unsigned long long)(need >> 20), (unsigned long long)(freeBytes >> 20));
}

void printMemoryReport(const MemoryStatus& status)
{
    // whole megabytes, rounded down, printed as a signed 32-bit number
    std::printf("There are %d total Mbytes of physical memory.\n", int(status.totalPhysicalBytes >> 20));
    std::printf("There are %d total Mbytes of avialable physical memory.\n",
                int(status.availablePhysicalBytes >> 20));
    std::printf("There are %d total Mbytes of available virtual memory.\n",
                int(status.availableVirtualBytes >> 20));
    std::printf("Keeping %d Mbytes of the address space for the graphics driver and the C library.\n",
                int(DRIVER_HEADROOM_BYTES >> 20));
}

void queryAvailableMemory()
{
    const MemoryStatus status = queryMemoryStatus();
    if (viewer.options.memoryReport) printMemoryReport(status);
    // the headroom counts only where the address space is what runs out first
    const uint64_t freeAddressSpace = status.availableVirtualBytes > DRIVER_HEADROOM_BYTES
                                          ? status.availableVirtualBytes - DRIVER_HEADROOM_BYTES
                                          : 0;
    frameCache.availableMemory = double(std::min(status.availablePhysicalBytes, freeAddressSpace));
}

void sizeFrameCache()
{
    viewer.sizes.slotSize = 0;
    viewer.sizes.maxFacets = 0;
    viewer.sizes.maxFileLength = 0;
    viewer.sizes.placedFrames = false;
    for (int i = 0; i < viewer.options.frameCount; ++i) {
        const FrameRecord& record = frameTable[i];
        viewer.sizes.slotSize = std::max(viewer.sizes.slotSize, recordNeedBytes(record));
        viewer.sizes.placedFrames = viewer.sizes.placedFrames || record.hasPlaces || record.roomForPlaces;
        viewer.sizes.maxFacets = std::max(viewer.sizes.maxFacets, record.facetCount);
        viewer.sizes.maxFileLength = std::max(viewer.sizes.maxFileLength, record.fileLength);
        if (i % 10 == 9) {
            std::printf("\rReading frame %d    ", i + 1);
            std::fflush(stdout);
        }
    }
}

static double usableMemory()
{
    return frameCache.availableMemory * USABLE_MEMORY_SHARE;
}

// Three quarters of the available memory, less the other buffers, over the largest need plus
// the overhead, truncated; never more than a slot per frame and the spare.
static int countAffordableSlots(int64_t bufferBytes)
{
    const double slots = (usableMemory() - double(bufferBytes)) / double(viewer.sizes.slotSize + SLOT_OVERHEAD_BYTES);
    if (slots >= double(viewer.options.frameCount) + 1) return viewer.options.frameCount + 1;
    return slots > 0 ? int(slots) : 0;
}

// Whether one of the slots the budget affords becomes the spare. Not when they hold every
// frame but no more: then each frame is read once and a spare would cost a reread of every frame.
static bool setsSpareAside(int affordable)
{
    if (!readAheadWorkerRuns() || viewer.options.frameCount < 2) return false;
    return affordable > viewer.options.frameCount || (affordable >= 2 && affordable < viewer.options.frameCount);
}

// Slots start a cache line apart, with at least one byte after each as a guard that the
// sanitizer build watches; the overhead each slot is allowed covers both.
static int64_t slotStride()
{
    return (viewer.sizes.slotSize / SLOT_OVERHEAD_BYTES + 1) * SLOT_OVERHEAD_BYTES;
}

// Keeps `count` mappings of `bytes` each; the first may be given, the others are made here.
// Ends the program when one cannot be made.
static void keepSlotMappings(int count, uint64_t bytes, unsigned char* first)
{
    frameCache.slotMaps = static_cast<unsigned char**>(
        allocateZeroed(uint64_t(count) * sizeof(unsigned char*), "the slot mappings"));
    frameCache.slotMapBytes = bytes;
    for (int i = 0; i < count; ++i) {
        frameCache.slotMaps[i] = i == 0 && first ? first : static_cast<unsigned char*>(mapZeroedPages(bytes));
        if (!frameCache.slotMaps[i])
            fatalError(EXIT_CODE_BAD_INPUT, "meshreel error: cannot allocate %llu bytes for %s\n",
                       (unsigned long long)bytes, "a frame slot");
        frameCache.slotMapCount = i + 1;
    }
}

static void unmapSlots()
{
    for (int i = 0; i < frameCache.slotMapCount; ++i) unmapPages(frameCache.slotMaps[i], frameCache.slotMapBytes);
    std::free(frameCache.slotMaps);
}

// The slots, never written here: a slot's pages are touched only when a frame is read into
// it, so that a long movie of small frames starts without paying for slots it has not used
// yet. One mapping holds them all, a stride apart; a 32-bit address space may have no free
// range that large while it still has room for each slot apart, and then each gets its own.
static void mapSlots(int slots)
{
    const uint64_t stride = uint64_t(slotStride());
    unsigned char* block = static_cast<unsigned char*>(mapZeroedPages(uint64_t(slots) * stride));
    if (block)
        keepSlotMappings(1, uint64_t(slots) * stride, block);
    else
        keepSlotMappings(slots, stride, nullptr);
    const auto slotAt = [&](int i) { return block ? block + uint64_t(i) * stride : frameCache.slotMaps[i]; };
    frameCache.slotPool = static_cast<unsigned char**>(
        allocateZeroed(uint64_t(frameCache.slotCount) * sizeof(unsigned char*), "the slot pool"));
    for (int i = 0; i < frameCache.slotCount; ++i) frameCache.slotPool[i] = slotAt(i);
    if (slots > frameCache.slotCount) frameCache.spareSlot = slotAt(frameCache.slotCount);
    for (int i = 0; i < slots; ++i) poisonForSanitizer(slotAt(i) + viewer.sizes.slotSize, stride - uint64_t(viewer.sizes.slotSize));
}

FrameCache frameCache;

void allocateFrameCache(int64_t bufferBytes)
{
    const int affordable = countAffordableSlots(bufferBytes);
    const bool spare = setsSpareAside(affordable);
    frameCache.slotCount = std::min(spare ? affordable - 1 : affordable, viewer.options.frameCount);
    if (frameCache.slotCount < 1)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: not enough memory for one frame: the largest frame needs %lld bytes "
                   "with its drawing and file buffers, and three quarters of the available memory is %.0f bytes\n\n",
                   (long long)(viewer.sizes.slotSize + bufferBytes), usableMemory());
    frameCache.freeSlotCount = frameCache.slotCount;
    mapSlots(frameCache.slotCount + (spare ? 1 : 0));
    if (spare) frameCache.journal = createLoadJournal();
}

void printCacheAllocation()
{
    const int64_t totalBytes = int64_t(frameCache.slotCount) * viewer.sizes.slotSize;
    std::printf("Allocating %d memory frames for %d frames; total %lld MB\n", frameCache.slotCount,
                viewer.options.frameCount, (long long)(totalBytes / 1048576));
}

void freeFrameCache()
{
    dropReadAhead();
    freeLoadJournal(frameCache.journal);
    unmapSlots();
    std::free(frameCache.slotPool);
    frameCache = FrameCache{};
}

// The frame holding a slot with the oldest stamp, loaded or recoloured since; between equal
// stamps the lower index.
static int chooseVictim()
{
    int victim = -1;
    int oldest = frameCache.useCounter;
    for (int i = 0; i < viewer.options.frameCount; ++i) {
        if (frameTable[i].vertices && frameTable[i].lastUse < oldest) {
            victim = i;
            oldest = frameTable[i].lastUse;
        }
    }
    return victim;
}

// Hands the victim's slot to the frame, and returns it. The record is cleared, and the slot
// zeroed unless the frame is taken over from the spare, because a full load adds into the
// normals and the per-colour edge counts and never clears them.
static float* takeSlotFrom(int victim, int frame, bool zeroSlot)
{
    FrameRecord& record = frameTable[frame];
    FrameRecord& loser = frameTable[victim];
    float* slot = loser.vertices;

    const bool swapBytes = record.swapBytes;  // only the prescan finds the byte order
    releaseLabels(record);
    record = FrameRecord{};
    record.vertices = slot;
    if (zeroSlot) std::memset(slot, 0, size_t(viewer.sizes.slotSize));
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
    return slot;
}

// The frame read ahead moves into the spare slot as loaded, in the order and with the effects
// of a load on this thread; the slot it was given becomes the spare.
static void takeOverReadAhead(FrameRecord& record, float* givenSlot, bool givenSlotUsed, const LoadJournal& journal,
                              int frame)
{
    record.vertices = reinterpret_cast<float*>(frameCache.spareSlot);
    frameCache.spareSlot = reinterpret_cast<unsigned char*>(givenSlot);
    frameCache.spareDirty = givenSlotUsed;
    replayLoadJournal(frame, journal);
}

// A frame recoloured since it was loaded keeps the slot it holds: the record is cleared, and
// the slot zeroed unless the frame is taken over from the spare, as in takeSlotFrom.
static float* clearOwnSlot(FrameRecord& record, bool zeroSlot)
{
    float* slot = record.vertices;
    const bool swapBytes = record.swapBytes;
    const int lastUse = record.lastUse;
    releaseLabels(record);
    record = FrameRecord{};
    if (zeroSlot) std::memset(slot, 0, size_t(viewer.sizes.slotSize));
    record.vertices = slot;
    record.swapBytes = swapBytes;
    record.lastUse = lastUse;
    return slot;
}

void makeFrameResident(int frame)
{
    FrameRecord& record = frameTable[frame];
    record.lastUse = frameCache.useCounter;
    frameCache.useCounter += 1;
    if (record.loaded) {
        readAheadNextFrame();
        return;
    }

    const LoadJournal* readAhead = takeReadAhead(frame);
    float* slot;
    const bool reused = frameCache.freeSlotCount == 0 || record.vertices != nullptr;
    if (record.vertices) {
        slot = clearOwnSlot(record, !readAhead);
    } else if (!reused) {
        // slots go out from the end of the pool towards its start
        frameCache.freeSlotCount -= 1;
        slot = reinterpret_cast<float*>(frameCache.slotPool[frameCache.freeSlotCount]);
        record.vertices = slot;
    } else {
        slot = takeSlotFrom(chooseVictim(), frame, !readAhead);
    }

    if (readAhead)
        takeOverReadAhead(record, slot, reused, *readAhead, frame);
    else
        loadFrame(frame);
    record.loaded = true;
    readAheadNextFrame();
}

bool recolorFrames(bool (*change)())
{
    // the worker reads with the colouring the change replaces
    dropReadAhead();
    if (!change()) return false;
    for (int i = 0; i < viewer.options.frameCount; ++i)
        if (isForeignFrameName(viewer.options.fileNames[i].c_str())) frameTable[i].loaded = false;
    return true;
}
