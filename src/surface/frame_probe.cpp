// What a click on a frame's surface names: the facet under the point, its corner nearest the
// point, and the value there of the field other programs' files are coloured by.
#include "surface/frame_record.h"

#include <algorithm>
#include <cmath>

static double dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

static void subtract(const double* a, const double* b, double* difference)
{
    for (int k = 0; k < 3; ++k) difference[k] = a[k] - b[k];
}

static void loadCorner(const FrameRecord& frame, int vertex, double* corner)
{
    for (int k = 0; k < 3; ++k) corner[k] = frame.vertices[3 * int64_t(vertex) + k];
}

// The squared distance from p to the nearest point of triangle a b c, by the region of the
// triangle's plane p falls in, tested in this order: a corner, a side or the inside. A
// triangle without area has no inside, and its distance there is not a number.
static double squaredDistanceToTriangle(const double* p, const double* a, const double* b, const double* c)
{
    double ab[3], ac[3], ap[3], bp[3], cp[3], nearest[3];
    subtract(b, a, ab), subtract(c, a, ac), subtract(p, a, ap), subtract(p, b, bp), subtract(p, c, cp);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap), d3 = dot(ab, bp), d4 = dot(ac, bp);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    const double va = d3 * d6 - d5 * d4, vb = d5 * d2 - d1 * d6, vc = d1 * d4 - d3 * d2;
    double s = 0, t = 0;  // nearest = a + s ab + t ac
    if (d1 <= 0 && d2 <= 0) {
    } else if (d3 >= 0 && d4 <= d3) {
        s = 1;
    } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        s = d1 / (d1 - d3);
    } else if (d6 >= 0 && d5 <= d6) {
        t = 1;
    } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        t = d2 / (d2 - d6);
    } else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        s = 1 - t;
    } else {
        const double scale = 1 / (va + vb + vc);
        s = vb * scale, t = vc * scale;
    }
    for (int k = 0; k < 3; ++k) nearest[k] = a[k] + s * ab[k] + t * ac[k] - p[k];
    return dot(nearest, nearest);
}

// The squared distance from p to the box around the three corners: never more than to the
// triangle, so a facet whose box is farther than the best so far is passed over.
static double squaredDistanceToBox(const double* p, const double* a, const double* b, const double* c)
{
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double low = std::min({a[k], b[k], c[k]}), high = std::max({a[k], b[k], c[k]});
        const double out = p[k] < low ? low - p[k] : p[k] > high ? p[k] - high : 0;
        sum += out * out;
    }
    return sum;
}

int findNearestFacet(const FrameRecord& frame, const double* point)
{
    int nearest = -1;
    double best = INFINITY;
    for (int f = 0; f < frame.facetCount; ++f) {
        double corner[3][3];
        for (int k = 0; k < 3; ++k) loadCorner(frame, frame.facets[3 * int64_t(f) + k], corner[k]);
        if (!(squaredDistanceToBox(point, corner[0], corner[1], corner[2]) < best)) continue;
        const double distance = squaredDistanceToTriangle(point, corner[0], corner[1], corner[2]);
        // a corner that is not a number makes the distance none, and the facet is passed over
        if (distance < best) best = distance, nearest = f;
    }
    return nearest;
}

int findNearestCorner(const FrameRecord& frame, int facet, const double* point)
{
    int nearest = frame.facets[3 * int64_t(facet)];
    double best = INFINITY;
    for (int k = 0; k < 3; ++k) {
        const int vertex = frame.facets[3 * int64_t(facet) + k];
        double corner[3], away[3];
        loadCorner(frame, vertex, corner);
        subtract(corner, point, away);
        if (dot(away, away) < best) best = dot(away, away), nearest = vertex;
    }
    return nearest;
}

bool probeFrame(int frameIndex, const double* point, FrameProbe& probe)
{
    probe = FrameProbe();
    const FrameRecord& frame = frameTable[frameIndex];
    probe.facet = findNearestFacet(frame, point);
    if (probe.facet < 0) return false;
    probe.vertex = findNearestCorner(frame, probe.facet, point);
    probeFrameField(frameIndex, probe);
    return true;
}
