// The last steps of a full load: edges grouped into one batch of index pairs per colour, and
// a unit normal for every vertex from the facets around it.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "surface/load_journal.h"
#include "surface/reader_steps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Taken by a vertex whose facets give it no direction; any finite unit vector would do.
static const float FALLBACK_NORMAL[3] = {0, 0, 1};

// An edge must join two vertices of the frame and name a palette colour, since it is counted
// in edgesPerColor and drawn from the vertex array.
static void checkEdges(const FrameRecord& record, const char* path)
{
    for (int64_t k = 0; k < record.edgeCount; ++k) {
        const int* edge = record.edges + 3 * k;
        for (int end = 0; end < 2; ++end) {
            if (edge[end] < 0 || edge[end] >= record.vertexCount)
                fatalError(EXIT_CODE_BAD_INPUT,
                           "\n\nmeshreel FATAL ERROR: An edge in %s has vertex index %d, but the file has %d vertices.\n\n",
                           path, edge[end], record.vertexCount);
        }
        if (edge[2] < 0 || edge[2] >= PALETTE_SIZE)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "\n\nmeshreel FATAL ERROR: An edge in %s has colour number %d; colour numbers run from 0 to 15.\n\n",
                       path, edge[2]);
    }
}

static void swapEdgeRecords(int* first, int* second)
{
    for (int k = 0; k < 3; ++k) {
        const int kept = first[k];
        first[k] = second[k];
        second[k] = kept;
    }
}

// Puts the records in order of their colour number in place, one swap per misplaced record: with
// sixteen colours a bucket walk is linear and, unlike the C library's sort, allocates nothing
// on a frame load. The order within one colour does not matter to the picture.
static void groupEdgesByColor(int* edges, const int64_t* colorCounts)
{
    int64_t next[PALETTE_SIZE], end[PALETTE_SIZE];
    int64_t start = 0;
    for (int c = 0; c < PALETTE_SIZE; ++c) {
        next[c] = start;
        start += colorCounts[c];
        end[c] = start;
    }
    for (int c = 0; c < PALETTE_SIZE; ++c) {
        while (next[c] < end[c]) {
            int* record = edges + 3 * next[c];
            const int owner = record[2];
            if (owner == c)
                ++next[c];
            else
                swapEdgeRecords(record, edges + 3 * next[owner]++);
        }
    }
}

void buildEdgeBatches(int frameIndex)
{
    FrameRecord& record = loadingRecord(frameIndex);
    if (record.edgeCount == 0) return;  // the empty edge area may start at the slot's very end
    checkEdges(record, viewer.options.fileNames[frameIndex].c_str());
    int* edges = record.edges;
    // counted apart from edgesPerColor, so the walk stays inside the E records whatever the
    // counts held before
    int64_t colorCounts[PALETTE_SIZE] = {};
    for (int64_t k = 0; k < record.edgeCount; ++k) colorCounts[edges[3 * k + 2]] += 1;
    groupEdgesByColor(edges, colorCounts);
    for (int c = 0; c < PALETTE_SIZE; ++c) record.edgesPerColor[c] += int(colorCounts[c]);
    // pair k ends before record k + 1 begins, so nothing is overwritten before it is copied
    for (int64_t k = 0; k < record.edgeCount; ++k) {
        edges[2 * k] = edges[3 * k];
        edges[2 * k + 1] = edges[3 * k + 1];
    }
}

static inline void addToNormal(float* normal, float x, float y, float z)
{
    normal[0] += x;
    normal[1] += y;
    normal[2] += z;
}

// The lowest and highest corner of a block of facets, so that a range of vertices passes over
// the blocks that do not touch it.
struct CornerSpan {
    int lowest, highest;
};
constexpr int64_t MAX_NORMAL_BLOCKS = 1024;

static CornerSpan findCornerSpan(const int* corners, int64_t facetCount)
{
    int lowest = corners[0], highest = corners[0];
    for (int64_t at = 0; at < 3 * facetCount; ++at) {
        lowest = corners[at] < lowest ? corners[at] : lowest;
        highest = corners[at] > highest ? corners[at] : highest;
    }
    return {lowest, highest};
}

// Adds the cross product of each facet from firstFacet on, twice its area, to the normals of
// those of its corners that lie in [lowVertex, lowVertex + vertexCount). Every vertex has its
// sum from one thread, in facet order and then corner order, so it is the same to the last bit
// however the vertices are shared out; two corners of a facet may be one vertex, and then it
// adds twice.
static void sumFacetNormals(const FrameRecord& record, int64_t firstFacet, int64_t facetCount, int64_t lowVertex,
                            int64_t vertexCount)
{
    const float* __restrict points = record.vertices;
    float* __restrict normals = record.normals;
    const int* __restrict corners = record.facets + 3 * firstFacet;
    const int* const end = corners + 3 * facetCount;
    const uint64_t width = uint64_t(vertexCount);
    for (; corners < end; corners += 3) {
        const bool in0 = uint64_t(corners[0] - lowVertex) < width, in1 = uint64_t(corners[1] - lowVertex) < width,
                   in2 = uint64_t(corners[2] - lowVertex) < width;
        if (!(in0 || in1 || in2)) continue;
        const ptrdiff_t c0 = 3 * ptrdiff_t(corners[0]), c1 = 3 * ptrdiff_t(corners[1]), c2 = 3 * ptrdiff_t(corners[2]);
        const float e1x = points[c1] - points[c0], e1y = points[c1 + 1] - points[c0 + 1],
                    e1z = points[c1 + 2] - points[c0 + 2];
        const float e2x = points[c2] - points[c0], e2y = points[c2 + 1] - points[c0 + 1],
                    e2z = points[c2 + 2] - points[c0 + 2];
        const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        if (in0) addToNormal(normals + c0, nx, ny, nz);
        if (in1) addToNormal(normals + c1, nx, ny, nz);
        if (in2) addToNormal(normals + c2, nx, ny, nz);
    }
}

// Turns the summed normals of `count` vertices into unit ones.
static void normaliseVertexNormals(float* normals, int64_t count)
{
    float* const end = normals + 3 * count;
    for (float* normal = normals; normal < end; normal += 3) {
        const double x = normal[0], y = normal[1], z = normal[2];
        const double length = std::sqrt(x * x + y * y + z * z);
        // a zero or non-finite sum has no direction, and NaN must never reach OpenGL
        if (!(length > 0) || !std::isfinite(length)) {
            std::memcpy(normal, FALLBACK_NORMAL, sizeof FALLBACK_NORMAL);
            continue;
        }
        const double reciprocal = 1.0 / length;
        normal[0] = float(x * reciprocal);
        normal[1] = float(y * reciprocal);
        normal[2] = float(z * reciprocal);
    }
}

void computeVertexNormals(int frameIndex)
{
    const FrameRecord& record = loadingRecord(frameIndex);
    const int64_t vertexCount = record.vertexCount, facetCount = record.facetCount;
    const int64_t blockFacets = std::max<int64_t>(1, (facetCount + MAX_NORMAL_BLOCKS - 1) / MAX_NORMAL_BLOCKS);
    const int64_t blocks = (facetCount + blockFacets - 1) / blockFacets;
    CornerSpan spans[MAX_NORMAL_BLOCKS];
    const PieceCut cut = cutIntoPieces(vertexCount, SLOT_BYTES_PER_VERTEX);
    const int64_t ranges = cut.pieceCount, rangeVertices = cut.pieceUnits;
    if (ranges > 1) {
        runLoadPieces(blocks, [&](int64_t block) {
            const int64_t first = block * blockFacets;
            spans[block] = findCornerSpan(record.facets + 3 * first, std::min(blockFacets, facetCount - first));
        });
    }
    runLoadPieces(ranges, [&](int64_t range) {
        const int64_t low = range * rangeVertices;
        const int64_t count = std::min(rangeVertices, vertexCount - low);
        // written before the sums add into it: an untouched slot page read first maps the
        // kernel's zero page, and the first addition then copies it, a second fault and a
        // flush of every thread's address cache
        std::memset(record.normals + 3 * low, 0, size_t(3 * count) * sizeof(float));
        if (ranges == 1) {
            sumFacetNormals(record, 0, facetCount, low, count);
        } else {
            for (int64_t block = 0; block < blocks; ++block) {
                if (spans[block].highest < low || spans[block].lowest >= low + count) continue;
                const int64_t first = block * blockFacets;
                sumFacetNormals(record, first, std::min(blockFacets, facetCount - first), low, count);
            }
        }
        normaliseVertexNormals(record.normals + 3 * low, count);
    });
}
