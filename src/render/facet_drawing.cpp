// The facets of a frame and their outlines: one at a time, straight from the frame's arrays,
// or in batches of client arrays that hand OpenGL the same corners in the same order.
#include "render/render.h"

#include "surface/frame_record.h"

#include <GL/glut.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

constexpr GLsizei BATCH_CORNER_BYTES = BATCH_CORNER_FLOATS * sizeof(float);
// Where a corner's parts lie among its floats: as GL_C4F_N3F_V3F lays them out.
constexpr int CORNER_COLOUR = 0;
constexpr int CORNER_NORMAL = 4;
constexpr int CORNER_POSITION = 7;
// Facets whose flat normals are worked out side by side.
constexpr int NORMAL_GROUP_FACETS = 8;

// Written without branches, so that the loop over a group of facets vectorizes with the
// same double operations as one facet alone. In double: in floats, corners some 1e19 apart
// already overflow the cross product, and inf / inf would hand NaN to OpenGL's lighting.
static inline void computeUnitNormal(float x0, float y0, float z0, float x1, float y1, float z1, float x2,
                                     float y2, float z2, float& nx, float& ny, float& nz)
{
    const double e1x = double(x1) - x0, e1y = double(y1) - y0, e1z = double(z1) - z0;
    const double e2x = double(x2) - x0, e2y = double(y2) - y0, e2z = double(z2) - z0;
    const double cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z, cz = e1x * e2y - e2x * e1y;
    const double length = std::sqrt(cx * cx + cy * cy + cz * cz);
    // a facet of zero area covers no pixel, and one with a corner that is not a finite
    // number has no direction; 0/0 must not reach OpenGL's lighting either way: it gets
    // the model's x axis, which faces the viewer in the start view
    const bool hasDirection = (length > 0) & (length <= DBL_MAX);
    nx = hasDirection ? float(cx / length) : 1.0f;
    ny = hasDirection ? float(cy / length) : 0.0f;
    nz = hasDirection ? float(cz / length) : 0.0f;
}

void computeFacetNormal(const float* p0, const float* p1, const float* p2, float* normal)
{
    computeUnitNormal(p0[0], p0[1], p0[2], p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], normal[0], normal[1],
                      normal[2]);
}

static void drawFacetTriangle(const FrameRecord& frame, int facet, const float* colour)
{
    const int* corners = frame.facets + 3 * facet;
    if (viewer.smoothShading == SWITCH_ON) {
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
    glTranslated(-viewer.edgeDepthOffset, 0, 0);
}

// translucency gives every facet the same alpha, whatever the file's own
static float batchAlpha(const float* colour)
{
    return viewer.translucent ? 0.5f : colour[3];
}

void drawFacetsOneByOne(const FrameRecord& frame, bool blended)
{
    for (int i = 0; i < frame.facetCount; ++i) {
        const int facet = blended ? drawingBuffers.depthOrder[i].facet : i;
        const float* fileColour = frame.facetColors + 4 * facet;
        const float colour[4] = {fileColour[0], fileColour[1], fileColour[2], batchAlpha(fileColour)};
        if (viewer.showFacets) drawFacetTriangle(frame, facet, colour);
        if (viewer.showEdges == SWITCH_ON) drawFacetOutline(frame, facet);
    }
}

static void storeCorner(float* corner, const float* colour, float alpha, const float* normal, const float* position)
{
    std::memcpy(corner + CORNER_COLOUR, colour, 3 * sizeof(float));
    corner[CORNER_COLOUR + 3] = alpha;
    std::memcpy(corner + CORNER_NORMAL, normal, 3 * sizeof(float));
    std::memcpy(corner + CORNER_POSITION, position, 3 * sizeof(float));
}

static int facetAt(int position, bool blended)
{
    return blended ? drawingBuffers.depthOrder[position].facet : position;
}

// The three corners of one facet with its colour and its vertices' normals, as the one-by-one
// path gives them in smooth shading.
static void storeSmoothFacetCorners(const FrameRecord& frame, int facet, float* corners)
{
    const int* indices = frame.facets + 3 * facet;
    const float* colour = frame.facetColors + 4 * facet;
    for (int k = 0; k < 3; ++k)
        storeCorner(corners + k * BATCH_CORNER_FLOATS, colour, batchAlpha(colour), frame.normals + 3 * indices[k],
                    frame.vertices + 3 * indices[k]);
}

// The corners of up to NORMAL_GROUP_FACETS facets in flat shading: their coordinates are laid
// out axis by axis (coordinates[3k + axis][j] for corner k of the group's facet j), so that
// their normals come out of one vectorized loop.
static void storeFlatFacetGroup(const FrameRecord& frame, bool blended, int first, int count, float* corners)
{
    float coordinates[9][NORMAL_GROUP_FACETS];
    // the spare lanes of a short group repeat its last facet, so that every lane is a real facet
    for (int j = 0; j < NORMAL_GROUP_FACETS; ++j) {
        const int* indices = frame.facets + 3 * facetAt(first + std::min(j, count - 1), blended);
        for (int k = 0; k < 3; ++k) {
            const float* point = frame.vertices + 3 * indices[k];
            coordinates[3 * k][j] = point[0];
            coordinates[3 * k + 1][j] = point[1];
            coordinates[3 * k + 2][j] = point[2];
        }
    }
    float normals[3][NORMAL_GROUP_FACETS];
    for (int j = 0; j < NORMAL_GROUP_FACETS; ++j)
        computeUnitNormal(coordinates[0][j], coordinates[1][j], coordinates[2][j], coordinates[3][j],
                          coordinates[4][j], coordinates[5][j], coordinates[6][j], coordinates[7][j],
                          coordinates[8][j], normals[0][j], normals[1][j], normals[2][j]);
    for (int j = 0; j < count; ++j) {
        const int facet = facetAt(first + j, blended);
        const int* indices = frame.facets + 3 * facet;
        const float* colour = frame.facetColors + 4 * facet;
        const float normal[3] = {normals[0][j], normals[1][j], normals[2][j]};
        for (int k = 0; k < 3; ++k)
            storeCorner(corners + (3 * j + k) * BATCH_CORNER_FLOATS, colour, batchAlpha(colour), normal,
                        frame.vertices + 3 * indices[k]);
    }
}

static void storeBatchCorners(const FrameRecord& frame, bool blended, int first, int count, float* batch)
{
    if (viewer.smoothShading == SWITCH_ON) {
        for (int i = 0; i < count; ++i)
            storeSmoothFacetCorners(frame, facetAt(first + i, blended), batch + 3 * i * BATCH_CORNER_FLOATS);
        return;
    }
    for (int i = 0; i < count; i += NORMAL_GROUP_FACETS)
        storeFlatFacetGroup(frame, blended, first + i, std::min(NORMAL_GROUP_FACETS, count - i),
                            batch + 3 * i * BATCH_CORNER_FLOATS);
}

// Each batch is one glDrawArrays of at most batchFacets triangles, so its count always fits
// a GLsizei. Afterwards the arrays point at the frame again, for its edges, and the current
// normal and colour are the last corner's, as the one-by-one path leaves them.
static void drawFacetsInBatches(const FrameRecord& frame, bool blended)
{
    float* batch = drawingBuffers.cornerBatch;
    glColorPointer(4, GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_COLOUR);
    glNormalPointer(GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_NORMAL);
    glVertexPointer(3, GL_FLOAT, BATCH_CORNER_BYTES, batch + CORNER_POSITION);
    glEnableClientState(GL_COLOR_ARRAY);
    int count = 0;
    for (int first = 0; first < frame.facetCount; first += count) {
        count = std::min(drawingBuffers.batchFacets, frame.facetCount - first);
        storeBatchCorners(frame, blended, first, count, batch);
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
    if (viewer.showEdges == SWITCH_ON)
        drawFacetsOneByOne(frame, blended);
    else if (viewer.showFacets)
        drawFacetsInBatches(frame, blended);
}
