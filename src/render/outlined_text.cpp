// Text in black with a one-pixel white outline round its glyphs, so that the labels and the
// legend's title and values read over any colour beneath them: light, dark or in between.
#include "render/render.h"

#include <GL/glut.h>

// The outline is the texts drawn one pixel off in each of the eight directions, all of them
// before any text itself, so that no text's outline covers another's glyphs. The viewport
// moves, not the text: bitmap glyphs and stroke lines move alike by whole pixels, and a raster
// position valid at a text's place (one at the window's edge too) stays valid.
static const int OUTLINE_OFFSETS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

void drawOutlinedTexts(void (*drawTexts)(const void* texts), const void* texts)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glPushAttrib(GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_ENABLE_BIT);
    // flat colours: the scene leaves the lighting on, which greys the white
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    for (const int* offset : OUTLINE_OFFSETS) {
        glViewport(viewport[0] + offset[0], viewport[1] + offset[1], viewport[2], viewport[3]);
        drawTexts(texts);
    }
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColor3f(0, 0, 0);
    drawTexts(texts);
    glPopAttrib();
}
