// The start-up sequence, from the banner to GLUT's event loop or, with --export, to the export.
#include "app/app.h"

#include "cache/frame_cache.h"
#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "export/export.h"
#include "platform/platform.h"
#include "render/render.h"
#include "surface/frame_record.h"
#include "ui/ui.h"

#include <GL/glut.h>

#include <cstdio>

// From the OpenGL state to the fitted view of frame 0: the part of start-up the window and
// the export share.
static void openMovieAndFitView()
{
    // 11. depth test, clear colour, material and the two lights
    setUpOpenGlState();

    // 12. memory budget; with -m the report
    queryAvailableMemory();

    // a saved view stands in for a header's VIEW, which the prescan then leaves alone
    ViewFile saved;
    const bool viewSaved = !viewer.options.viewFile.empty();
    if (viewSaved) {
        loadViewFile(viewer.options.viewFile.c_str(), saved);
        takeSavedView(saved.matrix);
    }

    // 13. to 18. the frame table, the prescan of every file, the sizing pass and the slots
    openMovie();

    // 19. frame 0 in full, while the heap the driver's first redraw takes is warmed
    startWarmingHeap(driverRedrawBytes(frameTable[0].facetCount));
    makeFrameResident(0);

    // 20. fit the view to frame 0's box
    fitView();

    // the settings the view was saved with, which the headers read so far no longer change
    if (viewSaved) applyViewSettings(saved);
}

// --export: the same movie and view as the window's, drawn offscreen frame by frame.
static int runExport()
{
    checkExportRequest();
    createOffscreenTarget(viewer.options.exportSide, viewer.options.exportAntialias);
    openMovieAndFitView();
    exportMovie();
    return 0;
}

int runViewer(int argc, char** argv)
{
    // 1. banner, before GLUT can say anything
    std::fprintf(stderr, "meshreel version %s\n", PROGRAM_VERSION);
    setUpHeapForGraphicsDriver();

    // an export also runs where there is no display: GLUT must find one to open
    if (asksForExport(argc, argv)) ensureExportDisplay();

    // 2. GLUT takes out the options it knows and lowers the count
    glutInit(&argc, argv);
    checkLeaksBeforeEarlierExitHandlers();

    // 3. options and the sorted frame list; ends the program on any failure
    collectFileNames(argc, argv);
    // other programs' files are read on threads of their own while the window opens
    startForeignFrames();
    // the readers' threads are there before the address space is measured, their stacks with them
    startWorkerPool(countUsableProcessors());
    checkRoomForGraphicsDriver();
    if (!viewer.options.exportPath.empty()) return runExport();

    // 4. to 7. the window, before any file is read
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(20, 20);
    glutInitWindowSize(viewer.window.windowWidth, viewer.window.windowHeight);
    glutCreateWindow("meshreel, frame 0001 - right click for menu.");

    // 8. the right-button menu
    createCommandMenu();

    // 9. every callback but the display, which waits until frame 0 is loaded and fitted; the
    // idle callback comes and goes with the running movie, which the display starts playing
    glutMouseFunc(handleMouseButton);
    glutMotionFunc(handleMouseMotion);
    glutKeyboardFunc(handleKey);
    glutReshapeFunc(handleReshape);
    setPlaybackCallback(startPlayback);
    setNextFrameChooser(nextFrameToShow);

    // 10. show the window
    glutShowWindow();

    // the thread that reads the next frame while a movie plays: started before the memory
    // query, so that the address space its stack takes is not counted as free
    if (viewer.options.readAhead) startReadAheadWorker();

    // 11. to 20. the OpenGL state, the movie and the fitted view of frame 0
    openMovieAndFitView();

    // 21. from now on the first redraw finds a resident frame and a fitted view
    glutDisplayFunc(displayFrame);

    // 22. never returns while the program runs
    glutMainLoop();
    return 0;
}
