// The current frame's text labels, black with a white outline over the scene.
#include "render/render.h"

#include "surface/frame_record.h"

#include <GL/glut.h>

// Bitmap fonts exist only in a few sizes; texts smaller or larger than they cover are drawn
// with the scalable stroke font.
static const double SMALLEST_BITMAP_PIXELS = 8;
static const double LARGEST_BITMAP_PIXELS = 25;
static const int BITMAP_LINE_STEP_PIXELS = 18;

// Reached only for 8 to 25 pixels, so the first and last sizes also take what lies just beyond
// them: 8 pixels gets the 10-pixel font, 12.9 the 12-pixel one.
static void* chooseBitmapFont(double pixels)
{
    if (pixels < 11) return GLUT_BITMAP_HELVETICA_10;
    if (pixels < 13) return GLUT_BITMAP_HELVETICA_12;
    if (pixels < 20) return GLUT_BITMAP_HELVETICA_18;
    return GLUT_BITMAP_TIMES_ROMAN_24;
}

static void placeStrokeLine(const TextLabel& label, int line, float scaleX, float scaleY)
{
    glLoadIdentity();
    glTranslatef(float(label.x), float(label.y + viewer.drag.panelHeight - line * 1.3 * label.size),
                 0);
    glScalef(scaleX, scaleY, 1);
}

static void drawStrokeLabel(const TextLabel& label)
{
    const float scaleX = float(0.0005 * viewer.window.aspectRatio * label.size / 0.1);
    const float scaleY = float(0.0005 * label.size / 0.08);
    placeStrokeLine(label, 0, scaleX, scaleY);
    // A tenth of the text height in pixels: size 0.05 in an 800-pixel window gives 4.
    glLineWidth(float(label.size * 0.1 * viewer.window.windowHeight));
    int line = 0;
    for (const char* c = label.text; *c; ++c) {
        if (*c == '\n') {
            ++line;
            placeStrokeLine(label, line, scaleX, scaleY);
        }
        // the newline goes to GLUT too; the font has no glyph for it
        glutStrokeCharacter(GLUT_STROKE_MONO_ROMAN, static_cast<signed char>(*c));
    }
    glLineWidth(viewer.display.edgeWidth);
}

static void drawBitmapLabel(const TextLabel& label, double pixels)
{
    void* font = chooseBitmapFont(pixels);
    glLoadIdentity();
    glRasterPos2d(label.x, label.y + viewer.drag.panelHeight);
    int line = 0;
    for (const char* c = label.text; *c; ++c) {
        if (*c == '\n') {
            ++line;
            // Pixels over the window height give a window fraction: at 900 pixels, each line drops
            // 0.02, whichever font is used.
            glRasterPos2d(label.x, label.y + viewer.drag.panelHeight -
                                       line * double(BITMAP_LINE_STEP_PIXELS) / viewer.window.windowHeight);
        }
        glutBitmapCharacter(font, static_cast<signed char>(*c));
    }
}

static void drawLabel(const TextLabel& label)
{
    const double pixels = viewer.window.windowHeight * label.size;
    if (pixels < SMALLEST_BITMAP_PIXELS || pixels > LARGEST_BITMAP_PIXELS)
        drawStrokeLabel(label);
    else
        drawBitmapLabel(label, pixels);
}

static void drawLabels(const void* record)
{
    for (const TextLabel* label : static_cast<const FrameRecord*>(record)->labels)
        if (label) drawLabel(*label);
}

void drawTextLabels()
{
    beginWindowOverlay();
    drawOutlinedTexts(drawLabels, &frameTable[viewer.movie.currentFrame]);
    endWindowOverlay();
}
