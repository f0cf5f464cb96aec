// The back-to-front order of a frame's facets for blended drawing.
#include "render/render.h"

#include "surface/frame_record.h"

#include <cstdlib>

int compareDepth(const void* a, const void* b)
{
    const double first = static_cast<const DepthEntry*>(a)->depth;
    const double second = static_cast<const DepthEntry*>(b)->depth;
    // a key that is not a number compares as equal to every other
    if (first < second) return -1;
    if (first > second) return 1;
    return 0;
}

// Three times the eye depth of the facet's centroid; the view's translation is the same for
// every facet, so it is left out.
static double facetDepthKey(const FrameRecord& frame, int facet)
{
    const double* m = viewer.viewMatrix;
    double key = 0;
    for (int corner = 0; corner < 3; ++corner) {
        const float* p = frame.vertices + 3 * frame.facets[3 * facet + corner];
        key += m[0] * p[0] + m[1] * p[1] + m[2] * p[2];
    }
    return key;
}

void sortFacetsBackToFront(const FrameRecord& frame)
{
    DepthEntry* order = viewer.depthOrder;
    for (int i = 0; i < frame.facetCount; ++i) {
        order[i].facet = i;
        order[i].depth = facetDepthKey(frame, i);
    }
    // ascending key: the facet farthest from the viewer comes first
    std::qsort(order, size_t(frame.facetCount), sizeof(DepthEntry), compareDepth);
}
