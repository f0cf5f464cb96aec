// The start-up sequence, from the banner to GLUT's event loop.
#include "app/viewer_state.h"

#include "cache/frame_cache.h"
#include "render/render.h"
#include "surface/frame_record.h"
#include "ui/ui.h"

#include <GL/glut.h>

#include <cstdio>

// Handed to OpenGL once; the lights are directional (w = 0).
static const GLfloat MATERIAL_COLOUR[4] = {1, 1, 1, 1};
static const GLfloat LIGHT0_POSITION[4] = {1, 0, 1, 0};
static const GLfloat LIGHT0_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};
static const GLfloat LIGHT0_AMBIENT[4] = {0.3f, 0.3f, 0.3f, 1};
static const GLfloat LIGHT0_SPECULAR[4] = {0, 0, 0, 0};
static const GLfloat LIGHT1_POSITION[4] = {0, 0, 1, 0};
static const GLfloat LIGHT1_DIFFUSE[4] = {0.5f, 0.5f, 0.5f, 1};

void setUpOpenGlState()
{
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    const float* background = palette[viewer.backgroundColor];
    glClearColor(background[0], background[1], background[2], background[3]);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, MATERIAL_COLOUR);
    glEnable(GL_LIGHTING);
    glLightfv(GL_LIGHT0, GL_POSITION, LIGHT0_POSITION);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LIGHT0_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LIGHT0_AMBIENT);
    glLightfv(GL_LIGHT1, GL_POSITION, LIGHT1_POSITION);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, LIGHT1_DIFFUSE);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LIGHT0_SPECULAR);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
}

int runViewer(int argc, char** argv)
{
    // 1. banner, before GLUT can say anything
    std::fprintf(stderr, "meshreel version %s\n", PROGRAM_VERSION);

    // 2. GLUT takes out the options it knows and lowers the count
    glutInit(&argc, argv);

    // 3. options and the sorted frame list; ends the program on any failure
    collectFileNames(argc, argv);

    // 4. to 7. the window, before any file is read
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(20, 20);
    glutInitWindowSize(viewer.windowWidth, viewer.windowHeight);
    glutCreateWindow("meshreel, frame 0001 - right click for menu.");

    // 8. the right-button menu
    createCommandMenu();

    // 9. every callback but the display, which waits until frame 0 is loaded and fitted
    glutMouseFunc(handleMouseButton);
    glutMotionFunc(handleMouseMotion);
    glutKeyboardFunc(handleKey);
    glutReshapeFunc(handleReshape);
    glutIdleFunc(advanceMovie);

    // 10. show the window
    glutShowWindow();

    // 11. depth test, clear colour, material and the two lights
    setUpOpenGlState();

    // 12. memory budget; with -m the report
    queryAvailableMemory();

    // 13. one zeroed record per frame
    allocateFrameTable(viewer.frameCount);

    // 14. counts, flags and labels of every file, in frame order
    for (int i = 0; i < viewer.frameCount; ++i) {
        if (viewer.binaryInput == 1)
            prescanBinaryOff(viewer.fileNames[i].c_str(), i);
        else
            prescanTextOff(viewer.fileNames[i].c_str(), i);
    }

    // 15. to 17. the sizing pass prints its progress between two newlines
    std::fputs("\n", stdout);
    sizeFrameCache();
    std::fputs("\n", stdout);

    // 18. the slots; prints the allocation line
    allocateFrameCache();

    // 19. frame 0 in full
    makeFrameResident(0);

    // 20. fit the view to frame 0's box
    fitView();

    // 21. from now on the first redraw finds a resident frame and a fitted view
    glutDisplayFunc(displayFrame);

    // 22. never returns while the program runs
    glutMainLoop();
    return 0;
}
