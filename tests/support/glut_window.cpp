// One GLUT window for the unit tests that need a current window and OpenGL context.
#include "test_support.h"

#include <GL/glut.h>

void ensureGlutWindow()
{
    // GLUT may be initialised once per process; every test that needs it shares this window
    static bool created = false;
    if (created) return;
    ensurePrivateDisplay();
    int argc = 1;
    char name[] = "unit_tests";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(400, 400);
    glutCreateWindow("unit_tests");
    created = true;
}
