// Frame cache: the memory budget and the pool of equal frame slots, reused least recently
// used first.
#pragma once

struct MemoryStatus;

// Prints the three lines of the memory report, in whole megabytes.
void printMemoryReport(const MemoryStatus& status);
// Reads the memory status once; with -m prints the memory report.
void queryAvailableMemory();
// After every prescan: the largest need, facet count and file length over all frames.
void sizeFrameCache();
// Allocates the binary buffer, the slots, the depth-sort buffer and its scratch buffer; prints
// the allocation line.
void allocateFrameCache();
// On return the frame's arrays are in a slot; may read the file, evicting the least recently
// used frame.
void makeFrameResident(int frame);
