// Worker threads for work that splits into independent pieces: a frame's records, its
// facets. The threads start once and wait between jobs; the thread that gives a job runs
// pieces of it too, and gets it back only when every piece has run. There are two pools: the
// main one, and a smaller crew for the frame read ahead, which is loaded while the main thread
// draws with the other.
#pragma once

#include <cstdint>
#include <type_traits>

// The threads that share a job, the giving one included: one a processor the process may run
// on, at most WORKER_POOL_MAX_THREADS, and at most MESHREEL_POOL_THREADS where that is set (the
// tests set it, as they run many programs at once).
constexpr int WORKER_POOL_MAX_THREADS = 32;
enum WorkerPoolId : int { POOL_MAIN = 0, POOL_READ_AHEAD = 1, POOL_COUNT = 2 };
int workerPoolSize(WorkerPoolId id = POOL_MAIN);

// Starts a pool's threads, one for each of `processors` but the caller's (0: the machine's
// count); later calls do nothing. The start-up calls it with the processors the process may
// use, as threads beyond them only wait for one another, before it measures the free address
// space, so the threads' stacks are counted there. The main pool starts on its first job if
// nothing started it; the read-ahead crew has no threads of its own until it is started.
void startWorkerPool(int processors = 0, WorkerPoolId id = POOL_MAIN);

// Runs work(piece, context) once for each piece in [0, pieceCount), spread over the pool and
// the calling thread, and returns when all have run; what the pieces wrote is then visible
// to the caller. Pieces run in no fixed order and at the same time, so each writes only what
// is its own. A piece must not throw or end the program: it records its failure for the
// caller to act on. Only one thread gives a pool jobs, one at a time: the main pool's is the
// first to give it one, the crew's the one that claims it; a job from another thread stops
// the program (checkThreadRule).
using PieceWork = void (*)(int64_t piece, void* context);
void runPieces(int64_t pieceCount, PieceWork work, void* context);
void runPiecesOn(WorkerPoolId id, int64_t pieceCount, PieceWork work, void* context);

// The crew serves one load read ahead at a time: the thread that loads claims it first and
// releases it after; a claim while another thread holds it stops the program.
void claimWorkerPool(WorkerPoolId id);
void releaseWorkerPool(WorkerPoolId id);

// The same job in two halves, so that the giving thread can do other work while the pool's
// threads run the pieces: startPieces gives it and returns at once; finishPieces runs what
// pieces are still unclaimed on the calling thread and returns when all have run. Every
// startPieces is followed by one finishPieces before the next job is given; `context` must
// live until then. A job of one piece wakes no thread: finishPieces runs it.
void startPieces(int64_t pieceCount, PieceWork work, void* context);
void finishPieces();

// The same with a callable: runPieces(count, [&](int64_t piece) { ... }).
template <class Work>
void runPiecesOn(WorkerPoolId id, int64_t pieceCount, Work&& work)
{
    using Callable = std::remove_reference_t<Work>;
    runPiecesOn(id, pieceCount, [](int64_t piece, void* context) { (*static_cast<Callable*>(context))(piece); },
                const_cast<void*>(static_cast<const void*>(&work)));
}
template <class Work>
void runPieces(int64_t pieceCount, Work&& work)
{
    runPiecesOn(POOL_MAIN, pieceCount, static_cast<Work&&>(work));
}
