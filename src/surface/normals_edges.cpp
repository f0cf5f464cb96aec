// The last steps of a full load: edges grouped into one batch of index pairs per colour, and
// a unit normal for every vertex from the facets around it.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/load_journal.h"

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
    checkEdges(record, viewer.fileNames[frameIndex].c_str());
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

void sumFacetNormals(FrameRecord& record, int64_t firstFacet, int64_t facetCount)
{
    // the three areas of the slot never overlap; two corners of a facet may be one vertex,
    // and then add in corner order as they stand
    const float* __restrict points = record.vertices;
    float* __restrict normals = record.normals;
    const int* __restrict corners = record.facets + 3 * firstFacet;
    const int* const end = corners + 3 * facetCount;
    for (; corners < end; corners += 3) {
        const ptrdiff_t c0 = 3 * ptrdiff_t(corners[0]), c1 = 3 * ptrdiff_t(corners[1]), c2 = 3 * ptrdiff_t(corners[2]);
        const float e1x = points[c1] - points[c0], e1y = points[c1 + 1] - points[c0 + 1],
                    e1z = points[c1 + 2] - points[c0 + 2];
        const float e2x = points[c2] - points[c0], e2y = points[c2 + 1] - points[c0 + 1],
                    e2z = points[c2 + 2] - points[c0 + 2];
        const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        addToNormal(normals + c0, nx, ny, nz);
        addToNormal(normals + c1, nx, ny, nz);
        addToNormal(normals + c2, nx, ny, nz);
    }
}

void normaliseVertexNormals(FrameRecord& record)
{
    float* const end = record.normals + 3 * int64_t(record.vertexCount);
    for (float* normal = record.normals; normal < end; normal += 3) {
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
    FrameRecord& record = loadingRecord(frameIndex);
    sumFacetNormals(record, 0, record.facetCount);
    normaliseVertexNormals(record);
}
