// The steps both OFF readers take in the same way.
#include "surface/reader_steps.h"

#include "app/fatal.h"
#include "app/viewer_state.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

SurfaceFile openSurfaceFile(const char* path, const char* mode)
{
    SurfaceFile file(std::fopen(path, mode));
    if (!file) fatalOpenError(path);
    return file;
}

void readFirstLine(FILE* file, char* line, const char* path)
{
    // an empty file has no first line, and so no OFF
    if (!std::fgets(line, LINE_BUFFER_BYTES, file)) line[0] = '\0';
    if (!std::strstr(line, "OFF"))
        fatalError(EXIT_CODE_NOT_OFF, "%s is not an OFF file; bad first line, no OFF.\n", path);
}

void refuseBadCounts(const FrameRecord& record, const char* path, int negativeExitCode)
{
    if (record.vertexCount < 0 || record.facetCount < 0 || record.edgeCount < 0)
        fatalError(negativeExitCode,
                   "%s is not an OFF file; negative counts: %d vertices, %d facets, %d edges.\n",
                   path, record.vertexCount, record.facetCount, record.edgeCount);
    // only a 32-bit build can meet this: a 64-bit one addresses any need of int counts
    const int64_t need = frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount);
    if (uint64_t(need) > uint64_t(PTRDIFF_MAX))
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s needs %lld bytes for one frame, more than this system can address\n\n",
                   path, (long long)need);
}

void refuseOversizedFrame(const FrameRecord& record, const char* path)
{
    const int64_t need = frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount);
    if (need > viewer.slotSize)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it needs %lld bytes, but a frame slot holds %lld\n\n",
                   path, (long long)need, (long long)viewer.slotSize);
    // the depth order and the facet batches are sized by facets: more facets in fewer
    // vertices can fit the slot and still overrun them
    if (record.facetCount > viewer.maxFacets)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it has %d facets, but the drawing buffers hold %d\n\n",
                   path, record.facetCount, viewer.maxFacets);
}

void layOutSlot(FrameRecord& record)
{
    // offsets in 64 bits: 3V alone can pass the int range
    const int64_t vertexCount = record.vertexCount, facetCount = record.facetCount;
    record.normals = record.vertices + 3 * vertexCount;
    record.facets = reinterpret_cast<int*>(record.normals + 3 * vertexCount);
    record.facetColors = reinterpret_cast<float*>(record.facets + 3 * facetCount);
    record.edges = reinterpret_cast<int*>(record.facetColors + 4 * facetCount);
}

void widenBoundingBox(const float* vertices, int64_t count)
{
    // the box is kept in locals while the vertices pass, and stored once
    double low[3], high[3];
    std::memcpy(low, viewer.bboxMin, sizeof low);
    std::memcpy(high, viewer.bboxMax, sizeof high);
    for (const float* vertex = vertices; vertex < vertices + 3 * count; vertex += 3) {
        for (int axis = 0; axis < 3; ++axis) {
            // an infinite end would make the fitted view inf - inf, NaN, for the rest of the run
            if (!std::isfinite(vertex[axis])) continue;
            // two separate tests, so the first vertex sets both ends
            if (vertex[axis] < low[axis]) low[axis] = vertex[axis];
            if (vertex[axis] > high[axis]) high[axis] = vertex[axis];
        }
    }
    std::memcpy(viewer.bboxMin, low, sizeof low);
    std::memcpy(viewer.bboxMax, high, sizeof high);
}

void checkFacetCorners(const int* corners, int vertexCount)
{
    // vertexCount is never negative, so one unsigned comparison per corner finds both faults
    const unsigned limit = unsigned(vertexCount);
    if (unsigned(corners[0]) < limit && unsigned(corners[1]) < limit && unsigned(corners[2]) < limit) return;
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
    if (colour < 0 || colour >= PALETTE_SIZE)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\n\nmeshreel FATAL ERROR: A facet in %s has colour number %d; colour numbers run from 0 to 15.\n\n",
                   path, colour);
    rgba[0] = palette[colour][0];
    rgba[1] = palette[colour][1];
    rgba[2] = palette[colour][2];
    rgba[3] = alpha;  // the facet's own opacity, never the palette's
}
