// The back-to-front order of a frame's facets for blended drawing.
#include "render/render.h"

#include "surface/frame_record.h"

// -1, 1, or 0; a key that is not a number compares as equal to every other
static inline int compareDepthKeys(double first, double second)
{
    if (first < second) return -1;
    if (first > second) return 1;
    return 0;
}

int compareDepth(const void* a, const void* b)
{
    return compareDepthKeys(static_cast<const DepthEntry*>(a)->depth, static_cast<const DepthEntry*>(b)->depth);
}

// Merges the sorted runs entries[0, leftCount) and entries[leftCount, count) through scratch,
// taking the left entry unless it compares greater; what is left of the right run already
// lies in place.
static void mergeDepthRuns(DepthEntry* entries, DepthEntry* scratch, int64_t leftCount, int64_t count)
{
    const DepthEntry* left = entries;
    const DepthEntry* right = entries + leftCount;
    const DepthEntry* const rightEnd = entries + count;
    const DepthEntry* const leftEnd = right;
    DepthEntry* out = scratch;
    while (left < leftEnd && right < rightEnd) {
        if (compareDepthKeys(left->depth, right->depth) <= 0)
            *out++ = *left++;
        else
            *out++ = *right++;
    }
    while (left < leftEnd) *out++ = *left++;
    const int64_t merged = out - scratch;
    for (int64_t i = 0; i < merged; ++i) entries[i] = scratch[i];
}

void sortDepthEntries(DepthEntry* entries, DepthEntry* scratch, int64_t count)
{
    if (count <= 1) return;
    const int64_t leftCount = count / 2;
    sortDepthEntries(entries, scratch, leftCount);
    sortDepthEntries(entries + leftCount, scratch, count - leftCount);
    mergeDepthRuns(entries, scratch, leftCount, count);
}

// Three times the eye depth of the facet's centroid; the view's translation is the same for
// every facet, so it is left out.
static double facetDepthKey(const FrameRecord& frame, int facet)
{
    const double* m = viewer.view.viewMatrix;
    double key = 0;
    for (int corner = 0; corner < 3; ++corner) {
        const float* p = frame.vertices + 3 * frame.facets[3 * facet + corner];
        key += m[0] * p[0] + m[1] * p[1] + m[2] * p[2];
    }
    return key;
}

void sortFacetsBackToFront(const FrameRecord& frame)
{
    DepthEntry* order = drawingBuffers.depthOrder;
    for (int i = 0; i < frame.facetCount; ++i) {
        order[i].facet = i;
        order[i].depth = facetDepthKey(frame, i);
    }
    // ascending key: the facet farthest from the viewer comes first
    sortDepthEntries(order, drawingBuffers.depthScratch, frame.facetCount);
}
