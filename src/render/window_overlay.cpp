// The projection shared by the control strip and the labels: window fractions, x from the
// left and y from the bottom, at the nearest depth.
#include "render/render.h"

#include <GL/glut.h>

void beginWindowOverlay()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void endWindowOverlay()
{
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}
