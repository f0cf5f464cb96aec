// The steps both OFF readers take in the same way.
#include "surface/reader_steps.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "platform/platform.h"
#include "surface/load_journal.h"
#include "surface/number_scan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

SurfaceFile openSurfaceFile(const char* path, const char* mode)
{
    bool notRegular = false;
    SurfaceFile file(openRegularFile(path, mode, notRegular));
    if (notRegular) fatalError(EXIT_CODE_BAD_INPUT, "%s: Not a regular file\n", path);
    if (!file) fatalOpenError(path);
    return file;
}

bool skipsLine(LineSkip& skip, const char* begin, const char* stop)
{
    const bool lineGoesOn = stop == begin || stop[-1] != '\n';
    if (skip.inComment) {
        skip.inComment = lineGoesOn;
        return true;
    }
    const char* first = skipWhiteSpace(begin, stop);
    // a zero byte ends the text, as it ends the numbers read from it
    if (first == stop || *first == '\0') return true;
    if (*first != '#') return false;
    skip.inComment = lineGoesOn;
    return true;
}

bool readRecordLine(FILE* file, char* line)
{
    LineSkip skip = {false};
    while (std::fgets(line, LINE_BUFFER_BYTES, file)) {
        if (!skipsLine(skip, line, line + std::strlen(line))) return true;
    }
    line[0] = '\0';
    return false;
}

void readFirstLine(FILE* file, char* line, const char* path)
{
    // an empty file has no first line, and so no OFF; nor has a file of comments only
    readRecordLine(file, line);
    if (std::strstr(line, "OFF")) return;
    if (const char* extension = findImportableExtension(path))
        fatalError(EXIT_CODE_NOT_OFF,
                   "%s is not an OFF file; bad first line, no OFF.\n"
                   "meshreel: meshreel-import converts %s files: meshreel-import %s OUTDIR, then meshreel OUTDIR\n",
                   path, extension, path);
    fatalError(EXIT_CODE_NOT_OFF, "%s is not an OFF file; bad first line, no OFF.\n", path);
}

void refuseBadCounts(const FrameRecord& record, const char* path, int negativeExitCode)
{
    if (record.vertexCount < 0 || record.facetCount < 0 || record.edgeCount < 0)
        fatalError(negativeExitCode,
                   "%s is not an OFF file; negative counts: %d vertices, %d facets, %d edges.\n",
                   path, record.vertexCount, record.facetCount, record.edgeCount);
    // only a 32-bit build can meet this: a 64-bit one addresses any need of int counts
    const int64_t need = recordNeedBytes(record);
    if (uint64_t(need) > uint64_t(PTRDIFF_MAX))
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s needs %lld bytes for one frame, more than this system can address\n\n",
                   path, (long long)need);
}

void refuseOversizedFrame(const FrameRecord& record, const char* path)
{
    const int64_t need = recordNeedBytes(record);
    if (need > viewer.sizes.slotSize)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it needs %lld bytes, but a frame slot holds %lld\n\n",
                   path, (long long)need, (long long)viewer.sizes.slotSize);
    // the depth order and the facet batches are sized by facets: more facets in fewer
    // vertices can fit the slot and still overrun them
    if (record.facetCount > viewer.sizes.maxFacets)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it has %d facets, but the drawing buffers hold %d\n\n",
                   path, record.facetCount, viewer.sizes.maxFacets);
}

void layOutSlot(FrameRecord& record)
{
    // offsets in 64 bits: 3V alone can pass the int range
    const int64_t vertexCount = record.vertexCount, facetCount = record.facetCount;
    record.normals = record.vertices + 3 * vertexCount;
    record.facets = reinterpret_cast<int*>(record.normals + 3 * vertexCount);
    record.facetColors = reinterpret_cast<float*>(record.facets + 3 * facetCount);
    record.edges = reinterpret_cast<int*>(record.facetColors + 4 * facetCount);
    record.vertexPlaces = record.hasPlaces ? reinterpret_cast<float*>(record.edges + 3 * int64_t(record.edgeCount)) : nullptr;
}

// Values that the vectorized passes take at a time: four vertices or four facets' corners, so
// that each of the three coordinates keeps the same lanes of three 16-byte vectors.
constexpr int LANE_GROUP = 12;

static bool isFinite(float value)
{
    return value - value == 0;  // inf - inf and NaN - NaN are NaN
}

// The first zero, +0 or -0, among the vertices' coordinates on `axis`.
static float firstZeroCoordinate(const float* vertices, int64_t count, int axis)
{
    for (const float* vertex = vertices; vertex < vertices + 3 * count; vertex += 3) {
        if (vertex[axis] == 0) return vertex[axis];
    }
    return 0;
}

// Moves one end of the box to `reached` when that lies beyond it. The vertices replace an end
// one at a time when strictly beyond, so a zero end takes the sign of the first zero.
static void moveBoxEnd(double& end, float reached, bool lower, const float* vertices, int64_t count, int axis)
{
    if (lower ? !(reached < end) : !(reached > end)) return;
    end = reached == 0 ? firstZeroCoordinate(vertices, count, axis) : reached;
}

// The lowest and highest finite coordinate on each axis of `count` vertices; infinite where
// there is none.
static void findCoordinateRange(const float* vertices, int64_t count, float* lowest, float* highest)
{
    float low[LANE_GROUP], high[LANE_GROUP];
    for (int lane = 0; lane < LANE_GROUP; ++lane) {
        low[lane] = INFINITY;
        high[lane] = -INFINITY;
    }
    const int64_t floats = 3 * count;
    int64_t at = 0;
    for (; at + LANE_GROUP <= floats; at += LANE_GROUP) {
        for (int lane = 0; lane < LANE_GROUP; ++lane) {
            const float value = vertices[at + lane];
            // an infinite end would make the fitted view inf - inf, NaN, for the rest of the run
            const bool finite = isFinite(value);
            const float forLow = finite ? value : INFINITY, forHigh = finite ? value : -INFINITY;
            low[lane] = forLow < low[lane] ? forLow : low[lane];
            high[lane] = forHigh > high[lane] ? forHigh : high[lane];
        }
    }
    for (int lane = 0; at + lane < floats; ++lane) {
        const float value = vertices[at + lane];
        if (!isFinite(value)) continue;
        if (value < low[lane]) low[lane] = value;
        if (value > high[lane]) high[lane] = value;
    }
    for (int axis = 0; axis < 3; ++axis) {
        lowest[axis] = low[axis];
        highest[axis] = high[axis];
        for (int lane = axis + 3; lane < LANE_GROUP; lane += 3) {
            lowest[axis] = low[lane] < lowest[axis] ? low[lane] : lowest[axis];
            highest[axis] = high[lane] > highest[axis] ? high[lane] : highest[axis];
        }
    }
}

WorkerPoolId poolOfThisThreadsLoads()
{
    // only a load into a journal has a record block of its own
    return ownRecordBlock() ? POOL_READ_AHEAD : POOL_MAIN;
}

PieceCut cutIntoPieces(int64_t units, int64_t unitBytes, int64_t maxPieces)
{
    if (units <= 0) return {0, 0};
    const int64_t wanted = (units * unitBytes + viewer.sizes.loadPieceBytes - 1) / viewer.sizes.loadPieceBytes;
    const int64_t pieces = std::max<int64_t>(1, std::min(wanted, maxPieces));
    const int64_t pieceUnits = (units + pieces - 1) / pieces;
    return {pieceUnits, (units + pieceUnits - 1) / pieceUnits};
}

void widenBoundingBox(const float* vertices, int64_t count)
{
    if (keepBoxWidening(vertices, count)) return;
    // the least and greatest of a set do not depend on the order they are sought in; only a
    // zero end does, and moveBoxEnd takes the first zero in vertex order for it
    const PieceCut cut = cutIntoPieces(count, 12);
    float low[MAX_LOAD_PIECES][3], high[MAX_LOAD_PIECES][3];
    runLoadPieces(cut.pieceCount, [&](int64_t piece) {
        const int64_t first = piece * cut.pieceUnits;
        findCoordinateRange(vertices + 3 * first, std::min(cut.pieceUnits, count - first), low[piece], high[piece]);
    });
    for (int axis = 0; axis < 3; ++axis) {
        float lowest = INFINITY, highest = -INFINITY;
        for (int64_t piece = 0; piece < cut.pieceCount; ++piece) {
            lowest = low[piece][axis] < lowest ? low[piece][axis] : lowest;
            highest = high[piece][axis] > highest ? high[piece][axis] : highest;
        }
        moveBoxEnd(viewer.scene.bboxMin[axis], lowest, true, vertices, count, axis);
        moveBoxEnd(viewer.scene.bboxMax[axis], highest, false, vertices, count, axis);
    }
}

bool hasIndexOutside(const int* indices, int64_t count, int limit)
{
    // no early exit and a flag per lane, so each group is three vector comparisons
    const unsigned end = unsigned(limit);
    unsigned outside[LANE_GROUP] = {};
    int64_t at = 0;
    for (; at + LANE_GROUP <= count; at += LANE_GROUP) {
        for (int lane = 0; lane < LANE_GROUP; ++lane) outside[lane] |= unsigned(indices[at + lane]) >= end;
    }
    for (int lane = 0; at + lane < count; ++lane) outside[lane] |= unsigned(indices[at + lane]) >= end;
    unsigned any = 0;
    for (unsigned flag : outside) any |= flag;
    return any != 0;
}

void checkFacetCorners(const int* corners, int vertexCount)
{
    if (!hasCornerOutside(corners, vertexCount)) return;
    // a corner past the end is reported first, even when another one is negative
    for (int c = 0; c < 3; ++c) {
        if (corners[c] >= vertexCount)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n");
    }
    for (int c = 0; c < 3; ++c) {
        if (corners[c] < 0)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "\n\nmeshreel FATAL ERROR: A vertex of a facet has a negative index.\n\n");
    }
}

void storeFacetColor(float* rgba, int colour, float alpha, const char* path)
{
    if (!isPaletteColour(colour))
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\n\nmeshreel FATAL ERROR: A facet in %s has colour number %d; colour numbers run from 0 to 15.\n\n",
                   path, colour);
    storePaletteColor(rgba, colour, alpha);
}

void storePaletteColor(float* rgba, int colour, float alpha)
{
    rgba[0] = palette[colour][0];
    rgba[1] = palette[colour][1];
    rgba[2] = palette[colour][2];
    rgba[3] = alpha;  // the facet's own opacity, never the palette's
}

void tellCornerCount(FacetNotes& notes, int cornerCount, const char* path)
{
    if (notes.cornersTold) return;
    notes.cornersTold = true;
    tellLoadMessage("meshreel: %s has facets with %d corners; only triangles are drawn, from the first three "
                 "numbers after the count; meshreel-import triangulates such a file.\n",
                 path, cornerCount);
}

void tellFractionColours(FacetNotes& notes, const char* path)
{
    if (notes.fractionsTold) return;
    notes.fractionsTold = true;
    tellLoadMessage("meshreel: %s gives facet colours as fractions; a colour is a number from 0 to 15, or "
                 "0xRRGGBB with TRUECOLOR; meshreel-import converts such a file.\n",
                 path);
}
