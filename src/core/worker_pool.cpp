// The worker pool: threads that sleep on a condition variable between jobs and take pieces
// of a job from one shared counter.
#include "core/worker_pool.h"

#include "core/fatal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct WorkerPool {
    std::mutex mutex;
    std::condition_variable jobGiven;
    std::condition_variable workerIdle;
    // the job, written under the mutex while no worker is busy; the number is also read
    // without it by the workers that watch for the next job
    std::atomic<uint64_t> jobNumber{0};
    PieceWork work = nullptr;
    void* context = nullptr;
    int64_t pieceCount = 0;
    std::atomic<int64_t> nextPiece{0};
    int busyWorkers = 0;
    int threadCount = 1;
    // the one thread that gives jobs, from its first or from its claim; a second giver would
    // overwrite a job that is still running
    std::atomic<std::thread::id> giver{std::thread::id()};
};

// Made once each and never freed: the threads wait on them until the process ends.
WorkerPool* pools[POOL_COUNT] = {nullptr, nullptr};

void runClaimedPieces(WorkerPool& pool, PieceWork work, void* context, int64_t pieceCount)
{
    for (int64_t piece = pool.nextPiece.fetch_add(1); piece < pieceCount; piece = pool.nextPiece.fetch_add(1))
        work(piece, context);
}

// How long a worker watches for the next job before it sleeps: the jobs of one frame load
// follow each other closely and then find it awake; it yields the processor meanwhile.
constexpr std::chrono::microseconds WATCH_TIME{200};

void watchForNextJob(const WorkerPool& pool, uint64_t jobsSeen)
{
    const auto until = std::chrono::steady_clock::now() + WATCH_TIME;
    while (pool.jobNumber.load(std::memory_order_relaxed) == jobsSeen && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void waitForJobs(WorkerPool* of)
{
    WorkerPool& pool = *of;
    uint64_t jobsSeen = 0;
    for (;;) {
        watchForNextJob(pool, jobsSeen);
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.jobGiven.wait(lock, [&] { return pool.jobNumber != jobsSeen; });
        // a worker that wakes after its job ended finds every piece claimed and does nothing
        jobsSeen = pool.jobNumber;
        const PieceWork work = pool.work;
        void* const context = pool.context;
        const int64_t pieceCount = pool.pieceCount;
        ++pool.busyWorkers;
        lock.unlock();
        runClaimedPieces(pool, work, context, pieceCount);
        lock.lock();
        if (--pool.busyWorkers == 0) pool.workerIdle.notify_all();
    }
}

// One thread for each of `processors` (0: the machine's count), up to the cap; the tests,
// which run many programs at once, set MESHREEL_POOL_THREADS to share the processors among them.
int threadsWanted(int processors)
{
    if (processors <= 0) processors = int(std::max(1u, std::thread::hardware_concurrency()));
    int wanted = std::min(processors, WORKER_POOL_MAX_THREADS);
    if (const char* cap = std::getenv("MESHREEL_POOL_THREADS"))
        if (std::atoi(cap) >= 1) wanted = std::min(wanted, std::atoi(cap));
    return wanted;
}

// The crew is never started whole on a first job: without its threads, its jobs run on the giver.
WorkerPool& startedPool(WorkerPoolId id)
{
    startWorkerPool(id == POOL_MAIN ? 0 : 1, id);
    return *pools[id];
}

void checkGiver(WorkerPool& pool)
{
    std::thread::id unset;
    pool.giver.compare_exchange_strong(unset, std::this_thread::get_id());
    checkThreadRule(pool.giver.load() == std::this_thread::get_id(), "a second thread gives the worker pool a job");
}

void startPiecesOn(WorkerPool& pool, int64_t pieceCount, PieceWork work, void* context)
{
    checkGiver(pool);
    std::unique_lock<std::mutex> lock(pool.mutex);
    // a late worker of the last job may still hold its counter
    pool.workerIdle.wait(lock, [&] { return pool.busyWorkers == 0; });
    pool.work = work;
    pool.context = context;
    pool.pieceCount = pieceCount;
    pool.nextPiece.store(0);
    // a single piece is not worth waking the threads for: finishPieces runs it
    if (pieceCount <= 1 || pool.threadCount == 1) return;
    ++pool.jobNumber;
    const int helpers = int(std::min<int64_t>(pieceCount - 1, pool.threadCount - 1));
    lock.unlock();
    // a small job wakes only the threads it has pieces for: each woken one takes the mutex,
    // and the job returns only once those that took it are done
    if (helpers == pool.threadCount - 1)
        pool.jobGiven.notify_all();
    else
        for (int i = 0; i < helpers; ++i) pool.jobGiven.notify_one();
}

void finishPiecesOn(WorkerPool& pool)
{
    runClaimedPieces(pool, pool.work, pool.context, pool.pieceCount);
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.workerIdle.wait(lock, [&] { return pool.busyWorkers == 0; });
}

}  // namespace

void startWorkerPool(int processors, WorkerPoolId id)
{
    if (pools[id]) return;
    WorkerPool* const pool = pools[id] = new WorkerPool;
    const int wanted = threadsWanted(processors);
    int started = 1;
    try {
        for (; started < wanted; ++started) std::thread(waitForJobs, pool).detach();
    } catch (const std::system_error&) {
        // under a limit on the address space there may be no room for another stack: the
        // threads started share the work
    }
    pool->threadCount = started;
}

int workerPoolSize(WorkerPoolId id)
{
    return startedPool(id).threadCount;
}

void claimWorkerPool(WorkerPoolId id)
{
    checkGiver(startedPool(id));
}

void releaseWorkerPool(WorkerPoolId id)
{
    startedPool(id).giver.store(std::thread::id());
}

void runPieces(int64_t pieceCount, PieceWork work, void* context)
{
    runPiecesOn(POOL_MAIN, pieceCount, work, context);
}

void startPieces(int64_t pieceCount, PieceWork work, void* context)
{
    startPiecesOn(startedPool(POOL_MAIN), pieceCount, work, context);
}

void finishPieces()
{
    finishPiecesOn(*pools[POOL_MAIN]);
}

void runPiecesOn(WorkerPoolId id, int64_t pieceCount, PieceWork work, void* context)
{
    WorkerPool& pool = startedPool(id);
    checkGiver(pool);
    if (pieceCount <= 1 || pool.threadCount == 1) {
        for (int64_t piece = 0; piece < pieceCount; ++piece) work(piece, context);
        return;
    }
    startPiecesOn(pool, pieceCount, work, context);
    finishPiecesOn(pool);
}
