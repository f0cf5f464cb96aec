// The probe's finding beside the vertex it names: a black text on a white backing with a
// black border, so it reads over any surface colour, and a mark on the vertex.
#include "render/render.h"

#include <GL/glut.h>

#include <algorithm>

static const int MARK_PIXELS = 3;    // half the mark's side
static const int OFFSET_PIXELS = 8;  // from the vertex to the backing's near corner
static const int MARGIN_PIXELS = 3;  // around the text, inside the backing
static const int TEXT_DESCENT_PIXELS = 3;

// Larger windows get the larger font, as the legend's texts do.
static void* chooseProbeFont(int& textPixels)
{
    const bool large = viewer.window.windowHeight >= 700;
    textPixels = large ? 14 : 9;
    return large ? GLUT_BITMAP_HELVETICA_18 : GLUT_BITMAP_HELVETICA_12;
}

static void fillBox(double left, double bottom, double right, double top, float grey)
{
    glColor3f(grey, grey, grey);
    glBegin(GL_QUADS);
    glVertex2d(left, bottom);
    glVertex2d(right, bottom);
    glVertex2d(right, top);
    glVertex2d(left, top);
    glEnd();
}

// A white square with a black centre, on the vertex.
static void drawVertexMark(double x, double y)
{
    fillBox(x - MARK_PIXELS - 1, y - MARK_PIXELS - 1, x + MARK_PIXELS + 2, y + MARK_PIXELS + 2, 1);
    fillBox(x - MARK_PIXELS, y - MARK_PIXELS, x + MARK_PIXELS + 1, y + MARK_PIXELS + 1, 0);
}

// The backing lies up and to the right of the vertex, moved left where the window's right
// edge would cut it, and below the vertex where the top would.
static void drawTextBox(double x, double y, const char* text)
{
    int textPixels = 0;
    void* font = chooseProbeFont(textPixels);
    const double width = glutBitmapLength(font, reinterpret_cast<const unsigned char*>(text)) + 2 * MARGIN_PIXELS;
    const double height = textPixels + TEXT_DESCENT_PIXELS + 2 * MARGIN_PIXELS;
    double left = x + OFFSET_PIXELS, bottom = y + OFFSET_PIXELS;
    if (left + width > viewer.window.windowWidth) left = std::max(0.0, viewer.window.windowWidth - width - 1);
    if (bottom + height > viewer.window.windowHeight) bottom = y - OFFSET_PIXELS - height;
    fillBox(left - 1, bottom - 1, left + width + 1, bottom + height + 1, 0);
    fillBox(left, bottom, left + width, bottom + height, 1);
    glColor3f(0, 0, 0);
    glRasterPos2d(left + MARGIN_PIXELS, bottom + MARGIN_PIXELS + TEXT_DESCENT_PIXELS);
    for (const char* c = text; *c; ++c) glutBitmapCharacter(font, static_cast<unsigned char>(*c));
}

void drawProbeLabel()
{
    if (!viewer.probe.shown || viewer.probe.frame != viewer.movie.currentFrame) return;
    double pixel[2];
    projectToWindow(viewer.probe.vertex, pixel);
    // in pixels from the lower left for this drawing
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewer.window.windowWidth, 0, viewer.window.windowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CLIP_PLANE0);
    drawVertexMark(pixel[0], pixel[1]);
    drawTextBox(pixel[0], pixel[1], viewer.probe.text.c_str());
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
