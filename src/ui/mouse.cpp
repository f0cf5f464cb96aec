// The left mouse button on the control strip and the six drag modes in the scene.
#include "ui/ui.h"

#include "core/viewer_state.h"
#include "render/render.h"

#include <GL/glut.h>

#include <climits>
#include <cmath>

// Pixels of drag per radian in rotate mode, per half turn in spin and clip-rotate modes.
constexpr double DRAG_PIXELS_PER_TURN = 300;
// Scale factor per pixel of horizontal drag, for the view and for the clipping shift.
constexpr double SCALE_PER_PIXEL = 0.002;
constexpr double CLIP_SCALE_PER_PIXEL = 0.004;
constexpr double CLIP_SHIFT_SLOWDOWN = 5;

// Areas of the control strip, from left to right as a press is tested against them.
enum StripArea { AREA_PLAY_BUTTON, AREA_STEP_BACK, AREA_STEP_FORWARD, AREA_THUMB, AREA_TRACK };

// Not range-checked: the display callback clamps the frame before it uses it.
static int sliderFrame(double f)
{
    const double frame = (f - viewer.drag.sliderLeft) / SLIDER_TRACK_WIDTH * viewer.options.frameCount;
    // the display clamps the frame; bounding it to an int first keeps the conversion defined
    // for a window of width 0, where f is infinite or not a number
    if (std::isnan(frame)) return 0;
    if (frame <= INT_MIN) return INT_MIN;
    if (frame >= INT_MAX) return INT_MAX;
    return int(frame);
}

static StripArea findStripArea(double f)
{
    if (f < viewer.drag.panelHeight) return AREA_PLAY_BUTTON;
    if (f < viewer.drag.sliderLeft) return AREA_STEP_BACK;
    if (f > viewer.drag.sliderRight) return AREA_STEP_FORWARD;
    const ThumbSpan thumb = thumbSpan(viewer.movie.currentFrame, viewer.options.frameCount);
    if (thumb.left < f && f < thumb.right) return AREA_THUMB;
    return AREA_TRACK;
}

static void showSliderFrame(double f)
{
    viewer.movie.currentFrame = sliderFrame(f);
    glutPostRedisplay();
}

// Presses on the buttons only park dragMode, so that motion does nothing until the release.
static void pressInStrip(StripArea area, double f, int x)
{
    switch (area) {
    case AREA_PLAY_BUTTON:
        viewer.drag.panelArmed = true;
        // a forward movie that ended plays again from the start
        if (viewer.movie.playMode == PLAY_FORWARD && viewer.movie.currentFrame == viewer.options.frameCount - 1)
            viewer.movie.currentFrame = 0;
        viewer.drag.dragMode = DRAG_PLAY_BUTTON;
        break;
    case AREA_STEP_BACK: viewer.drag.dragMode = DRAG_STEP_BACK; break;
    case AREA_STEP_FORWARD: viewer.drag.dragMode = DRAG_STEP_FORWARD; break;
    case AREA_THUMB:
        viewer.drag.dragMode = DRAG_SLIDER;
        showSliderFrame(f);
        viewer.drag.pressX = x;
        break;
    case AREA_TRACK:
        viewer.drag.dragMode = DRAG_SLIDER;
        showSliderFrame(f);
        break;
    }
}

// A release acts on the area it happens in, whatever the press was on.
static void releaseInStrip(StripArea area, double f)
{
    switch (area) {
    case AREA_PLAY_BUTTON:
        if (!viewer.drag.panelArmed) break;
        viewer.movie.movieState = viewer.movie.movieState == MOVIE_RUNNING ? MOVIE_HALTED : MOVIE_RUNNING;
        if (viewer.movie.movieState == MOVIE_RUNNING) startPlayback();
        glutPostRedisplay();
        viewer.drag.panelArmed = false;
        break;
    case AREA_STEP_BACK:
        if (stepFrame(-1)) glutPostRedisplay();
        break;
    case AREA_STEP_FORWARD:
        if (stepFrame(1)) glutPostRedisplay();
        break;
    case AREA_THUMB: break;
    case AREA_TRACK: showSliderFrame(f); break;
    }
}

void handleMouseButton(int button, int state, int x, int y)
{
    if (button != GLUT_LEFT_BUTTON) return;
    viewer.drag.buttonState = state;
    if (state == GLUT_UP) viewer.drag.dragMode = viewer.drag.defaultDragMode;

    // the strip is the bottom panelHeight of the window; y counts from the top
    if (y > (1 - viewer.drag.panelHeight) * viewer.window.windowHeight) {
        viewer.drag.pressStill = false;
        const double f = double(x) / viewer.window.windowWidth;
        const StripArea area = findStripArea(f);
        if (state == GLUT_DOWN) pressInStrip(area, f, x);
        else releaseInStrip(area, f);
    } else if (state == GLUT_DOWN) {
        viewer.drag.pressX = x;
        viewer.drag.pressY = y;
        viewer.drag.pressStill = true;
    } else {
        // a press and release with no drag between is a click, which probe mode takes
        if (viewer.probe.active && viewer.drag.pressStill) probeSurfaceAt(x, y);
        viewer.drag.pressStill = false;
        glutPostRedisplay();
    }
}

// Left product with Q, the identity but for a turn by `angle` in the plane of eye axes i and j.
static void turnView(double* matrix, int i, int j, double angle)
{
    double turn[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    turn[5 * i] = std::cos(angle);
    turn[4 * i + j] = -std::sin(angle);
    turn[4 * j + i] = std::sin(angle);
    turn[5 * j] = std::cos(angle);
    multiplyMatrices(turn, matrix, matrix);
}

void rotateViewByDrag(double* matrix, double a, double b)
{
    double r = std::sqrt(a * a + b * b) / DRAG_PIXELS_PER_TURN;
    double theta;
    if (a != 0) {
        theta = std::atan(b / a);
        // atan folds the left half-plane onto the right; turning the other way undoes it
        if (a < 0) r = -r;
    } else if (b != 0) {
        theta = b > 0 ? M_PI / 2 : -M_PI / 2;
    } else {
        return;
    }
    // bring the drag onto eye axis 1, turn about eye axis 2, then bring it back
    turnView(matrix, 1, 2, -theta);
    turnView(matrix, 0, 1, r);
    turnView(matrix, 1, 2, theta);
}

static void scaleView(int dx)
{
    const double s = 1 + SCALE_PER_PIXEL * dx;
    for (int i = 0; i < 12; i++) viewer.view.viewMatrix[i] *= s;
    viewer.view.clipPlane[3] *= 1 + CLIP_SCALE_PER_PIXEL * dx;
}

// The normal turns in model coordinates: about axis 1 by the vertical drag, then about axis 2.
static void rotateClipPlane(int dx, int dy)
{
    const double alpha = dx / DRAG_PIXELS_PER_TURN * M_PI;
    const double beta = -dy / DRAG_PIXELS_PER_TURN * M_PI;
    double* plane = viewer.view.clipPlane;
    const double t = std::cos(beta) * plane[0] - std::sin(beta) * plane[2];
    plane[2] = std::sin(beta) * plane[0] + std::cos(beta) * plane[2];
    plane[0] = std::cos(alpha) * t - std::sin(alpha) * plane[1];
    plane[1] = std::sin(alpha) * t + std::cos(alpha) * plane[1];
}

void handleMouseMotion(int x, int y)
{
    viewer.drag.lastX = x;
    viewer.drag.lastY = y;
    // another button is held: only keep the reference position current
    if (viewer.drag.buttonState != GLUT_DOWN) {
        viewer.drag.pressX = x;
        viewer.drag.pressY = y;
        return;
    }
    const int dx = x - viewer.drag.pressX;
    const int dy = y - viewer.drag.pressY;  // positive downwards
    if (dx != 0 || dy != 0) viewer.drag.pressStill = false;
    double* view = viewer.view.viewMatrix;
    switch (viewer.drag.dragMode) {
    case DRAG_ROTATE: rotateViewByDrag(view, dx, -dy); break;
    case DRAG_TRANSLATE:
        // the surface moves against the pointer on both axes
        view[7] -= dx * viewer.window.pixelScaleX;
        view[11] += dy * viewer.window.pixelScaleY;
        break;
    case DRAG_SCALE: scaleView(dx); break;
    case DRAG_SPIN: turnView(view, 1, 2, dx / DRAG_PIXELS_PER_TURN * M_PI); break;
    case DRAG_CLIP_SHIFT: viewer.view.clipPlane[3] += dx * viewer.window.pixelScaleX / CLIP_SHIFT_SLOWDOWN; break;
    case DRAG_CLIP_ROTATE: rotateClipPlane(dx, dy); break;
    case DRAG_SLIDER: viewer.movie.currentFrame = sliderFrame(double(x) / viewer.window.windowWidth); break;
    case DRAG_PLAY_BUTTON:
    case DRAG_STEP_BACK:
    case DRAG_STEP_FORWARD:
        // a press on a button holds the reference until the release
        return;
    }
    glutPostRedisplay();
    viewer.drag.pressX = viewer.drag.lastX;
    viewer.drag.pressY = viewer.drag.lastY;
}
