// Steps the text and binary OFF readers share: opening a file, its first line, the checks of
// counts, facets and slot room, the slot layout and the running bounding box.
#pragma once

#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "surface/frame_record.h"

#include <cstdint>
#include <cstdio>
#include <memory>

// An open surface file, closed when it goes out of scope: also when a fatal error's hook
// throws out of the reader, as the tests and fuzz targets do many thousand times a run.
struct SurfaceFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using SurfaceFile = std::unique_ptr<FILE, SurfaceFileCloser>;

// Opens a surface file or ends the program with the system's report; a name that is not a
// regular file ends it with "path: Not a regular file".
SurfaceFile openSurfaceFile(const char* path, const char* mode);

// Whether the readers pass over a line instead of taking it as a record: one of white space
// only, or a comment, whose first other character is '#'. A comment longer than a record goes
// on to its newline, so the state carries from one piece of the line to the next.
struct LineSkip {
    bool inComment;
};
bool skipsLine(LineSkip& skip, const char* begin, const char* stop);

// Reads the next line that is not skipped into `line` (LINE_BUFFER_BYTES) as fgets does;
// false, with `line` empty, at the end of the file.
bool readRecordLine(FILE* file, char* line);

// Reads the header line, the first line not skipped, into `line` and ends the program when it
// does not contain OFF.
void readFirstLine(FILE* file, char* line, const char* path);

// Refuses counts a frame cannot be given memory for: negative ones (with `negativeExitCode`,
// which differs between the readers) and ones whose need exceeds the address space.
void refuseBadCounts(const FrameRecord& record, const char* path, int negativeExitCode);

// Refuses a full load whose counts need more than a slot holds, or more facets than the
// drawing buffers hold: the file changed after the prescan sized them.
void refuseOversizedFrame(const FrameRecord& record, const char* path);

// Points normals, facets, facetColors and edges into the slot that starts at vertices.
void layOutSlot(FrameRecord& record);

// How a full load cuts `units` (bytes, vertices, records) of `unitBytes` each for the worker
// pool: pieces of about viewer.sizes.loadPieceBytes, at most `maxPieces` of them, none empty; none
// at all for no units.
constexpr int MAX_LOAD_PIECES = 256;
struct PieceCut {
    int64_t pieceUnits;
    int64_t pieceCount;
};
PieceCut cutIntoPieces(int64_t units, int64_t unitBytes, int64_t maxPieces = MAX_LOAD_PIECES);

// The pool this thread's loads share their pieces out over: the main pool for the main
// thread's; the read-ahead crew for a load read ahead on a thread of its own, as only one
// thread gives a pool jobs.
WorkerPoolId poolOfThisThreadsLoads();
template <class Work>
void runLoadPieces(int64_t pieceCount, Work&& work)
{
    runPiecesOn(poolOfThisThreadsLoads(), pieceCount, work);
}

// Widens the run's bounding box by `count` vertices, spread over the worker pool; a
// coordinate that is NaN or infinite changes nothing.
void widenBoundingBox(const float* vertices, int64_t count);

// True when one of `count` indices is negative or not below `limit` (which is not negative).
// No early exit, so the compiler vectorizes it; a caller that finds a fault walks the
// indices again to name it.
bool hasIndexOutside(const int* indices, int64_t count, int limit);

// True when a facet's corner is not a vertex of the frame.
inline bool hasCornerOutside(const int* corners, int vertexCount)
{
    // vertexCount is never negative, so one unsigned comparison per corner finds both faults
    const unsigned limit = unsigned(vertexCount);
    return !(unsigned(corners[0]) < limit && unsigned(corners[1]) < limit && unsigned(corners[2]) < limit);
}

// Ends the program when a facet's corner is not a vertex of the frame.
void checkFacetCorners(const int* corners, int vertexCount);

// The colour of a facet line that ends before its colour number: grey, lit like any other.
constexpr int DEFAULT_FACET_COLOUR = 7;

// Stores a facet's RGBA: the palette's red, green and blue with the facet's own alpha; a
// colour number outside the palette ends the program.
void storeFacetColor(float* rgba, int colour, float alpha, const char* path);

// The same in two steps, for the worker threads, which must not end the program: the test,
// and the store of a colour that passed it.
inline bool isPaletteColour(int colour)
{
    return colour >= 0 && colour < PALETTE_SIZE;
}
void storePaletteColor(float* rgba, int colour, float alpha);

// Stores the true colour 0xRRGGBBAA as RGBA levels of component / 255.
inline void storeTrueColor(float* rgba, uint32_t word)
{
    rgba[0] = float(word >> 24) / 255.0f;
    rgba[1] = float(word >> 16 & 0xFF) / 255.0f;
    rgba[2] = float(word >> 8 & 0xFF) / 255.0f;
    rgba[3] = float(word & 0xFF) / 255.0f;
}

// What a full load has told the user about a file it draws other than the file means, so
// that each is said once per load.
struct FacetNotes {
    bool cornersTold;
    bool fractionsTold;
};
// One line on the standard error stream for facets of `cornerCount` corners (not 3), and
// one for colours written as fractions, each the first time for this load.
void tellCornerCount(FacetNotes& notes, int cornerCount, const char* path);
void tellFractionColours(FacetNotes& notes, const char* path);
