// The start-up sequence, from the banner to GLUT's event loop.
#include "app/viewer_state.h"

#include <GL/glut.h>

#include <cstdio>

int runViewer(int argc, char** argv)
{
    // 1. banner, before GLUT can say anything
    std::fprintf(stderr, "meshreel version %s\n", PROGRAM_VERSION);

    // 2. GLUT takes out the options it knows and lowers the count
    glutInit(&argc, argv);

    // 3. options and the sorted frame list; ends the program on any failure
    collectFileNames(argc, argv);
    return 0;
}
