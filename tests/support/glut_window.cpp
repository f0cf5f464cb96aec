// A real GLUT window on the private display, for unit tests of code that asks GLUT for a
// redisplay or sets OpenGL state.
#include "test_support.h"

#include "platform/platform.h"

#include <GL/freeglut.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

static int displayCalls = 0;

static void countDisplayCall()
{
    displayCalls++;
}

void ensureGlutWindow()
{
    ensurePrivateDisplay();
    // freeglut stops the process on a second glutInit, and other suites may have run it
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 1;
        char name[] = "unit_tests";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        checkLeaksBeforeEarlierExitHandlers();
    }
    if (glutGetWindow() != 0) return;
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(400, 400);
    glutCreateWindow("unit_tests");
    // freeglut draws only once the window is mapped; its first exposure shows it is
    glutDisplayFunc(countDisplayCall);
    for (int attempt = 0; attempt < 5000 && displayCalls == 0; attempt++) {
        glutMainLoopEvent();
        usleep(1000);
    }
    if (displayCalls == 0) {
        std::fprintf(stderr, "test support: the GLUT window was never shown\n");
        std::exit(1);
    }
}

bool takeRedisplayRequest()
{
    glutDisplayFunc(countDisplayCall);
    displayCalls = 0;
    glutMainLoopEvent();
    return displayCalls > 0;
}
