// The one process-wide record of the viewer's settings, modes and window facts, the code
// families its mode fields take, and the strip's geometry; with it the palette, whose indices
// it holds.
#pragma once

#include "core/palette.h"
#include "core/version.h"

#include <cstdint>
#include <string>
#include <vector>

// Only MOVIE_RUNNING lets playback act.
enum MovieState : int { MOVIE_RUNNING = 1, MOVIE_HALTED = 3 };

enum PlayMode : int { PLAY_FORWARD = 100, PLAY_LOOP = 101, PLAY_CYCLE = 102 };

enum CycleDirection : int { CYCLE_FORWARD = 201, CYCLE_BACKWARD = 202 };

enum DragMode : int {
    DRAG_ROTATE = 1,
    DRAG_TRANSLATE = 2,
    DRAG_SCALE = 3,
    DRAG_SPIN = 4,
    DRAG_CLIP_SHIFT = 5,
    DRAG_CLIP_ROTATE = 6,
    DRAG_SLIDER = 7,        // 7 to 10 are held by dragMode only while the
    DRAG_PLAY_BUTTON = 8,   // left button is down after a press in the strip
    DRAG_STEP_BACK = 9,
    DRAG_STEP_FORWARD = 10,
};

// A display switch that a file's header may set while it is still unset; unset reads as off,
// and a toggle turns unset and off alike on.
enum TriSwitch : int { SWITCH_UNSET = -1, SWITCH_OFF = 0, SWITCH_ON = 1 };

// How the fitted view is turned so that a flat frame 0 faces the eye: not yet decided, not
// turned, or looking along the model's y or z axis, which the start view shows edge-on.
enum ViewTurn : int { TURN_UNDECIDED = -1, TURN_NONE = 0, TURN_FACE_Y = 1, TURN_FACE_Z = 2 };

// The control strip along the bottom of the window, in window fractions: render draws it and
// ui tests presses against the same figures.
constexpr double STRIP_HEIGHT = 0.05;  // also the width of the play/halt button and of the thumb
constexpr double SLIDER_LEFT = 0.1;
constexpr double SLIDER_RIGHT = 0.95;
// A press anywhere on the track picks a frame; the thumb, as wide as the strip is high,
// travels over the rest, which in doubles is 0.7999999999999999, one unit in the last place
// below 0.8, so the thumb reaches 0.95 at the last frame only up to rounding.
constexpr double SLIDER_TRACK_WIDTH = SLIDER_RIGHT - SLIDER_LEFT;
constexpr double THUMB_TRAVEL = SLIDER_RIGHT - SLIDER_LEFT - STRIP_HEIGHT;

// Where the thumb lies, in window fractions, while the strip shows `frame` of `frameCount`
// (clamped as the display clamps it): render draws it there, and ui tests presses against it.
struct ThumbSpan {
    double left, right;
};
ThumbSpan thumbSpan(int frame, int frameCount);

// The two matrix layouts: our own matrices are row by row and act on column vectors, with the
// translation in elements 3, 7 and 11; a GlMatrix is stored column by column, the order
// glLoadMatrixd takes.
using RowMatrix = double[16];
using GlMatrix = double[16];

// --size of an export, in pixels; --frames numbers.
constexpr int MIN_EXPORT_SIDE = 16;
constexpr int MAX_EXPORT_SIDE = 16384;
constexpr int MAX_FRAME_NUMBER = 2147483647;
constexpr int MAX_EXPORT_ANTIALIAS = 4;

// The record is grouped by the folder that writes each part; the others only read it. A folder
// above a part's owner changes the part through a function of the owner. A folder that may not
// include the owner (nothing calls up, and export does not include ui) sets the few fields it
// must itself: a file's header line, the view file, the fit, the display's clamp and an export's
// frame; the part or the field says which.

// The command line and the frame list it names: written by app while it reads them.
struct ViewerOptions {
    std::vector<std::string> fileNames;  // frame i is fileNames[i], sorted byte-wise; in natural
                                         // order, collections expanded, when other formats are named
    std::vector<std::string> timeLabels;  // "t = TIME" of frames from a .pvd or .series; empty without
    int frameCount = 0;                  // entries of fileNames
    bool binaryInput = false;            // -b: every file is binary OFF
    bool memoryReport = false;           // -m: print the memory report at start-up
    TriSwitch showStrip = SWITCH_UNSET;  // --strip on, --no-strip off; unset: window yes, export no
    std::string viewFile;                // --view: a view matrix saved from the window
    bool readAhead = true;               // --no-read-ahead: every frame is read when it is shown
    bool showLegend = true;              // --no-legend
    std::string colorBy;                 // --color-by NAME: other formats' frames coloured by a field
    std::string colorRange;              // --range LOW:HIGH as given; empty for the movie's range
    std::string colorMap = "viridis";    // --colormap
    bool logScale = false;               // --log
    std::string exportPath;              // --export OUT; empty for the interactive window
    int exportSide = 400;                // --size, pixels: the window's start size
    bool exportSideGiven = false;        // a page's canvas grows to --size at most, else fills it
    int exportFirstFrame = 1;            // --frames A:B, counted from 1 as the title counts
    int exportLastFrame = 0;             // 0: the movie's last frame, which export then puts here
    double exportFps = 20;               // --fps: one frame per start frameDelayMs
    int exportAntialias = 1;             // --antialias N: drawn N x N times larger and averaged
    bool exportQuantize = false;         // --quantize: a page keeps positions in 16 bits
};

// Which frame shows and how the movie plays: written by ui's commands, strip and playback.
struct ViewerMovie {
    int currentFrame = 0;  // may be out of range until the display callback (render) clamps it;
                           // an export (export) steps it itself
    MovieState movieState = MOVIE_HALTED;      // and playMode: frame 0's PLAY, LOOP or CYCLE
    PlayMode playMode = PLAY_FORWARD;          // (surface) starts the movie
    CycleDirection cycleDirection = CYCLE_FORWARD;
    int frameDelayMs = 50;  // least time between two frames a running movie shows
};

// How the surface is drawn: written by ui's commands; a file's header line (surface) sets an
// unset switch and FACETS_OFF, the view file (render) its settings.
struct ViewerDisplay {
    bool showFacets = true;
    TriSwitch showEdges = SWITCH_UNSET;       // facet outlines; the file's own edges always show
    TriSwitch smoothShading = SWITCH_UNSET;
    TriSwitch showBoundingBox = SWITCH_UNSET;
    bool useOpacity = true;
    bool translucent = false;
    float edgeWidth = 1.0f;              // OpenGL line width, 0.5 to 10.0
    double edgeDepthOffset = 0.001;      // eye units the facet outlines are lifted towards the viewer
    int backgroundColor = 9;             // palette index of the clear colour
};

// The window's size and pacing: written by render's reshape and display callbacks.
struct ViewerWindowState {
    int windowWidth = 400;  // pixels
    int windowHeight = 400;
    double aspectRatio = 1.0;  // windowHeight / windowWidth
    double pixelScaleX = 0;    // eye-space distance one pixel of pointer travel spans
    double pixelScaleY = 0;
    int64_t lastFrameTicks = 0;  // clock reading, ms, when the running movie's last frame was
                                 // shown; long ago once a halted viewer has drawn
};

// The view and the clipping plane: written by ui's drags and commands; the fit and the view
// file (render) set their start, and frame 0's CLIP (surface) switches clipping on.
struct ViewerView {
    RowMatrix viewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RowMatrix defaultViewMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ViewTurn viewTurn = TURN_UNDECIDED;  // chosen by the first fit, from frame 0's box; kept for "R"
    // handed to glLoadMatrixd as it stands (column by column): takes (x, y, z) to (y, -z, -x)
    GlMatrix projectionBase = {0, 0, -1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    bool clipEnabled = false;
    double clipPlane[4] = {-1, 0, 0, 0};  // a, b, c, d in model coordinates
};

// What the files say about the scene: frame 0's header items and the box over every vertex;
// written by surface's header parser and readers.
struct ViewerScene {
    RowMatrix headerView = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool headerViewGiven = false;
    double headerClip[4] = {-1, 0, 0, 0};  // a CLIP item's plane, stored as (-a, -b, -c, d)
    bool headerClipGiven = false;
    // the colour legend of a LEGEND item on frame 0's line
    bool legendGiven = false;
    double legendLow = 0;
    double legendHigh = 1;
    std::string legendTitle;
    int legendColorMap = 0;  // a ColorMapId
    bool legendLogScale = false;
    bool legendUndefined = false;  // "nan" after the map: some values have no colour, and are grey
    double bboxMin[3] = {1e30, 1e30, 1e30};  // one box over every vertex of every full load
    double bboxMax[3] = {-1e30, -1e30, -1e30};
};

// The drag modes, the strip's figures and the mouse: written by ui.
struct ViewerDrag {
    DragMode dragMode = DRAG_ROTATE;
    DragMode defaultDragMode = DRAG_ROTATE;
    double panelHeight = STRIP_HEIGHT;  // window fractions
    double sliderLeft = SLIDER_LEFT;
    double sliderRight = SLIDER_RIGHT;
    int buttonState = 1;        // GLUT state of the left button: 0 down, 1 up
    bool panelArmed = false;  // a press in the strip waits for its release
    int pressX = 0, pressY = 0;  // pixels, y from the top
    int lastX = 0, lastY = 0;
    bool pressStill = false;  // the left button went down in the scene and has not moved since
    int menuId = 0;
};

// Probe mode and what its last click on the surface found: written by ui (the probe's key and
// clicks); the display callback (render) drops the finding when it shows another frame.
struct ViewerProbe {
    bool active = false;        // a click on the surface probes it
    bool shown = false;         // a finding is on the screen, beside its vertex
    int frame = 0;              // the frame it was found on
    double vertex[3] = {0, 0, 0};  // the vertex it names, in model coordinates
    std::string text;           // "(x, y, z)  FIELD VALUE  t = TIME"
};

// The movie's sizes, from the prescan of every frame: written by cache as it sizes the slots.
struct ViewerSizes {
    int64_t slotSize = 0;        // bytes: the largest need of any frame, and so of every slot
    int maxFacets = 0;
    int64_t maxFileLength = 0;
    bool placedFrames = false;  // some frame has, or may be given, places of a point field
    // bytes of file or slot in each piece a full load hands the worker pool; a frame smaller
    // than one piece is read on the loading thread alone
    int64_t loadPieceBytes = 256 << 10;
};

struct ViewerState {
    ViewerOptions options;
    ViewerMovie movie;
    ViewerDisplay display;
    ViewerWindowState window;
    ViewerView view;
    ViewerScene scene;
    ViewerDrag drag;
    ViewerProbe probe;
    ViewerSizes sizes;
};

extern ViewerState viewer;

// ---- viewer_state.cpp ----
// Puts every field back to its start value; for the tests, which run many cases in one process.
void resetViewerState();

// ---- allocate.cpp ----
// The one zero-filling allocator: stops the program with a message when memory runs out.
void* allocateZeroed(uint64_t bytes, const char* what);
// Sizes a buffer to `bytes`, new bytes zero, or stops the program as allocateZeroed does.
void resizeBuffer(std::vector<unsigned char>& buffer, uint64_t bytes, const char* what);
