// The worker pool: every piece of a job runs exactly once, whatever the number of pieces
// against the number of threads, and what the pieces wrote is there when the job returns,
// job after job (the ThreadSanitizer run watches the hand-overs).
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

TEST(WorkerPool, HasOneThreadAtLeastAndNoMoreThanItsCap)
{
    EXPECT_GE(workerPoolSize(), 1);
    EXPECT_LE(workerPoolSize(), WORKER_POOL_MAX_THREADS);
}

TEST(WorkerPool, RunsEveryPieceOnceForAnyPieceCount)
{
    const int threads = workerPoolSize();
    for (int64_t pieceCount : {int64_t(0), int64_t(1), int64_t(2), int64_t(threads - 1), int64_t(threads),
                               int64_t(threads + 1), int64_t(1000)}) {
        SCOPED_TRACE(pieceCount);
        std::vector<int> runs(size_t(std::max<int64_t>(pieceCount, 1)), 0);
        runPieces(pieceCount, [&](int64_t piece) { ++runs[size_t(piece)]; });
        for (int64_t piece = 0; piece < pieceCount; ++piece) EXPECT_EQ(runs[size_t(piece)], 1) << piece;
    }
}

TEST(WorkerPool, EachJobSeesWhatTheLastOneWrote)
{
    // every job adds one to each element: a piece run late, twice or with the last job's
    // work would leave a count behind
    std::vector<int64_t> counts(64, 0);
    const int jobs = 2000;
    for (int job = 0; job < jobs; ++job) runPieces(int64_t(counts.size()), [&](int64_t piece) { ++counts[size_t(piece)]; });
    for (int64_t count : counts) EXPECT_EQ(count, jobs);
}

TEST(WorkerPool, SharesTheJobAmongThreads)
{
    if (workerPoolSize() < 2) GTEST_SKIP() << "one processor";
    // pieces that wait for each other finish only when two threads run them at once
    std::atomic<int> arrived{0};
    runPieces(2, [&](int64_t) {
        ++arrived;
        while (arrived.load() < 2) {
        }
    });
    EXPECT_EQ(arrived.load(), 2);
}

// A job given with startPieces runs while its giver goes on, and finishPieces hands back
// everything it wrote, job after job and between jobs given whole.
TEST(WorkerPool, StartedJobRunsBesideItsGiver)
{
    struct Job {
        std::vector<int64_t> counts = std::vector<int64_t>(300, 0);
    } job;
    const PieceWork addOne = [](int64_t piece, void* context) { ++static_cast<Job*>(context)->counts[size_t(piece)]; };
    int64_t giverWork = 0;
    const int jobs = 500;
    for (int round = 0; round < jobs; ++round) {
        startPieces(int64_t(job.counts.size()), addOne, &job);
        for (int k = 0; k < 1000; ++k) giverWork += k % 7;
        finishPieces();
        runPieces(1, [&](int64_t) { ++job.counts[0]; });
    }
    EXPECT_EQ(job.counts[0], 2 * jobs);
    for (size_t piece = 1; piece < job.counts.size(); ++piece) EXPECT_EQ(job.counts[piece], jobs) << piece;
    EXPECT_GT(giverWork, 0);
}
