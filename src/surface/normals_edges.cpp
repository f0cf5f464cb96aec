// The last steps of a full load: edges grouped into one batch of index pairs per colour, and
// a unit normal for every vertex from the facets around it.
#include "surface/frame_record.h"

#include "app/fatal.h"
#include "app/viewer_state.h"

#include <cmath>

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

int compareEdgeColors(const void* first, const void* second)
{
    const int a = static_cast<const int*>(first)[2];
    const int b = static_cast<const int*>(second)[2];
    return a < b ? -1 : (a > b ? 1 : 0);
}

static void swapEdgeRecords(int* first, int* second)
{
    for (int k = 0; k < 3; ++k) {
        const int kept = first[k];
        first[k] = second[k];
        second[k] = kept;
    }
}

// Puts the records in compareEdgeColors order in place, one swap per misplaced record: with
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
    FrameRecord& record = frameTable[frameIndex];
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

// Adds each facet's cross product, twice its area, to the normals of its three corners.
static void sumFacetNormals(FrameRecord& record)
{
    const float* points = record.vertices;
    for (int64_t f = 0; f < record.facetCount; ++f) {
        const int* corners = record.facets + 3 * f;
        const float* p0 = points + 3 * int64_t(corners[0]);
        const float* p1 = points + 3 * int64_t(corners[1]);
        const float* p2 = points + 3 * int64_t(corners[2]);
        const float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        for (int c = 0; c < 3; ++c) {
            float* normal = record.normals + 3 * int64_t(corners[c]);
            normal[0] += n[0];
            normal[1] += n[1];
            normal[2] += n[2];
        }
    }
}

void computeVertexNormals(int frameIndex)
{
    FrameRecord& record = frameTable[frameIndex];
    sumFacetNormals(record);
    for (int64_t v = 0; v < record.vertexCount; ++v) {
        float* normal = record.normals + 3 * v;
        const double length = std::sqrt(double(normal[0]) * normal[0] + double(normal[1]) * normal[1] +
                                        double(normal[2]) * normal[2]);
        // a zero or non-finite sum has no direction, and NaN must never reach OpenGL
        if (!(length > 0) || !std::isfinite(length)) {
            for (int axis = 0; axis < 3; ++axis) normal[axis] = FALLBACK_NORMAL[axis];
            continue;
        }
        const double reciprocal = 1.0 / length;
        for (int axis = 0; axis < 3; ++axis) normal[axis] = float(normal[axis] * reciprocal);
    }
}
