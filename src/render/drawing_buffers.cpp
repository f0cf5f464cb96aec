// The depth-sort and facet-batch buffers of a redraw, allocated once for the largest frame.
#include "render/render.h"

#include "core/viewer_state.h"

#include <algorithm>
#include <cstdlib>

// entries beyond the largest facet count, kept from the first version of the depth sort
constexpr int64_t DEPTH_ORDER_SPARE = 10;

DrawingBuffers drawingBuffers;

static int64_t depthEntryCount(int64_t maxFacets)
{
    return maxFacets + DEPTH_ORDER_SPARE;
}

static int64_t batchFacetsFor(int64_t maxFacets)
{
    return std::min<int64_t>(maxFacets, FACET_BATCH_FACETS);
}

static int64_t cornerBatchBytes(int64_t batchFacets)
{
    return batchFacets * 3 * OPENGL_CORNER_FLOATS * int64_t(sizeof(float));
}

// one mark a facet
static int64_t batchMarkBytes(int64_t batchFacets)
{
    return batchFacets;
}

// two texture coordinates a corner where a frame may carry places, else none
static int64_t cornerPlaceBytes(int64_t batchFacets)
{
    return viewer.sizes.placedFrames ? batchFacets * 6 * int64_t(sizeof(float)) : 0;
}

int64_t drawingBufferBytes(int64_t maxFacets)
{
    const int64_t batchFacets = batchFacetsFor(maxFacets);
    return 2 * depthEntryCount(maxFacets) * int64_t(sizeof(DepthEntry)) +
           FACET_BATCHES * (cornerBatchBytes(batchFacets) + batchMarkBytes(batchFacets) + cornerPlaceBytes(batchFacets));
}

static DepthEntry* allocateDepthEntries(int maxFacets, const char* what)
{
    return static_cast<DepthEntry*>(allocateZeroed(uint64_t(depthEntryCount(maxFacets)) * sizeof(DepthEntry), what));
}

void allocateDrawingBuffers(int maxFacets)
{
    drawingBuffers.depthOrder = allocateDepthEntries(maxFacets, "the depth-sort buffer");
    drawingBuffers.depthScratch = allocateDepthEntries(maxFacets, "the depth-sort scratch buffer");
    drawingBuffers.batchFacets = int(batchFacetsFor(maxFacets));
    for (int b = 0; b < FACET_BATCHES; ++b) {
        drawingBuffers.cornerBatch[b] = static_cast<float*>(
            allocateZeroed(uint64_t(cornerBatchBytes(drawingBuffers.batchFacets)), "the facet batch buffer"));
        drawingBuffers.facetMarks[b] = static_cast<unsigned char*>(
            allocateZeroed(uint64_t(batchMarkBytes(drawingBuffers.batchFacets)), "the facet batch marks"));
        if (const int64_t placeBytes = cornerPlaceBytes(drawingBuffers.batchFacets))
            drawingBuffers.cornerPlaces[b] =
                static_cast<float*>(allocateZeroed(uint64_t(placeBytes), "the facet batch places"));
    }
}

// Measured at 400 px on a height field seen from the side, by the page faults of the first
// redraw: some 280 bytes a facet at 100k facets, 85 MB at a million, where the driver draws the
// frame in several scenes of bounded size.
constexpr int64_t DRIVER_BYTES_PER_FACET = 280;
constexpr int64_t DRIVER_MOST_REDRAW_BYTES = 80 << 20;

int64_t driverRedrawBytes(int64_t facets)
{
    return std::min(DRIVER_BYTES_PER_FACET * facets, DRIVER_MOST_REDRAW_BYTES);
}

void freeDrawingBuffers()
{
    std::free(drawingBuffers.depthOrder);
    std::free(drawingBuffers.depthScratch);
    for (int b = 0; b < FACET_BATCHES; ++b) {
        std::free(drawingBuffers.cornerBatch[b]);
        std::free(drawingBuffers.facetMarks[b]);
        std::free(drawingBuffers.cornerPlaces[b]);
    }
    drawingBuffers = DrawingBuffers{};
}
