// The one-character commands, typed or chosen from the right-button menu.
#include "ui/ui.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "cache/frame_cache.h"
#include "render/render.h"
#include "surface/frame_record.h"

#include <GL/glut.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static void setDragModes(DragMode mode)
{
    viewer.drag.dragMode = mode;
    viewer.drag.defaultDragMode = mode;
}

static void toggleSwitch(TriSwitch& value)
{
    value = value != SWITCH_ON ? SWITCH_ON : SWITCH_OFF;
}

static void toggleFlag(bool& value)
{
    value = !value;
}

static void startMovie(PlayMode playMode)
{
    viewer.movie.movieState = MOVIE_RUNNING;
    viewer.movie.playMode = playMode;
    startPlayback();
}

static void forwardMovie()
{
    startMovie(PLAY_FORWARD);
    viewer.movie.cycleDirection = CYCLE_FORWARD;
    viewer.movie.currentFrame = 0;
}

static void loopMovie()
{
    startMovie(PLAY_LOOP);
    viewer.movie.cycleDirection = CYCLE_FORWARD;
}

static void haltMovie()
{
    viewer.movie.movieState = MOVIE_HALTED;
    viewer.movie.playMode = PLAY_FORWARD;
}

static void fasterMovie()
{
    if (viewer.movie.frameDelayMs > 1) viewer.movie.frameDelayMs /= 2;
}

static void slowerMovie()
{
    // the last doubling that still fits an int; beyond it the delay would wrap negative
    if (viewer.movie.frameDelayMs <= INT_MAX / 2) viewer.movie.frameDelayMs *= 2;
}

static void cycleBackground()
{
    const int now = viewer.display.backgroundColor;
    viewer.display.backgroundColor = now == 9 ? 15 : now == 15 ? 7 : 9;
    const float* color = palette[viewer.display.backgroundColor];
    glClearColor(color[0], color[1], color[2], color[3]);
}

// edgeWidth is a float held against double bounds, so it stops at 10.0 and at 0.5
static void thickerEdges()
{
    if (viewer.display.edgeWidth < 9.9) viewer.display.edgeWidth += 0.5f;
}

static void thinnerEdges()
{
    if (viewer.display.edgeWidth > 0.6) viewer.display.edgeWidth -= 0.5f;
}

static void resetGraphics()
{
    viewer.view.clipEnabled = false;
    // the fit then ignores a header's VIEW matrix and renews the clipping plane
    forgetHeaderView();
    fitView();
    setDragModes(DRAG_ROTATE);
}

static void closeProgram()
{
    std::fflush(stdout);
    std::exit(EXIT_CODE_QUIT);
}

// The view and the display settings as they are now, for --view; the path goes to the standard output so the user can
// hand it on. A failure is told and the viewer goes on.
static void saveViewForExport()
{
    const std::string directory = currentDirectory();
    const std::string path = directory.empty() ? SAVED_VIEW_FILE : directory + "/" + SAVED_VIEW_FILE;
    if (saveViewFile(path.c_str())) {
        std::printf("meshreel: view saved to %s\n", path.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "meshreel: cannot save the view to %s: %s\n", path.c_str(),
                     std::strerror(errno));
    }
}

// Menu order; rows without a label are keyboard-only. A key runs its first row.
const CommandEntry commandTable[COMMAND_COUNT] = {
    {'F', "Forward movie (F)", forwardMovie},
    {'O', "Loop movie (O)", loopMovie},
    {'C', "Cycle back and forth (C)", [] { startMovie(PLAY_CYCLE); }},
    {'S', "Halt movie (S)", haltMovie},
    {'m', "Faster movie (m)", fasterMovie},
    {'n', "Slower movie (n)", slowerMovie},
    {'S', "Halt movie (S)", haltMovie},
    {'r', "Rotate mode (r)", [] { setDragModes(DRAG_ROTATE); }},
    {'t', "Translate mode (t)", [] { setDragModes(DRAG_TRANSLATE); }},
    {'c', "Spin mode (c)", [] { setDragModes(DRAG_SPIN); }},
    {'z', "Scale mode (z)", [] { setDragModes(DRAG_SCALE); }},
    {'l', "Clip plane shift  (l)", [] { viewer.view.clipEnabled = true; setDragModes(DRAG_CLIP_SHIFT); }},
    {'k', "Clip plane rotate (k)", [] { viewer.view.clipEnabled = true; setDragModes(DRAG_CLIP_ROTATE); }},
    {'L', "Disable clip mode (L)", [] { viewer.view.clipEnabled = false; setDragModes(DRAG_ROTATE); }},
    {'+', "Next frame (+)", [] { stepFrame(1); }},
    {'-', "Previous frame (-)", [] { stepFrame(-1); }},
    {'b', "Bounding box toggle(b)", [] { toggleSwitch(viewer.display.showBoundingBox); }},
    {'g', "Smooth shading toggle (g)", [] { toggleSwitch(viewer.display.smoothShading); }},
    {'T', "Translucency toggle (T)", [] { toggleFlag(viewer.display.translucent); }},
    {'o', "Opacity toggle (o)", [] { toggleFlag(viewer.display.useOpacity); }},
    {'G', "Cycle background color (G)", cycleBackground},
    {'W', "Edges thicker (W)", thickerEdges},
    {'w', "Edges thinner (w)", thinnerEdges},
    {'e', "Toggle edges (e)", [] { toggleSwitch(viewer.display.showEdges); }},
    {'f', "Toggle faces (f)", [] { toggleFlag(viewer.display.showFacets); }},
    {'R', "Reset graphics (R)", resetGraphics},
    {'q', "Close program (q,x)", closeProgram},
    {'x', nullptr, closeProgram},
    {MENU_ONLY_SAVE_VIEW, "Save view for export", saveViewForExport},
};

// The frames are made again in their new colours; a probe's finding goes with the old ones.
static void recolor(bool (*change)())
{
    if (recolorFrames(change)) viewer.probe.shown = false;
}

// The colouring of other programs' files, and the probe of their fields.
const CommandEntry fieldCommandTable[FIELD_COMMAND_COUNT] = {
    {'v', "Next colour field (v)", [] { recolor(chooseNextField); }},
    {'M', "Next colour map (M)", [] { recolor(chooseNextColorMap); }},
    {'y', "Log colour scale toggle (y)", [] { recolor(toggleLogScale); }},
    {'p', "Probe mode (p)", toggleProbeMode},
};

// The first row of the table whose key matches, run; false when none does.
template <int COUNT>
static bool runCommandOf(const CommandEntry (&table)[COUNT], int key)
{
    for (const CommandEntry& command : table) {
        if (command.key == key) {
            command.run();
            return true;
        }
    }
    return false;
}

void handleKey(unsigned char key, int, int)
{
    if (!runCommandOf(commandTable, key)) runCommandOf(fieldCommandTable, key);
    // also for keys without a command
    glutPostRedisplay();
}

void handleMenuChoice(int value)
{
    if (value == MENU_ONLY_SAVE_VIEW) {
        saveViewForExport();
        return;
    }
    handleKey(static_cast<unsigned char>(value & 0xff), 0, 0);
}

void createCommandMenu()
{
    viewer.drag.menuId = glutCreateMenu(handleMenuChoice);
    glutSetMenu(viewer.drag.menuId);
    for (const CommandEntry& command : commandTable)
        if (command.menuLabel) glutAddMenuEntry(command.menuLabel, command.key);
    // a movie of OFF files alone has nothing to colour by
    const std::vector<std::string>& names = viewer.options.fileNames;
    if (std::any_of(names.begin(), names.end(), [](const std::string& name) { return isForeignFrameName(name.c_str()); }))
        for (const CommandEntry& command : fieldCommandTable) glutAddMenuEntry(command.menuLabel, command.key);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}
