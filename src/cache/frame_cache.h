// Frame cache: the memory budget and the pool of equal frame slots, reused least recently
// used first.
#pragma once

#include <cstdint>

struct MemoryStatus;

// The pool of slots and the stamps that order their reuse.
struct FrameCache {
    double availableMemory = 0;  // bytes: free memory, and free address space less the driver's headroom
    int slotCount = 0;
    unsigned char** slotPool = nullptr;
    int freeSlotCount = 0;              // slotPool[0 .. freeSlotCount - 1] were never handed out
    int useCounter = 0;
};
extern FrameCache frameCache;

// Prints the memory report in whole megabytes: the three figures, then the address space
// kept for the graphics driver.
void printMemoryReport(const MemoryStatus& status);
// Ends the program with our own message when the free address space cannot hold what the
// graphics driver maps as its context is made: the driver would crash instead.
void checkRoomForGraphicsDriver();
// Reads the memory status once; with -m prints the memory report.
void queryAvailableMemory();
// After every prescan: the largest need, facet count and file length over all frames.
void sizeFrameCache();
// Allocates the slots, as many as fit the budget beside `bufferBytes` of other buffers
// sized for the largest frame.
void allocateFrameCache(int64_t bufferBytes);
// The allocation line of start-up.
void printCacheAllocation();
// Frees the slots and forgets them.
void freeFrameCache();
// On return the frame's arrays are in a slot; may read the file, evicting the least recently
// used frame.
void makeFrameResident(int frame);
