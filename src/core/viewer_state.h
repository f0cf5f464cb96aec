// The one process-wide record of the viewer's settings, modes and window facts, the code
// families its mode fields take, and the sixteen-colour palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* PROGRAM_VERSION = "1.2.1";

// movieState: only MOVIE_RUNNING lets playback act; any other value reads as halted
constexpr int MOVIE_RUNNING = 1;
constexpr int MOVIE_HALTED = 3;

constexpr int PLAY_FORWARD = 100;
constexpr int PLAY_LOOP = 101;
constexpr int PLAY_CYCLE = 102;

// cycleDirection: only CYCLE_FORWARD is forward; any other value reads as backward
constexpr int CYCLE_FORWARD = 201;
constexpr int CYCLE_BACKWARD = 202;

constexpr int DRAG_ROTATE = 1;
constexpr int DRAG_TRANSLATE = 2;
constexpr int DRAG_SCALE = 3;
constexpr int DRAG_SPIN = 4;
constexpr int DRAG_CLIP_SHIFT = 5;
constexpr int DRAG_CLIP_ROTATE = 6;
constexpr int DRAG_SLIDER = 7;         // 7 to 10 are held by dragMode only while the
constexpr int DRAG_PLAY_BUTTON = 8;    // left button is down after a press in the strip
constexpr int DRAG_STEP_BACK = 9;
constexpr int DRAG_STEP_FORWARD = 10;

// Tri-state switches start here: "not set", which every reader takes as off.
constexpr int SWITCH_UNSET = -1;

constexpr int PALETTE_SIZE = 16;
extern const float palette[PALETTE_SIZE][4];  // red, green, blue, alpha

struct ViewerState {
    // movie
    int frameCount = 0;
    int currentFrame = 0;  // may be out of range until the display callback clamps it
    int movieState = MOVIE_HALTED;
    int playMode = PLAY_FORWARD;
    int cycleDirection = CYCLE_FORWARD;
    int frameDelayMs = 50;       // least time between two redraws of a running movie
    int64_t lastFrameTicks = 0;  // clock reading, ms, when the running movie's last frame was
                                 // drawn; long ago once a halted viewer has drawn

    // command line and frame list
    std::vector<std::string> fileNames;  // frame i is fileNames[i], sorted byte-wise
    int binaryInput = 0;                 // -b: every file is binary OFF
    int memoryReport = 0;                // -m: print the memory report at start-up

    // display switches
    int showFacets = 1;
    int showEdges = SWITCH_UNSET;        // facet outlines; the file's own edges always show
    int smoothShading = SWITCH_UNSET;
    int showBoundingBox = SWITCH_UNSET;
    int useOpacity = 1;
    int translucent = 0;
    float edgeWidth = 1.0f;              // OpenGL line width, 0.5 to 10.0
    double edgeDepthOffset = 0.001;      // eye units towards the viewer for facet outlines
    int backgroundColor = 9;             // palette index of the clear colour

    // window
    int windowWidth = 400;  // pixels
    int windowHeight = 400;
    double aspectRatio = 1.0;  // windowHeight / windowWidth
    double pixelScaleX = 0;    // eye-space distance one pixel of pointer travel spans
    double pixelScaleY = 0;

    // view and clipping; matrices are row by row and act on column vectors
    double viewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double defaultViewMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double headerView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int headerViewGiven = 0;
    // handed to glLoadMatrixd as it stands (column by column): takes (x, y, z) to (y, -z, -x)
    double projectionBase[16] = {0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    int clipEnabled = 0;
    double clipPlane[4] = {-1, 0, 0, 0};   // a, b, c, d in model coordinates
    double headerClip[4] = {-1, 0, 0, 0};  // a CLIP item's plane, stored as (-a, -b, -c, d)
    int headerClipGiven = 0;
    double bboxMin[3] = {1e30, 1e30, 1e30};  // one box over every vertex of every full load
    double bboxMax[3] = {-1e30, -1e30, -1e30};

    // drag modes, control strip and mouse
    int dragMode = DRAG_ROTATE;
    int defaultDragMode = DRAG_ROTATE;
    double panelHeight = 0.05;  // window fractions
    double sliderLeft = 0.1;
    double sliderRight = 0.95;
    double thumbLeft = 0.1;     // as last drawn
    double thumbRight = 0.95;
    int buttonState = 1;        // GLUT state of the left button: 0 down, 1 up
    int panelArmed = 0;
    int pressX = 0, pressY = 0;  // pixels, y from the top
    int lastX = 0, lastY = 0;
    int menuId = 0;

    // movie sizes, from the prescan of every frame
    int64_t slotSize = 0;        // bytes: the largest need of any frame, and so of every slot
    int maxFacets = 0;
    int64_t maxFileLength = 0;
};

extern ViewerState viewer;

// ---- viewer_state.cpp ----
// Puts every field back to its start value; for the tests, which run many cases in one process.
void resetViewerState();

// ---- allocate.cpp ----
// The one zero-filling allocator: stops the program with a message when memory runs out.
void* allocateZeroed(uint64_t bytes, const char* what);
