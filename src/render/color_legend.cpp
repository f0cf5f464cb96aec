// The colour legend of a field-coloured movie: a bar of the colour map at the window's right
// side, its title above it and five values beside it, and below it a grey swatch when some
// values are undefined, over the scene and under the labels; the texts are outlined, so they
// read over whatever the scene shows there.
#include "render/render.h"

#include "core/color_maps.h"
#include "core/viewer_state.h"

#include <GL/glut.h>

#include <cmath>
#include <cstdio>

// In window fractions: the bar's sides, and its ends above the control panel's top.
static const double BAR_LEFT = 0.90;
static const double BAR_RIGHT = 0.94;
static const double BAR_BOTTOM = 0.15;
static const double BAR_TOP = 0.75;
static const int VALUE_COUNT = 5;  // the ends and three values between
static const int TEXT_GAP_PIXELS = 4;

// The texts grow with the window in the bitmap fonts' few sizes; the height of their digits
// centres a value on its tick and lifts the title off the bar.
struct LegendFont {
    int windowAtLeast;
    void* font;
    int digitPixels;
};
static const LegendFont LEGEND_FONTS[] = {
    {700, GLUT_BITMAP_HELVETICA_18, 13}, {300, GLUT_BITMAP_HELVETICA_12, 9}, {0, GLUT_BITMAP_HELVETICA_10, 7}};

static const LegendFont& chooseLegendFont()
{
    for (const LegendFont& font : LEGEND_FONTS)
        if (viewer.window.windowHeight >= font.windowAtLeast) return font;
    return LEGEND_FONTS[2];
}

static int measureText(const char* text)
{
    return glutBitmapLength(chooseLegendFont().font, reinterpret_cast<const unsigned char*>(text));
}

static void drawText(double x, double y, const char* text)
{
    glRasterPos2d(x, y);
    for (const char* c = text; *c; ++c) glutBitmapCharacter(chooseLegendFont().font, static_cast<signed char>(*c));
}

// A black line round the bar's width from `bottom` to `top`.
static void outlineBox(double bottom, double top)
{
    glColor3f(0, 0, 0);
    glBegin(GL_LINE_LOOP);
    glVertex2d(BAR_LEFT, bottom);
    glVertex2d(BAR_RIGHT, bottom);
    glVertex2d(BAR_RIGHT, top);
    glVertex2d(BAR_LEFT, top);
    glEnd();
}

static void drawColorBar(double bottom, double top)
{
    glBegin(GL_QUAD_STRIP);
    for (int step = 0; step <= LEGEND_BAR_STEPS; ++step) {
        const double position = double(step) / LEGEND_BAR_STEPS;
        float rgb[3];
        sampleColorMap(viewer.scene.legendColorMap, position, rgb);
        glColor3fv(rgb);
        const double y = bottom + position * (top - bottom);
        glVertex2d(BAR_LEFT, y);
        glVertex2d(BAR_RIGHT, y);
    }
    glEnd();
    outlineBox(bottom, top);
}

// The value at a fifth of the bar's length: even steps, or even ratios on a log scale.
static double valueAt(int k)
{
    const double fraction = double(k) / (VALUE_COUNT - 1);
    if (viewer.scene.legendLogScale) return viewer.scene.legendLow * std::pow(viewer.scene.legendHigh / viewer.scene.legendLow, fraction);
    return viewer.scene.legendLow + fraction * (viewer.scene.legendHigh - viewer.scene.legendLow);
}

static double tickHeight(int k, double bottom, double top)
{
    return bottom + double(k) / (VALUE_COUNT - 1) * (top - bottom);
}

// Three pixels into the bar at each value, in the bar frame's black.
static void drawTicks(double bottom, double top)
{
    const double pixelWidth = 1.0 / viewer.window.windowWidth;
    glBegin(GL_LINES);
    for (int k = 0; k < VALUE_COUNT; ++k) {
        glVertex2d(BAR_LEFT, tickHeight(k, bottom, top));
        glVertex2d(BAR_LEFT + 3 * pixelWidth, tickHeight(k, bottom, top));
    }
    glEnd();
}

static void drawValues(double bottom, double top)
{
    const double pixelWidth = 1.0 / viewer.window.windowWidth;
    const double halfText = (chooseLegendFont().digitPixels - 1) / 2.0 / viewer.window.windowHeight;
    for (int k = 0; k < VALUE_COUNT; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4g", valueAt(k));
        drawText(BAR_LEFT - (measureText(text) + TEXT_GAP_PIXELS) * pixelWidth, tickHeight(k, bottom, top) - halfText, text);
    }
}

// The title above the bar, ending at the bar's right side, or at the window's left edge
// when it is longer than that.
static void drawTitle(double top)
{
    const char* title = viewer.scene.legendTitle.c_str();
    const double x = BAR_RIGHT - double(measureText(title)) / viewer.window.windowWidth;
    drawText(x > 0 ? x : 0, top + (chooseLegendFont().digitPixels - 1.0) / viewer.window.windowHeight, title);
}

// Below the bar, when some values have no colour: a box of their grey, labelled beside it as
// a value is, in window fractions of the bar's foot.
static const double SWATCH_GAP = 0.03;
static const double SWATCH_HEIGHT = 0.03;

static void drawUndefinedSwatch(double barBottom)
{
    if (!viewer.scene.legendUndefined) return;
    const double top = barBottom - SWATCH_GAP, bottom = top - SWATCH_HEIGHT;
    glColor3f(UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY);
    glRectd(BAR_LEFT, bottom, BAR_RIGHT, top);
    outlineBox(bottom, top);
}

static void drawUndefinedLabel(double barBottom)
{
    if (!viewer.scene.legendUndefined) return;
    const double top = barBottom - SWATCH_GAP, bottom = top - SWATCH_HEIGHT;
    const char* label = "NaN";
    const double halfText = (chooseLegendFont().digitPixels - 1) / 2.0 / viewer.window.windowHeight;
    drawText(BAR_LEFT - double(measureText(label) + TEXT_GAP_PIXELS) / viewer.window.windowWidth,
             (bottom + top) / 2 - halfText, label);
}

struct BarEnds {
    double bottom, top;  // window fractions from the bottom
};

// The values beside the ticks, the title and the swatch's label, in the current colour.
static void drawTexts(const void* ends)
{
    const BarEnds& bar = *static_cast<const BarEnds*>(ends);
    drawValues(bar.bottom, bar.top);
    drawTitle(bar.top);
    drawUndefinedLabel(bar.bottom);
}

bool isColorLegendShown()
{
    return viewer.scene.legendGiven && viewer.options.showLegend;
}

void drawColorLegend()
{
    if (!isColorLegendShown()) return;
    beginWindowOverlay();
    glLoadIdentity();
    // flat colours over everything drawn so far, whatever the scene left switched on
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CLIP_PLANE0);
    glLineWidth(1);
    const double bottom = viewer.drag.panelHeight + BAR_BOTTOM;
    const double top = viewer.drag.panelHeight + BAR_TOP;
    drawColorBar(bottom, top);
    drawTicks(bottom, top);
    drawUndefinedSwatch(bottom);
    const BarEnds bar = {bottom, top};
    drawOutlinedTexts(drawTexts, &bar);
    glPopAttrib();
    endWindowOverlay();
    glMatrixMode(GL_MODELVIEW);
}
