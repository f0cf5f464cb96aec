// Worker threads for work that splits into independent pieces: a frame's records, its
// facets. The threads start once and wait between jobs; the thread that gives a job runs
// pieces of it too, and gets it back only when every piece has run.
#pragma once

#include <cstdint>
#include <type_traits>

// The threads that share a job, the giving one included: one a processor the process may run
// on, at most WORKER_POOL_MAX_THREADS, and at most MESHREEL_POOL_THREADS where that is set (the
// tests set it, as they run many programs at once).
constexpr int WORKER_POOL_MAX_THREADS = 32;
int workerPoolSize();

// Starts the threads, one for each of `processors` but the caller's (0: the machine's count);
// later calls do nothing. The start-up calls it with the processors the process may use, as
// threads beyond them only wait for one another, before it measures the free address space,
// so the threads' stacks are counted there.
void startWorkerPool(int processors = 0);

// Runs work(piece, context) once for each piece in [0, pieceCount), spread over the pool and
// the calling thread, and returns when all have run; what the pieces wrote is then visible
// to the caller. Pieces run in no fixed order and at the same time, so each writes only what
// is its own. A piece must not throw or end the program: it records its failure for the
// caller to act on. Only one thread gives jobs, one at a time: the first to give one; a job
// from another thread stops the program (checkThreadRule).
using PieceWork = void (*)(int64_t piece, void* context);
void runPieces(int64_t pieceCount, PieceWork work, void* context);

// The same job in two halves, so that the giving thread can do other work while the pool's
// threads run the pieces: startPieces gives it and returns at once; finishPieces runs what
// pieces are still unclaimed on the calling thread and returns when all have run. Every
// startPieces is followed by one finishPieces before the next job is given; `context` must
// live until then. A job of one piece wakes no thread: finishPieces runs it.
void startPieces(int64_t pieceCount, PieceWork work, void* context);
void finishPieces();

// The same with a callable: runPieces(count, [&](int64_t piece) { ... }).
template <class Work>
void runPieces(int64_t pieceCount, Work&& work)
{
    using Callable = std::remove_reference_t<Work>;
    runPieces(pieceCount, [](int64_t piece, void* context) { (*static_cast<Callable*>(context))(piece); },
              const_cast<void*>(static_cast<const void*>(&work)));
}
