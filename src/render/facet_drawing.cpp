// The facets of a frame and their outlines: one at a time, straight from the frame's arrays
// and lit by OpenGL, or lit on the processor and handed to OpenGL unlit in batches of client
// arrays, in the same order.
#include "render/render.h"

#include "core/worker_pool.h"
#include "surface/frame_record.h"

#include <GL/glut.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

constexpr GLsizei LIT_CORNER_BYTES = LIT_CORNER_FLOATS * sizeof(float);
constexpr GLsizei OPENGL_CORNER_BYTES = OPENGL_CORNER_FLOATS * sizeof(float);

// In double: in floats, corners some 1e19 apart already overflow the cross product, and
// inf / inf would hand NaN to OpenGL's lighting.
void computeFacetNormal(const float* p0, const float* p1, const float* p2, float* normal)
{
    const double e1x = double(p1[0]) - p0[0], e1y = double(p1[1]) - p0[1], e1z = double(p1[2]) - p0[2];
    const double e2x = double(p2[0]) - p0[0], e2y = double(p2[1]) - p0[1], e2z = double(p2[2]) - p0[2];
    const double cx = e1y * e2z - e1z * e2y, cy = e1z * e2x - e1x * e2z, cz = e1x * e2y - e2x * e1y;
    const double length = std::sqrt(cx * cx + cy * cy + cz * cz);
    // a facet of zero area covers no pixel, and one with a corner that is not a finite
    // number has no direction; 0/0 must not reach OpenGL's lighting either way: it gets
    // the model's x axis, which faces the viewer in the start view
    const bool hasDirection = (length > 0) & (length <= DBL_MAX);
    normal[0] = hasDirection ? float(cx / length) : 1.0f;
    normal[1] = hasDirection ? float(cy / length) : 0.0f;
    normal[2] = hasDirection ? float(cz / length) : 0.0f;
}

// `coordinates` are the corners' texture coordinates of a frame with places, else null.
static void drawFacetTriangle(const FrameRecord& frame, int facet, const float* colour, const float* coordinates)
{
    const int* corners = frame.facets + 3 * facet;
    if (viewer.display.smoothShading == SWITCH_ON) {
        glColor4fv(colour);
        glBegin(GL_TRIANGLES);
        for (int k = 0; k < 3; ++k) {
            glNormal3fv(frame.normals + 3 * corners[k]);
            if (coordinates) glTexCoord1f(coordinates[k]);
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
    const float* const p[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
        if (coordinates) glTexCoord1f(coordinates[k]);
        glVertex3fv(p[k]);
    }
    glEnd();
}

// The outline is lifted towards the viewer while drawn, so the depth test lets it pass
// where its own facet lies. Over a frame with places the texture stays on: it scales black.
static void drawFacetOutline(const FrameRecord& frame, int facet)
{
    const int* corners = frame.facets + 3 * facet;
    glColor4f(0, 0, 0, 0.5f);
    glMatrixMode(GL_PROJECTION);
    glTranslated(viewer.display.edgeDepthOffset, 0, 0);
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 3; ++k) glVertex3fv(frame.vertices + 3 * corners[k]);
    glEnd();
    glTranslated(-viewer.display.edgeDepthOffset, 0, 0);
}

// translucency gives every facet the same alpha, whatever the file's own
static float batchAlpha(const float* colour)
{
    return viewer.display.translucent ? 0.5f : colour[3];
}

void drawFacetsOneByOne(const FrameRecord& frame, bool blended)
{
    if (frame.vertexPlaces) beginPlacedFacets(frame);
    for (int i = 0; i < frame.facetCount; ++i) {
        const int facet = blended ? drawingBuffers.depthOrder[i].facet : i;
        float placedColour[4], coordinates[3];
        const float* lightingColour = findLightingColour(frame, facet, placedColour);
        const float colour[4] = {lightingColour[0], lightingColour[1], lightingColour[2], batchAlpha(lightingColour)};
        if (frame.vertexPlaces) findFacetCoordinates(frame, facet, coordinates);
        if (viewer.display.showFacets) drawFacetTriangle(frame, facet, colour, frame.vertexPlaces ? coordinates : nullptr);
        if (viewer.display.showEdges == SWITCH_ON) drawFacetOutline(frame, facet);
    }
    if (frame.vertexPlaces) endPlacedFacets();
}

static int facetAt(int position, bool blended)
{
    return blended ? drawingBuffers.depthOrder[position].facet : position;
}

// Facets of a batch that one piece of work lights: half a batch, so that a small frame is
// lit on the drawing thread without waking the pool, and while OpenGL takes a batch two
// threads light the next in a fraction of that time.
constexpr int LIGHTING_PIECE_FACETS = FACET_BATCH_FACETS / 2;
constexpr int BATCH_PIECES = FACET_BATCH_FACETS / LIGHTING_PIECE_FACETS;
// A run of facets left to OpenGL's lighting inside a lit piece costs a draw call and two
// switches of the lighting, several microseconds in Mesa, while lighting a whole piece in
// OpenGL costs some tens of nanoseconds a facet more than drawing it lit: past 1 in 512 facets of a piece
// (a surface seen edge on), the piece goes to OpenGL whole, in one draw. Measured on a
// million-facet height field seen from the side: 1 in 32 redrew in 230 ms, 1 in 128 in 180 to
// 210, 1 in 512 in 160, 1 in 2048 and 1 in 16384 in about 205 (on a loaded machine).
constexpr int MAX_FACETS_LEFT_IN_LIT_PIECE = LIGHTING_PIECE_FACETS / 512;
// A piece's share of a batch buffer, OPENGL_CORNER_FLOATS for each corner of its facets,
// holds, lit, its lit corners one after another and, after room for as many as it has facets,
// the corners of its facets left to OpenGL's lighting, in the room the smaller lit corners
// leave: for 3 in 10 of its facets; left to OpenGL whole, only the latter. Either way in facet
// order, without the facets that cover no pixel centre, which are not drawn.
constexpr int PIECE_FLOATS = 3 * LIGHTING_PIECE_FACETS * OPENGL_CORNER_FLOATS;

static int facetsLeftRoom(int pieceFacets)
{
    const int room = pieceFacets * (OPENGL_CORNER_FLOATS - LIT_CORNER_FLOATS) / OPENGL_CORNER_FLOATS;
    return std::min(MAX_FACETS_LEFT_IN_LIT_PIECE, room);
}

struct BatchLighting {
    const FrameRecord* frame;
    const FacetLighting* lighting;
    bool blended;
    bool smooth;
    int first;  // the batch's first position in drawing order
    int count;
    float* corners;
    float* places;  // the corners' texture coordinates for a frame with places, else null
    unsigned char* marks;  // a FacetMark a facet
    bool pieceLitByOpenGl[BATCH_PIECES];  // the whole piece's corners are for OpenGL's lighting
    int pieceFacetsForOpenGl[BATCH_PIECES];  // so many, then
};

// The facet at batch position `slot`, its corners' positions into p.
static int findFacetCorners(const BatchLighting& batch, int slot, const float* p[3])
{
    const FrameRecord& frame = *batch.frame;
    const int facet = facetAt(batch.first + slot, batch.blended);
    for (int k = 0; k < 3; ++k) p[k] = frame.vertices + 3 * frame.facets[3 * facet + k];
    return facet;
}

// The corners of the facet at batch position `slot` into `corners` as the one-by-one path hands
// them to OpenGL's lighting: the file's colour, the normal and the position.
static void storeCornersForOpenGl(const BatchLighting& batch, int slot, float* corners)
{
    const FrameRecord& frame = *batch.frame;
    const int facet = facetAt(batch.first + slot, batch.blended);
    const int* indices = frame.facets + 3 * facet;
    float placedColour[4];
    const float* colour = findLightingColour(frame, facet, placedColour);
    float flatNormal[3];
    if (!batch.smooth)
        computeFacetNormal(frame.vertices + 3 * indices[0], frame.vertices + 3 * indices[1],
                           frame.vertices + 3 * indices[2], flatNormal);
    for (int k = 0; k < 3; ++k) {
        float* corner = corners + k * OPENGL_CORNER_FLOATS;
        std::memcpy(corner, colour, 3 * sizeof(float));
        corner[3] = batchAlpha(colour);
        std::memcpy(corner + OPENGL_CORNER_NORMAL, batch.smooth ? frame.normals + 3 * indices[k] : flatNormal,
                    3 * sizeof(float));
        std::memcpy(corner + OPENGL_CORNER_POSITION, frame.vertices + 3 * indices[k], 3 * sizeof(float));
    }
}

// The mark of the facet at batch position `slot`, and when it is lit its corners into
// `corners`, which are undefined otherwise.
static FacetMark lightBatchFacet(const BatchLighting& batch, int slot, float* corners)
{
    const FrameRecord& frame = *batch.frame;
    const float* p[3];
    const int facet = findFacetCorners(batch, slot, p);
    // most facets of a fine mesh are smaller than a pixel: OpenGL would set each up for nothing
    if (coversNoPixelCentre(*batch.lighting, p)) return MARK_COVERS_NO_PIXEL;
    const int* indices = frame.facets + 3 * facet;
    const float* const vertexNormals[3] = {frame.normals + 3 * indices[0], frame.normals + 3 * indices[1],
                                           frame.normals + 3 * indices[2]};
    float placedColour[4];
    const float* colour = findLightingColour(frame, facet, placedColour);
    const bool lit =
        lightFacetCorners(*batch.lighting, p, batch.smooth ? vertexNormals : nullptr, colour, batchAlpha(colour), corners);
    return lit ? MARK_LIT : MARK_LEFT_TO_OPENGL;
}

static float* pieceCorners(const BatchLighting& batch, int piece)
{
    return batch.corners + int64_t(piece) * PIECE_FLOATS;
}

// A piece's texture coordinates: three for each of its lit facets from here, and after room
// for as many as it has facets, three for each left to OpenGL's lighting; or, the whole piece
// left to OpenGL, three for each of those from here.
static float* piecePlaces(const BatchLighting& batch, int begin)
{
    return batch.places + 6 * int64_t(begin);
}

// The facet at batch position `slot`'s texture coordinates into `to`, for a frame with places.
static void storeFacetPlaces(const BatchLighting& batch, int slot, float* to)
{
    if (batch.places) findFacetCoordinates(*batch.frame, facetAt(batch.first + slot, batch.blended), to);
}

// The corners for OpenGL's lighting of the piece's facets from batch position `begin` to
// `end` that cover a pixel centre, from `corners` on; the facets before `marked` are marked
// already. Returns how many there are.
static int storePieceForOpenGl(const BatchLighting& batch, int begin, int marked, int end, float* corners)
{
    int stored = 0;
    for (int slot = begin; slot < end; ++slot) {
        const float* p[3];
        findFacetCorners(batch, slot, p);
        const bool covers = slot < marked ? batch.marks[slot] != MARK_COVERS_NO_PIXEL : !coversNoPixelCentre(*batch.lighting, p);
        if (!covers) continue;
        storeFacetPlaces(batch, slot, piecePlaces(batch, begin) + 3 * stored);
        storeCornersForOpenGl(batch, slot, corners + 3 * stored++ * OPENGL_CORNER_FLOATS);
    }
    return stored;
}

static void lightBatchPiece(int64_t piece, void* context)
{
    BatchLighting& batch = *static_cast<BatchLighting*>(context);
    const int begin = int(piece) * LIGHTING_PIECE_FACETS;
    const int end = std::min(batch.count, begin + LIGHTING_PIECE_FACETS);
    float* const corners = pieceCorners(batch, int(piece));
    float* const leftCorners = corners + 3 * (end - begin) * LIT_CORNER_FLOATS;
    const int room = facetsLeftRoom(end - begin);
    int lit = 0, left = 0, slot = begin;
    bool whole = false;
    for (; slot < end && !whole; ++slot) {
        const FacetMark mark = lightBatchFacet(batch, slot, corners + 3 * lit * LIT_CORNER_FLOATS);
        batch.marks[slot] = mark;
        if (mark == MARK_LIT) storeFacetPlaces(batch, slot, piecePlaces(batch, begin) + 3 * lit++);
        if (mark != MARK_LEFT_TO_OPENGL) continue;
        whole = left == room;
        if (whole) continue;
        storeFacetPlaces(batch, slot, piecePlaces(batch, begin) + 3 * (end - begin + left));
        storeCornersForOpenGl(batch, slot, leftCorners + 3 * left++ * OPENGL_CORNER_FLOATS);
    }
    batch.pieceLitByOpenGl[piece] = whole;
    if (whole) batch.pieceFacetsForOpenGl[piece] = storePieceForOpenGl(batch, begin, slot, end, corners);
}

// Gives the pool the lighting of the batch from drawing position `first`, into batch buffer
// `buffer`; false when the frame has no facets from there on.
static bool startLightingBatch(BatchLighting& batch, int first, int buffer)
{
    const int facetCount = batch.frame->facetCount;
    if (first >= facetCount) return false;
    batch.first = first;
    batch.count = std::min(drawingBuffers.batchFacets, facetCount - first);
    batch.corners = drawingBuffers.cornerBatch[buffer];
    batch.places = batch.frame->vertexPlaces ? drawingBuffers.cornerPlaces[buffer] : nullptr;
    batch.marks = drawingBuffers.facetMarks[buffer];
    startPieces((batch.count + LIGHTING_PIECE_FACETS - 1) / LIGHTING_PIECE_FACETS, lightBatchPiece, &batch);
    return true;
}

// `facets` facets whose corners, from `corners` on, carry the file's colours and the normals,
// drawn in one call with OpenGL's lighting; their texture coordinates from `places`, if any.
static void drawForOpenGlLighting(const float* corners, const float* places, int facets)
{
    if (places) glTexCoordPointer(1, GL_FLOAT, 0, places);
    glColorPointer(4, GL_FLOAT, OPENGL_CORNER_BYTES, corners);
    glNormalPointer(GL_FLOAT, OPENGL_CORNER_BYTES, corners + OPENGL_CORNER_NORMAL);
    glVertexPointer(3, GL_FLOAT, OPENGL_CORNER_BYTES, corners + OPENGL_CORNER_POSITION);
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
    glDrawArrays(GL_TRIANGLES, 0, 3 * facets);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
}

// The lit piece's facets from batch position `begin` to `end` in order: runs of lit corners
// unlit and runs of facets left to OpenGL's lighting lit, one glDrawArrays each; facets that
// cover no pixel centre, which are in neither, end no run.
static void drawLitPiece(const BatchLighting& batch, int piece, int begin, int end)
{
    const float* litCorners = pieceCorners(batch, piece);
    const float* leftCorners = litCorners + 3 * (end - begin) * LIT_CORNER_FLOATS;
    const float* litPlaces = batch.places ? piecePlaces(batch, begin) : nullptr;
    const float* leftPlaces = batch.places ? litPlaces + 3 * (end - begin) : nullptr;
    const unsigned char* marks = batch.marks;
    int slot = begin;
    while (slot < end) {
        int lit = 0, left = 0;
        for (; slot < end && marks[slot] != MARK_LEFT_TO_OPENGL; ++slot) lit += marks[slot] == MARK_LIT;
        if (lit > 0) {
            if (litPlaces) glTexCoordPointer(1, GL_FLOAT, 0, litPlaces);
            glColorPointer(4, GL_FLOAT, LIT_CORNER_BYTES, litCorners);
            glVertexPointer(3, GL_FLOAT, LIT_CORNER_BYTES, litCorners + LIT_CORNER_POSITION);
            glDrawArrays(GL_TRIANGLES, 0, 3 * lit);
            litCorners += 3 * lit * LIT_CORNER_FLOATS;
            if (litPlaces) litPlaces += 3 * lit;
        }
        for (; slot < end && marks[slot] != MARK_LIT; ++slot) left += marks[slot] == MARK_LEFT_TO_OPENGL;
        if (left > 0) {
            drawForOpenGlLighting(leftCorners, leftPlaces, left);
            leftCorners += 3 * left * OPENGL_CORNER_FLOATS;
            if (leftPlaces) leftPlaces += 3 * left;
        }
    }
}

// The batch's pieces in order. OpenGL has copied the corners when it returns.
static void drawLitBatch(const BatchLighting& batch)
{
    for (int begin = 0, piece = 0; begin < batch.count; begin += LIGHTING_PIECE_FACETS, ++piece) {
        const int end = std::min(batch.count, begin + LIGHTING_PIECE_FACETS);
        if (batch.pieceLitByOpenGl[piece])
            drawForOpenGlLighting(pieceCorners(batch, piece), batch.places ? piecePlaces(batch, begin) : nullptr,
                                  batch.pieceFacetsForOpenGl[piece]);
        else
            drawLitPiece(batch, piece, begin, end);
    }
}

// The current normal and colour the one-by-one path leaves: those of the last facet's last
// corner.
static void setLastFacetNormalAndColour(const FrameRecord& frame, int facet)
{
    const int* indices = frame.facets + 3 * facet;
    if (viewer.display.smoothShading == SWITCH_ON) {
        glNormal3fv(frame.normals + 3 * indices[2]);
    } else {
        float normal[3];
        computeFacetNormal(frame.vertices + 3 * indices[0], frame.vertices + 3 * indices[1],
                           frame.vertices + 3 * indices[2], normal);
        glNormal3fv(normal);
    }
    float placedColour[4];
    const float* colour = findLightingColour(frame, facet, placedColour);
    glColor4f(colour[0], colour[1], colour[2], batchAlpha(colour));
}

// The facets lit on the processor, across the worker pool, and drawn unlit in batches of
// client arrays of at most batchFacets triangles, so a count always fits a GLsizei: while
// OpenGL takes one batch, the pool lights the next into the other buffer. Afterwards
// lighting is on, the arrays point at the frame again, for its edges, and the current normal
// and colour are as the one-by-one path leaves them.
static void drawFacetsInBatches(const FrameRecord& frame, bool blended, const FacetLighting& lighting)
{
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_LIGHTING);
    if (frame.vertexPlaces) {
        beginPlacedFacets(frame);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    const bool smooth = viewer.display.smoothShading == SWITCH_ON;
    BatchLighting batches[FACET_BATCHES];
    for (BatchLighting& batch : batches)
        batch = {&frame, &lighting, blended, smooth, 0, 0, nullptr, nullptr, nullptr, {}, {}};
    bool pending = startLightingBatch(batches[0], 0, 0);
    for (int b = 0; pending; b = (b + 1) % FACET_BATCHES) {
        finishPieces();
        const BatchLighting& lit = batches[b];
        const int next = (b + 1) % FACET_BATCHES;
        pending = startLightingBatch(batches[next], lit.first + lit.count, next);
        drawLitBatch(lit);
    }
    if (frame.vertexPlaces) {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        endPlacedFacets();
    }
    glEnable(GL_LIGHTING);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, frame.vertices);
    glNormalPointer(GL_FLOAT, 0, frame.normals);
    if (frame.facetCount > 0) setLastFacetNormalAndColour(frame, facetAt(frame.facetCount - 1, blended));
}

void drawFacets(const FrameRecord& frame, bool blended)
{
    // an outline moves the projection between two facets, so outlined facets go one by one
    if (viewer.display.showEdges == SWITCH_ON)
        drawFacetsOneByOne(frame, blended);
    else if (!viewer.display.showFacets)
        return;
    // a frame given places since start-up finds no room for them in the batches
    else if (frame.vertexPlaces && !drawingBuffers.cornerPlaces[0])
        drawFacetsOneByOne(frame, blended);
    else if (FacetLighting lighting; readFacetLighting(lighting))
        drawFacetsInBatches(frame, blended, lighting);
    else
        drawFacetsOneByOne(frame, blended);
}
