// The worker pool: every piece of a job runs exactly once, whatever the number of pieces
// against the number of threads, and what the pieces wrote is there when the job returns,
// job after job (the ThreadSanitizer run watches the hand-overs); the pool's threads share a
// job, also while its giver goes on; and only one thread gives jobs.
#include "core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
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

// Whether `holds` turns true within ten seconds; a pool that stopped sharing work fails the
// case instead of hanging it.
bool becomesTrue(const std::function<bool()>& holds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds())
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
}

TEST(WorkerPool, SharesTheJobAmongThreads)
{
    if (workerPoolSize() < 2) GTEST_SKIP() << "one processor";
    // pieces that wait for each other finish only when two threads run them at once
    std::atomic<int> arrived{0};
    std::atomic<bool> met[2] = {false, false};
    runPieces(2, [&](int64_t piece) {
        ++arrived;
        met[piece] = becomesTrue([&] { return arrived.load() == 2; });
    });
    EXPECT_TRUE(met[0]);
    EXPECT_TRUE(met[1]);
}

// A job given with startPieces runs on the pool's threads while its giver goes on, and
// finishPieces hands back everything it wrote, job after job and between jobs given whole.
TEST(WorkerPool, StartedJobRunsBesideItsGiver)
{
    if (workerPoolSize() < 2) GTEST_SKIP() << "one processor";
    struct Job {
        std::vector<int64_t> counts = std::vector<int64_t>(300, 0);
        std::atomic<int64_t> piecesRun{0};
    } job;
    const PieceWork addOne = [](int64_t piece, void* context) {
        Job& of = *static_cast<Job*>(context);
        ++of.counts[size_t(piece)];
        ++of.piecesRun;
    };
    const int jobs = 500;
    for (int round = 0; round < jobs; ++round) {
        job.piecesRun = 0;
        startPieces(int64_t(job.counts.size()), addOne, &job);
        // the giver takes no piece before finishPieces: only the pool's threads can have run one
        const bool sharedBeforeFinish = becomesTrue([&] { return job.piecesRun.load() > 0; });
        finishPieces();
        ASSERT_TRUE(sharedBeforeFinish) << "round " << round;
        EXPECT_EQ(job.piecesRun.load(), int64_t(job.counts.size()));
        runPieces(1, [&](int64_t) { ++job.counts[0]; });
    }
    EXPECT_EQ(job.counts[0], 2 * jobs);
    for (size_t piece = 1; piece < job.counts.size(); ++piece) EXPECT_EQ(job.counts[piece], jobs) << piece;
}

// One thread gives jobs: the first to give one; another one giving a job stops the program.
TEST(WorkerPoolDeathTest, SecondThreadGivingAJobIsStopped)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            runPieces(2, [](int64_t) {});
            std::thread([] { runPieces(2, [](int64_t) {}); }).join();
        },
        "meshreel: thread rule broken: a second thread gives the worker pool a job");
}

// The read-ahead crew is a pool of its own: its jobs run on its threads, beside the main
// pool's jobs.

TEST(WorkerPool, ReadAheadCrewRunsBesideTheMainPool)
{
    if (workerPoolSize() < 2) GTEST_SKIP() << "one processor";
    startWorkerPool(3, POOL_READ_AHEAD);
    // a load read ahead earlier in this process made a crew of one; CTest runs each case alone
    if (workerPoolSize(POOL_READ_AHEAD) < 2) GTEST_SKIP() << "the crew was started before this case";
    std::vector<int64_t> mainCounts(200, 0), crewCounts(200, 0);
    std::atomic<int> arrived{0};
    std::atomic<bool> met[2] = {false, false};
    std::thread reader([&] {
        claimWorkerPool(POOL_READ_AHEAD);
        // pieces that wait for each other finish only when two of the crew run them at once
        runPiecesOn(POOL_READ_AHEAD, 2, [&](int64_t piece) {
            ++arrived;
            met[piece] = becomesTrue([&] { return arrived.load() == 2; });
        });
        for (int job = 0; job < 300; ++job)
            runPiecesOn(POOL_READ_AHEAD, int64_t(crewCounts.size()), [&](int64_t piece) { ++crewCounts[size_t(piece)]; });
        releaseWorkerPool(POOL_READ_AHEAD);
    });
    for (int job = 0; job < 300; ++job) runPieces(int64_t(mainCounts.size()), [&](int64_t piece) { ++mainCounts[size_t(piece)]; });
    reader.join();
    EXPECT_TRUE(met[0] && met[1]);
    for (size_t piece = 0; piece < mainCounts.size(); ++piece) {
        EXPECT_EQ(mainCounts[piece], 300) << piece;
        EXPECT_EQ(crewCounts[piece], 300) << piece;
    }
}

// The crew serves one load at a time: a thread that claims it while another holds it, or
// gives it a job without a claim while another holds it, stops the program.
TEST(WorkerPoolDeathTest, SecondThreadClaimingTheCrewIsStopped)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            claimWorkerPool(POOL_READ_AHEAD);
            std::thread([] { claimWorkerPool(POOL_READ_AHEAD); }).join();
        },
        "meshreel: thread rule broken: a second thread gives the worker pool a job");
    EXPECT_DEATH(
        {
            claimWorkerPool(POOL_READ_AHEAD);
            std::thread([] { runPiecesOn(POOL_READ_AHEAD, 2, [](int64_t) {}); }).join();
        },
        "meshreel: thread rule broken: a second thread gives the worker pool a job");
}

// Released, the crew takes the next reader's claim: each frame read ahead may come from a
// worker started anew.
TEST(WorkerPool, CrewReleasedTakesAnotherReader)
{
    for (int reader = 0; reader < 3; ++reader) {
        int64_t sum = 0;
        std::thread([&] {
            claimWorkerPool(POOL_READ_AHEAD);
            std::atomic<int64_t> total{0};
            runPiecesOn(POOL_READ_AHEAD, 10, [&](int64_t piece) { total += piece; });
            sum = total;
            releaseWorkerPool(POOL_READ_AHEAD);
        }).join();
        EXPECT_EQ(sum, 45) << reader;
    }
}
