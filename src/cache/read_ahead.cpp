// Reading ahead: while a movie plays, a worker thread reads the frame it shows next into the
// spare slot, keeping in a journal what the load does to shared state; the main thread takes
// the frame over when it is shown. Only the main thread writes the frame table and the viewer.
#include "cache/frame_cache.h"

#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "platform/platform.h"
#include "surface/frame_record.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// What the main thread and the worker share, under `lock`.
struct ReadAhead {
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;
    bool stopping = false;
    bool jobWaiting = false;  // a job is set and the worker has not taken it yet
    bool busy = false;        // the worker reads into the spare slot
    int frame = -1;           // the frame read ahead, or being read; -1 for none
    // the job, copied out under the lock; its frame stays when the main thread drops the frame
    // read ahead. Beyond it the worker reads the movie's file names and sizes (`fileNames`,
    // `slotSize`, `maxFileLength`, `loadPieceBytes` of `viewer`), which only the frame list and
    // openMovie write, while the worker is idle: openMovie checks that, and freeFrameCache
    // drops the read ahead before it frees the slots
    int jobFrame = -1;
    float* slot = nullptr;
    bool swapBytes = false;
    bool zeroFirst = false;
    LoadJournal* journal = nullptr;
    // the test hook: where the worker is to stop, and where it stands stopped
    ReadAheadPoint holdAt = READ_AHEAD_NOWHERE;
    ReadAheadPoint heldAt = READ_AHEAD_NOWHERE;
};

ReadAhead readAhead;
bool exitHandlerSet = false;
int (*nextFrameChooser)() = nullptr;

// Stops the worker, which holds the lock, at `point` if a test asked for it there, until the
// test releases it or the worker is stopped.
void stopIfHeldAt(ReadAheadPoint point, std::unique_lock<std::mutex>& held)
{
    if (readAhead.holdAt != point) return;
    readAhead.heldAt = point;
    readAhead.changed.notify_all();
    readAhead.changed.wait(held, [] { return readAhead.holdAt != readAhead.heldAt || readAhead.stopping; });
    readAhead.heldAt = READ_AHEAD_NOWHERE;
}

// Handed down to the load when a test holds the worker there.
void stopWithVerticesRead()
{
    std::unique_lock<std::mutex> held(readAhead.lock);
    stopIfHeldAt(READ_AHEAD_VERTICES_READ, held);
}

void runWorker()
{
    std::unique_lock<std::mutex> held(readAhead.lock);
    for (;;) {
        readAhead.changed.wait(held, [] { return readAhead.stopping || readAhead.jobWaiting; });
        if (readAhead.stopping) return;
        readAhead.jobWaiting = false;
        const int frame = readAhead.jobFrame;
        float* slot = readAhead.slot;
        const bool swapBytes = readAhead.swapBytes, zeroFirst = readAhead.zeroFirst;
        LoadJournal* journal = readAhead.journal;
        void (*verticesRead)() = readAhead.holdAt == READ_AHEAD_VERTICES_READ ? stopWithVerticesRead : nullptr;
        stopIfHeldAt(READ_AHEAD_JOB_TAKEN, held);
        held.unlock();
        // zeroed here rather than on the main thread: a load adds into the normals
        if (zeroFirst) std::memset(slot, 0, size_t(viewer.sizes.slotSize));
        loadFrameIntoJournal(frame, slot, swapBytes, *journal, verticesRead);
        held.lock();
        stopIfHeldAt(READ_AHEAD_FRAME_READ, held);
        readAhead.busy = false;
        readAhead.changed.notify_all();
    }
}

// The threads that share a frame's load with the worker, itself included: a million text
// facets take one thread longer to read than the drawing takes to show a frame. Half the
// processors, so that the drawing keeps the rest, and at most four.
constexpr int MAX_READ_AHEAD_CREW = 4;

int readAheadCrewSize()
{
    return std::clamp(countUsableProcessors() / 2, 1, MAX_READ_AHEAD_CREW);
}

void waitUntilIdle(std::unique_lock<std::mutex>& held)
{
    readAhead.changed.wait(held, [] { return !readAhead.busy; });
}

}  // namespace

void startReadAheadWorker()
{
    if (readAhead.worker.joinable()) return;
    readAhead.stopping = false;
    startWorkerPool(readAheadCrewSize(), POOL_READ_AHEAD);
    try {
        readAhead.worker = std::thread(runWorker);
    } catch (const std::system_error&) {
        // no room left for its stack, under a limit on the address space: every frame is then
        // read when it is shown
        return;
    }
    // a thread still joinable when the program ends would end it with std::terminate
    if (!exitHandlerSet) std::atexit(stopReadAheadWorker);
    exitHandlerSet = true;
}

void stopReadAheadWorker()
{
    if (!readAhead.worker.joinable()) return;
    {
        std::lock_guard<std::mutex> held(readAhead.lock);
        readAhead.stopping = true;
    }
    readAhead.changed.notify_all();
    readAhead.worker.join();
    readAhead.jobWaiting = false;
    readAhead.busy = false;
    readAhead.frame = -1;
}

bool readAheadWorkerRuns()
{
    return readAhead.worker.joinable();
}

bool readAheadWorkerIdle()
{
    std::lock_guard<std::mutex> held(readAhead.lock);
    return !readAhead.busy;
}

void readAheadFrame(int frame)
{
    if (!frameCache.spareSlot || !readAheadWorkerRuns()) return;
    if (frame < 0 || frame >= viewer.options.frameCount || frameTable[frame].loaded) return;
    std::unique_lock<std::mutex> held(readAhead.lock);
    if (readAhead.frame == frame) return;
    // a read dropped by a scrub may still be writing into the spare slot
    waitUntilIdle(held);
    readAhead.frame = frame;
    readAhead.jobFrame = frame;
    readAhead.slot = reinterpret_cast<float*>(frameCache.spareSlot);
    readAhead.swapBytes = frameTable[frame].swapBytes;
    readAhead.zeroFirst = frameCache.spareDirty;
    readAhead.journal = frameCache.journal;
    frameCache.spareDirty = true;
    readAhead.jobWaiting = true;
    readAhead.busy = true;
    readAhead.changed.notify_all();
}

void setNextFrameChooser(int (*chooser)())
{
    nextFrameChooser = chooser;
}

void readAheadNextFrame()
{
    if (nextFrameChooser && frameCache.spareSlot) readAheadFrame(nextFrameChooser());
}

int frameReadAhead()
{
    std::lock_guard<std::mutex> held(readAhead.lock);
    return readAhead.frame;
}

const LoadJournal* takeReadAhead(int frame)
{
    if (!frameCache.spareSlot) return nullptr;
    std::unique_lock<std::mutex> held(readAhead.lock);
    const bool wanted = readAhead.frame == frame;
    // another frame is shown than the one read ahead (a scrub, a step or a turn): it is
    // dropped. Either way the worker is let finish first, so that two loads never run at once
    // and share the readers' worker pool.
    readAhead.frame = -1;
    waitUntilIdle(held);
    if (!wanted) return nullptr;
    held.unlock();
    return journalStillHolds(frame, *frameCache.journal) ? frameCache.journal : nullptr;
}

void waitForReadAhead()
{
    std::unique_lock<std::mutex> held(readAhead.lock);
    waitUntilIdle(held);
}

void dropReadAhead()
{
    std::unique_lock<std::mutex> held(readAhead.lock);
    readAhead.frame = -1;
    waitUntilIdle(held);
}

void holdReadAheadWorkerAt(ReadAheadPoint point)
{
    std::lock_guard<std::mutex> held(readAhead.lock);
    readAhead.holdAt = point;
}

void waitUntilReadAheadWorkerHeld()
{
    std::unique_lock<std::mutex> held(readAhead.lock);
    readAhead.changed.wait(held, [] { return readAhead.heldAt != READ_AHEAD_NOWHERE; });
}

void releaseReadAheadWorker()
{
    {
        std::lock_guard<std::mutex> held(readAhead.lock);
        readAhead.holdAt = READ_AHEAD_NOWHERE;
    }
    readAhead.changed.notify_all();
}
