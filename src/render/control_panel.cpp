// The control strip along the bottom of the window: play/halt, step back, slider, step forward.
#include "render/render.h"

#include <GL/glut.h>

// Corners in the order every quad and loop of the strip lists them: top left, bottom left,
// bottom right, top right.
static void emitCorners(double left, double right, double top)
{
    glVertex2d(left, top);
    glVertex2d(left, 0);
    glVertex2d(right, 0);
    glVertex2d(right, top);
}

static void fillArea(double left, double right, float red, float green, float blue)
{
    glColor3f(red, green, blue);
    glBegin(GL_QUADS);
    emitCorners(left, right, viewer.drag.panelHeight);
    glEnd();
}

static void outlineArea(double left, double right)
{
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    emitCorners(left, right, viewer.drag.panelHeight);
    glEnd();
}

// A chevron from (outer, 0.035) over (tip, 0.025) to (outer, 0.015); it points to the side of
// the tip.
static void drawChevron(double outer, double tip)
{
    glBegin(GL_LINE_STRIP);
    glVertex2d(outer, 0.035);
    glVertex2d(tip, 0.025);
    glVertex2d(outer, 0.015);
    glEnd();
}

static void drawButton(double left, double right, float red, float green, float blue)
{
    fillArea(left, right, red, green, blue);
    outlineArea(left, right);
}

void drawControlPanel()
{
    beginWindowOverlay();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // integer quotient: a window under 200 pixels asks for width 0, which OpenGL refuses
    glLineWidth(float(viewer.window.windowWidth / 200));

    const bool running = viewer.movie.movieState == MOVIE_RUNNING;
    drawButton(0, viewer.drag.panelHeight, running ? 0 : 1, running ? 1 : 0, 0);
    drawChevron(0.025, 0.04);
    drawChevron(0.01, 0.025);

    drawButton(viewer.drag.sliderRight, 1, 1, 1, 0);
    drawChevron(0.97, 0.985);

    drawButton(viewer.drag.panelHeight, viewer.drag.sliderLeft, 1, 1, 0);
    drawChevron(0.08, 0.065);

    fillArea(viewer.drag.sliderLeft, viewer.drag.sliderRight, 0.5f, 0.5f, 0.5f);

    const ThumbSpan thumb = thumbSpan(viewer.movie.currentFrame, viewer.options.frameCount);
    const double left = thumb.left, right = thumb.right;
    drawButton(left, right, 1, 1, 1);
    drawChevron(0.4 * left + 0.6 * right, 0.1 * left + 0.9 * right);
    drawChevron(0.6 * left + 0.4 * right, 0.9 * left + 0.1 * right);

    glEnable(GL_LIGHTING);
    endWindowOverlay();
}
