// The facets of a frame and their outlines: one at a time, straight from the frame's arrays,
// or in batches of client arrays that hand OpenGL the same corners in the same order.
#include "render/render.h"

#include "surface/frame_record.h"

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstring>

constexpr GLsizei BATCH_CORNER_BYTES = BATCH_CORNER_FLOATS * sizeof(float);
// Where a corner's parts lie among its floats: as GL_C4F_N3F_V3F lays them out.
constexpr int CORNER_COLOUR = 0;
constexpr int CORNER_NORMAL = 4;
constexpr int CORNER_POSITION = 7;

void computeFacetNormal(const float* p0, const float* p1, const float* p2, float* normal)
{
    // in double: in floats, corners some 1e19 apart already overflow the cross product, and
    // inf / inf would hand NaN to OpenGL's lighting
    const double e1[3] = {double(p1[0]) - p0[0], double(p1[1]) - p0[1], double(p1[2]) - p0[2]};
    const double e2[3] = {double(p2[0]) - p0[0], double(p2[1]) - p0[1], double(p2[2]) - p0[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e2[0] * e1[1]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0 && std::isfinite(length)) {
        for (int k = 0; k < 3; ++k) normal[k] = float(n[k] / length);
    } else {
        // a facet of zero area covers no pixel, and one with a corner that is not a finite
        // number has no direction; 0/0 must not reach OpenGL's lighting either way: it gets
        // the model's x axis, which faces the viewer in the start view
        normal[0] = 1;
        normal[1] = normal[2] = 0;
    }
}

static void drawFacetTriangle(const FrameRecord& frame, int facet, const float* colour)
{
    const int* corners = frame.facets + 3 * facet;
    if (viewer.smoothShading == 1) {
        glColor4fv(colour);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            glNormal3fv(frame.normals + 3 * corners[k]);
            glVertex3fv(frame.vertices + 3 * corners[k]);
        }
        glEnd();
        return;
    }
    const float* p0 = frame.vertices + 3 * corners[0];
    const float* p1 = frame.vertices + 3 * corners[1];
    const float* p2 = frame.vertices + 3 * corners[2];
    float normal[3];
    computeFacetNormal(p0, p1, p2, normal);
    glNormal3fv(normal);
    glColor4fv(colour);
    glBegin(GL_TRIANGLES);
    glVertex3fv(p0);
    glVertex3fv(p1);
    glVertex3fv(p2);
    glEnd();
}

// The outline is lifted towards the viewer while drawn, so the depth test lets it pass
// where its own facet lies.
static void drawFacetOutline(const FrameRecord& frame, int facet)
{
    const int* corners = frame.facets + 3 * facet;
    glColor4f(0, 0, 0, 0.5f);
    glMatrixMode(GL_PROJECTION);
    glTranslated(viewer.edgeDepthOffset, 0, 0);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; ++k) glVertex3fv(frame.vertices + 3 * corners[k]);
    glEnd();
    glTranslated(-0.001, 0, 0);
}

void drawFacetsOneByOne(const FrameRecord& frame, bool blended)
{
    for (int i = 0; i < frame.facetCount; ++i) {
        const int facet = blended ? viewer.depthOrder[i].facet : i;
        float* colour = frame.facetColors + 4 * facet;
        // translucency overrides the alpha in place and puts it back: no copy of the colours
        const float savedAlpha = colour[3];
        if (viewer.translucent != 0) colour[3] = 0.5f;
        if (viewer.showFacets == 1) drawFacetTriangle(frame, facet, colour);
        if (viewer.translucent != 0) colour[3] = savedAlpha;
        if (viewer.showEdges == 1) drawFacetOutline(frame, facet);
    }
}

static void storeCorner(float* corner, const float* colour, float alpha, const float* normal, const float* position)
{
    std::memcpy(corner + CORNER_COLOUR, colour, 3 * sizeof(float));
    corner[CORNER_COLOUR + 3] = alpha;
    std::memcpy(corner + CORNER_NORMAL, normal, 3 * sizeof(float));
    std::memcpy(corner + CORNER_POSITION, position, 3 * sizeof(float));
}

// The three corners of one facet with the colour and normals the one-by-one path gives them.
static void storeFacetCorners(const FrameRecord& frame, int facet, float* corners)
{
    const int* indices = frame.facets + 3 * facet;
    const float* colour = frame.facetColors + 4 * facet;
    const float alpha = viewer.translucent != 0 ? 0.5f : colour[3];
    const float* points[3] = {frame.vertices + 3 * indices[0], frame.vertices + 3 * indices[1],
                              frame.vertices + 3 * indices[2]};
    float flatNormal[3];
    if (viewer.smoothShading != 1) computeFacetNormal(points[0], points[1], points[2], flatNormal);
    for (int k = 0; k < 3; ++k) {
        const float* normal = viewer.smoothShading == 1 ? frame.normals + 3 * indices[k] : flatNormal;
        storeCorner(corners + k * BATCH_CORNER_FLOATS, colour, alpha, normal, points[k]);
    }
}

// Each batch is one glDrawArrays of at most batchFacets triangles, so its count always fits
// a GLsizei. Afterwards the arrays point at the frame again, for its edges, and the current
// normal and colour are the last corner's, as the one-by-one path leaves them.
static void drawFacetsInBatches(const FrameRecord& frame, bool blended)
{
    float* batch = viewer.cornerBatch;
    glColorPointer(4, GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_COLOUR);
    glNormalPointer(GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_NORMAL);
    glVertexPointer(3, GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_POSITION);
    glEnableClientState(GL_COLOR_ARRAY);
    int count = 0;
    for (int first = 0; first < frame.facetCount; first += count) {
        count = std::min(viewer.batchFacets, frame.facetCount - first);
        for (int i = 0; i < count; ++i) {
            const int facet = blended ? viewer.depthOrder[first + i].facet : first + i;
            storeFacetCorners(frame, facet, batch + 3 * i * BATCH_CORNER_FLOATS);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3 * count);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, frame.vertices);
    glNormalPointer(GL_FLOAT, 0, frame.normals);
    if (count > 0) {
        const float* last = batch + (3 * count - 1) * BATCH_CORNER_FLOATS;
        glNormal3fv(last + CORNER_NORMAL);
        glColor4fv(last + CORNER_COLOUR);
    }
}

void drawFacets(const FrameRecord& frame, bool blended)
{
    // an outline moves the projection between two facets, so outlined facets go one by one
    if (viewer.showEdges == 1)
        drawFacetsOneByOne(frame, blended);
    else if (viewer.showFacets == 1)
        drawFacetsInBatches(frame, blended);
}
