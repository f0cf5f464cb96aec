// Frame cache: the memory budget and the pool of equal frame slots, reused least recently
// used first.
#pragma once

#include <cstdint>

struct MemoryStatus;
struct LoadJournal;

// The pool of slots and the stamps that order their reuse.
struct FrameCache {
    double availableMemory = 0;  // bytes: free memory, and free address space less the driver's headroom
    int slotCount = 0;           // slots that hold frames; the spare is not one of them
    unsigned char** slotPool = nullptr;
    int freeSlotCount = 0;              // slotPool[0 .. freeSlotCount - 1] were never handed out
    int useCounter = 0;
    // the mappings that hold the slots, the spare included: one for them all or, where the
    // address space has no room that large, one a slot; their pages stay the kernel's zero
    // page until a frame is read into them
    unsigned char** slotMaps = nullptr;
    int slotMapCount = 0;
    uint64_t slotMapBytes = 0;  // of each
    // the slot the next frame of a playing movie is read into ahead of its showing; null
    // when the budget has no room for it or nothing reads ahead
    unsigned char* spareSlot = nullptr;
    bool spareDirty = false;  // holds an earlier frame's bytes: zeroed before the next read
    LoadJournal* journal = nullptr;  // what the read ahead did, for the take-over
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
// used frame. A frame read ahead is taken over from the spare slot instead, the slot it would
// have been read into becoming the spare. Then the next frame of a playing movie is read ahead.
void makeFrameResident(int frame);

// Runs `change`, a new colouring of the frames of other programs' files, with nothing read
// ahead; when it changed anything, each such frame is read again when it is next shown, into
// the slot it holds. Returns what `change` did.
bool recolorFrames(bool (*change)());

// ---- read_ahead.cpp ----
// The worker thread that reads frames ahead. Started before the memory query, so that its
// stack is part of the address space the budget sees; while it runs, the budget sets a spare
// slot aside. Stopped at exit, or by a test.
void startReadAheadWorker();
void stopReadAheadWorker();
bool readAheadWorkerRuns();
// True while the worker reads nothing: no job waits for it and none is under way.
bool readAheadWorkerIdle();
// Has the worker read `frame` into the spare slot, unless it is resident or already read;
// nothing for -1.
void readAheadFrame(int frame);
// Sets what names the frame a playing movie shows next, or -1; playback hands it down.
// Each makeFrameResident has that frame read ahead, so that it is read while this one is drawn.
void setNextFrameChooser(int (*chooser)());
// The frame read ahead or being read, -1 for none.
int frameReadAhead();
// The journal of `frame` read ahead, once the worker has finished it, or null: nothing was
// read ahead, another frame was (which is dropped), or the file changed since. On return the
// worker is idle.
const LoadJournal* takeReadAhead(int frame);
// Has the frame the chooser names read ahead.
void readAheadNextFrame();
// Waits until the worker has finished the frame it reads, if any.
void waitForReadAhead();
// Forgets the frame read ahead and waits until the worker leaves the spare slot alone.
void dropReadAhead();

// A test hook, so that a test meets the worker at a known point of its job whatever the
// machine's speed: `holdReadAheadWorkerAt` has the worker stop at that point of its next job
// (under way all the same: not idle) until `releaseReadAheadWorker`; `waitUntilReadAheadWorkerHeld`
// returns once it stands there. Unused, it costs the worker one comparison a job.
enum ReadAheadPoint {
    READ_AHEAD_NOWHERE,
    READ_AHEAD_JOB_TAKEN,   // the job copied out, nothing of the file read or stamped yet
    READ_AHEAD_VERTICES_READ,  // the file stamped and read, its vertices in, its facets not
    READ_AHEAD_FRAME_READ,  // the frame read into the spare slot and journal, not handed back yet
};
void holdReadAheadWorkerAt(ReadAheadPoint point);
void waitUntilReadAheadWorkerHeld();
void releaseReadAheadWorker();
