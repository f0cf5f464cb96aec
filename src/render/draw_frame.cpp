// The display callback with its frame pacing, and the scene drawing it shares with the export.
#include "render/render.h"

#include "cache/frame_cache.h"
#include "platform/platform.h"
#include "surface/frame_record.h"

#include <GL/glut.h>

#include <cstdint>
#include <cstdio>

static void clampCurrentFrame()
{
    if (viewer.movie.currentFrame < 0)
        viewer.movie.currentFrame = 0;
    else if (viewer.movie.currentFrame >= viewer.options.frameCount)
        viewer.movie.currentFrame = viewer.options.frameCount - 1;
}

static void showFrameNumberInTitle(int frame)
{
    char title[64];
    std::snprintf(title, sizeof title, "meshreel, frame %04d - right click for menu", frame + 1);
    glutSetWindowTitle(title);
}

void loadSceneProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(viewer.view.projectionBase);
    glOrtho(-SCENE_HALF_DEPTH, SCENE_HALF_DEPTH, -SCENE_HALF_SIDE, SCENE_HALF_SIDE, -SCENE_HALF_SIDE,
            SCENE_HALF_SIDE);
}

// viewMatrix is stored row by row; OpenGL wants it column by column.
static void loadViewMatrix()
{
    float transposed[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) transposed[4 * j + i] = float(viewer.view.viewMatrix[4 * i + j]);
    glLoadMatrixf(transposed);
}

static bool isBlendedRedraw(const FrameRecord& frame)
{
    const bool hasAlpha = frame.hasOpacity || frame.hasTranslucentColor;
    return viewer.display.translucent || (hasAlpha && viewer.display.useOpacity);
}

bool prepareFacetDrawing(const FrameRecord& frame)
{
    const bool blended = isBlendedRedraw(frame);
    if (blended) {
        glEnable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        sortFacetsBackToFront(frame);
    } else {
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
    }
    return blended;
}

// The file's own edges, one indexed line call per colour that has any.
static void drawEdgeBatches(const FrameRecord& frame)
{
    int offset = 0;
    for (int c = 0; c < PALETTE_SIZE; ++c) {
        const int count = frame.edgesPerColor[c];
        if (count == 0) continue;
        glColor3fv(palette[c]);
        glDrawElements(GL_LINES, 2 * count, GL_UNSIGNED_INT, frame.edges + offset);
        offset += 2 * count;
    }
}

static void drawBoundingBox()
{
    const double x0 = viewer.scene.bboxMin[0], y0 = viewer.scene.bboxMin[1], z0 = viewer.scene.bboxMin[2];
    const double x1 = viewer.scene.bboxMax[0], y1 = viewer.scene.bboxMax[1], z1 = viewer.scene.bboxMax[2];
    glColor3f(0, 0, 0);
    for (const double z : {z0, z1}) {
        glBegin(GL_LINE_LOOP);
        glVertex3d(x0, y0, z);
        glVertex3d(x1, y0, z);
        glVertex3d(x1, y1, z);
        glVertex3d(x0, y1, z);
        glEnd();
    }
    glBegin(GL_LINES);
    glVertex3d(x0, y0, z0), glVertex3d(x0, y0, z1);
    glVertex3d(x1, y0, z0), glVertex3d(x1, y0, z1);
    glVertex3d(x1, y1, z0), glVertex3d(x1, y1, z1);
    glVertex3d(x0, y1, z0), glVertex3d(x0, y1, z1);
    glEnd();
}

// Far enough back that any delay has passed, and far from the end of the range.
constexpr int64_t NO_RUNNING_FRAME_TICKS = INT64_MIN / 4;

static int64_t millisecondsUntilFrameDue()
{
    return viewer.window.lastFrameTicks + viewer.movie.frameDelayMs - elapsedMilliseconds();
}

static void (*playbackCallback)() = nullptr;

void setPlaybackCallback(void (*callback)())
{
    playbackCallback = callback;
}

// The frame drawn into the back buffer that waits there for its time to be shown; -1 when
// none waits.
static int waitingFrame = -1;
// The due time of the earliest timer for it not yet fired; -1 when there is none.
static int64_t waitingFrameDueMs = -1;

bool frameWaitsToBeShown()
{
    return waitingFrame >= 0;
}

// The title names the frame as its picture comes up; only the frames of a running movie are
// spaced: one started after a halted redraw shows its frame at once.
static void showFrame(int frame)
{
    waitingFrame = -1;
    showFrameNumberInTitle(frame);
    glutSwapBuffers();
    if (viewer.movie.movieState != MOVIE_RUNNING) {
        viewer.window.lastFrameTicks = NO_RUNNING_FRAME_TICKS;
        return;
    }
    viewer.window.lastFrameTicks = elapsedMilliseconds();
    if (playbackCallback) playbackCallback();
}

static void showWaitingFrame(int);

// A running movie shows at most one frame every frameDelayMs. A frame drawn sooner waits in the
// back buffer for a timer, not in a sleep, so keys, the menu and drags are handled meanwhile
// (and a redraw they ask for takes its place); a halted viewer shows at once.
static bool holdBackEarlyFrame(int frame)
{
    if (viewer.movie.movieState != MOVIE_RUNNING) return false;
    const int64_t wait = millisecondsUntilFrameDue();
    if (wait <= 0) return false;
    waitingFrame = frame;
    const int64_t due = elapsedMilliseconds() + wait;
    if (waitingFrameDueMs < 0 || due < waitingFrameDueMs) {
        waitingFrameDueMs = due;
        glutTimerFunc(unsigned(wait), showWaitingFrame, 0);
    }
    return true;
}

// A movie halted while its frame waited is drawn again as halted, at once.
static void showWaitingFrame(int)
{
    waitingFrameDueMs = -1;
    if (waitingFrame < 0) return;
    if (viewer.movie.movieState != MOVIE_RUNNING)
        glutPostRedisplay();
    else if (!holdBackEarlyFrame(waitingFrame))
        showFrame(waitingFrame);
}

static void clearForFrame()
{
    // the first redraw takes over the heap warmed for it
    finishWarmingHeap();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
}

// The projection, the view, the clipping plane and the arrays of the frame's facets; the
// model-view matrix is pushed.
static void beginSurface(const FrameRecord& frame, float lineScale)
{
    glVertexPointer(3, GL_FLOAT, 0, frame.vertices);
    glNormalPointer(GL_FLOAT, 0, frame.normals);

    loadSceneProjection();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadViewMatrix();
    // given after the view is loaded, so the plane is in model coordinates and turns with it
    if (viewer.view.clipEnabled) {
        glEnable(GL_CLIP_PLANE0);
        glClipPlane(GL_CLIP_PLANE0, viewer.view.clipPlane);
    }
    glLineWidth(viewer.display.edgeWidth * lineScale);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The scene under the projection and the view: facets, the file's edges, the box.
static void drawSurface(float lineScale)
{
    const FrameRecord& frame = frameTable[viewer.movie.currentFrame];
    beginSurface(frame, lineScale);
    drawFacets(frame, prepareFacetDrawing(frame));

    // the file's edges: unlit, opaque, and a little nearer than the facets
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glTranslated(FILE_EDGE_DEPTH_OFFSET, 0, 0);
    drawEdgeBatches(frame);
    // the box is never clipped
    glTranslated(BOX_DEPTH_OFFSET - FILE_EDGE_DEPTH_OFFSET, 0, 0);
    glEnable(GL_LIGHTING);
    glDisable(GL_CLIP_PLANE0);
    if (viewer.display.showBoundingBox == SWITCH_ON) drawBoundingBox();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawFrameScene(bool withStrip)
{
    clearForFrame();
    // the panel goes first, at the nearest depth, under the depth test the last redraw left
    if (withStrip) drawControlPanel();
    drawSurface(1);
    drawColorLegend();
    drawTextLabels();
    drawProbeLabel();
}

void drawSurfaceOnly(float lineScale)
{
    clearForFrame();
    drawSurface(lineScale);
}

void drawSurfaceDepths()
{
    const FrameRecord& frame = frameTable[viewer.movie.currentFrame];
    clearForFrame();
    beginSurface(frame, 1);
    // translucent facets too: a blended redraw leaves the depths alone
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    drawFacets(frame, false);
    glDisable(GL_CLIP_PLANE0);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void makeCurrentFrameResident()
{
    clampCurrentFrame();
    makeFrameResident(viewer.movie.currentFrame);
    // a finding of the probe stays only with its frame
    if (viewer.probe.frame != viewer.movie.currentFrame) viewer.probe.shown = false;
}

void displayFrame()
{
    makeCurrentFrameResident();
    drawFrameScene(viewer.options.showStrip != SWITCH_OFF);
    glFlush();
    if (!holdBackEarlyFrame(viewer.movie.currentFrame)) showFrame(viewer.movie.currentFrame);
}
