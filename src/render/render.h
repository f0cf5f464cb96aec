// Rendering: the view fit and matrix product, the reshape callback, the view file, the display
// callback with its pacing and the scene it draws, the control strip and the text labels.
#pragma once

#include "core/viewer_state.h"

#include <cstdint>

struct FrameRecord;

// The scene projection: eye axis 1 runs across the window and eye axis 2 up it, both over
// -SCENE_HALF_SIDE to SCENE_HALF_SIDE, so a fitted box (-1 to 1) leaves 0.4 free on each side;
// eye axis 0 is depth over -SCENE_HALF_DEPTH to SCENE_HALF_DEPTH, larger nearer.
constexpr double SCENE_HALF_SIDE = 1.4;
constexpr double SCENE_HALF_DEPTH = 4;

// Lines are lifted towards the viewer along eye axis 0 while drawn, so that the depth test
// (GL_LEQUAL) lets them pass where their own facets lie: facet outlines by
// viewer.display.edgeDepthOffset, the file's edges by twice as much so they win over both; the
// bounding box keeps half of the edges' lift.
constexpr double FILE_EDGE_DEPTH_OFFSET = 0.002;
constexpr double BOX_DEPTH_OFFSET = 0.001;

// One entry of the depth sort of blended drawing.
struct DepthEntry {
    int facet;
    double depth;
};

// Facets in one batch of client arrays, and the floats of a corner: lit on the processor, the
// lit RGBA and the position, as GL_C4F_V3F lays them out; left to OpenGL's lighting, the
// file's RGBA, the normal and the position, as GL_C4F_N3F_V3F. A batch buffer has room for
// every facet's corners in the second, larger form. Two batches, so that the worker pool
// lights one while OpenGL takes the other.
constexpr int FACET_BATCH_FACETS = 32768;
constexpr int LIT_CORNER_FLOATS = 7;
constexpr int LIT_CORNER_POSITION = 4;  // the floats before it are the RGBA
constexpr int OPENGL_CORNER_FLOATS = 10;
constexpr int OPENGL_CORNER_NORMAL = 4;
constexpr int OPENGL_CORNER_POSITION = 7;
constexpr int FACET_BATCHES = 2;

// What became of a batch facet: lit on the processor, left to OpenGL's own lighting, or not
// drawn at all, as it covers no pixel centre and OpenGL would make no fragment of it.
enum FacetMark : unsigned char { MARK_LIT = 0, MARK_LEFT_TO_OPENGL = 1, MARK_COVERS_NO_PIXEL = 2 };

// The buffers of a redraw, sized once for the largest frame so that drawing allocates nothing.
struct DrawingBuffers {
    DepthEntry* depthOrder = nullptr;    // maxFacets + DEPTH_ORDER_SPARE entries
    DepthEntry* depthScratch = nullptr;  // as many: the depth sort's merge space
    int batchFacets = 0;                 // the smaller of maxFacets and FACET_BATCH_FACETS
    // each batchFacets facets of three corners
    float* cornerBatch[FACET_BATCHES] = {};
    // one a batch facet: a FacetMark
    unsigned char* facetMarks[FACET_BATCHES] = {};
    // in a movie with point-field frames, each batch facet's corners' texture coordinates
    // twice over: a piece's lit ones, then those of its facets left to OpenGL; null otherwise
    float* cornerPlaces[FACET_BATCHES] = {};
};
extern DrawingBuffers drawingBuffers;

// ---- drawing_buffers.cpp ----
// Bytes allocateDrawingBuffers takes for a largest frame of maxFacets facets.
int64_t drawingBufferBytes(int64_t maxFacets);
void allocateDrawingBuffers(int maxFacets);
void freeDrawingBuffers();
// About what the driver allocates for its first redraw of a frame of `facets` facets (its bins
// and vertices), which the start-up warms on the heap while the frame is read.
int64_t driverRedrawBytes(int64_t facets);

// ---- opengl_state.cpp ----
// Depth test, clear colour, material and the two lights, handed to OpenGL once at start-up.
void setUpOpenGlState();

// The lighting setUpOpenGlState gives OpenGL, as facets lit on the processor need it: with
// the current colour as ambient and diffuse material and nothing else, one side of a corner
// with unit eye-space normal n shows colour · (ambient + sum over the lights of
// diffuse · max(0, n · direction)), each part clamped to 0..1, and the colour's own alpha.
constexpr int SCENE_LIGHTS = 2;
struct SceneLighting {
    double ambient[3];                     // the model's and the lights' together
    double diffuse[SCENE_LIGHTS][3];
    double direction[SCENE_LIGHTS][3];     // unit, towards the light, in eye space
};
// Fills `lighting` from the constants and OpenGL's light positions; false when a light is not
// directional.
bool readSceneLighting(SceneLighting& lighting);

// ---- view.cpp ----
void fitView();
// result = left * right; result may be left or right.
void multiplyMatrices(const double* left, const double* right, double* result);
void handleReshape(int width, int height);
// The drawing size behind a reshape: window sizes, aspect ratio, viewport and pixel scales.
void setDrawingSize(int width, int height);

// ---- view_file.cpp ----
// What a view file holds: the view matrix and the display settings of the window it was saved
// from, each of them on a line of its own; a file of the matrix alone gives no settings.
struct ViewFile {
    RowMatrix matrix;
    unsigned givenLines = 0;  // a bit for each setting the file gives, in the order below
    int backgroundColor = 9;
    TriSwitch smoothShading = SWITCH_OFF;
    bool translucent = false;
    bool useOpacity = true;
    bool showFacets = true;
    TriSwitch showEdges = SWITCH_OFF;
    float edgeWidth = 1.0f;
    TriSwitch showBoundingBox = SWITCH_OFF;
    bool clipEnabled = false;
    double clipPlane[4] = {-1, 0, 0, 0};
};
// Writes the view matrix and the display settings as they are now to `path`; false when that fails.
bool saveViewFile(const char* path);
// Reads a file saveViewFile wrote, or an older one of the matrix alone (lines starting with #
// are comments); ends the program when it cannot be read, holds anything but 16 finite
// numbers, or a line it cannot take.
void loadViewFile(const char* path, ViewFile& view);
// Gives the viewer the settings the file holds; after the view fit, which would renew the
// clipping plane, and after frame 0's load, whose header could turn the faces off.
void applyViewSettings(const ViewFile& view);

// ---- draw_frame.cpp ----
// The display callback. While the movie runs, a frame drawn before it is due waits in the back
// buffer until it is, by a timer, and is then shown with its title.
void displayFrame();
// True while a drawn frame of the running movie waits to be shown; the next step of the movie
// waits for it.
bool frameWaitsToBeShown();
// The call made after each frame of a running movie is shown, so that playback, which lives
// above this folder, goes on: also when the redraw's load of frame 0 started the movie.
void setPlaybackCallback(void (*callback)());
// The current frame, already resident, as the window shows it, from the clear to the labels,
// with or without the control strip: the display callback and the export both draw with it.
void drawFrameScene(bool withStrip);
// The frame cleared and drawn as drawFrameScene draws it, but without the strip and the labels
// and with every line `lineScale` times as wide: a picture drawn that many times larger, to be
// averaged down, whose strip and labels then go over it at their own size.
void drawSurfaceOnly(float lineScale);
// The current frame clamped to the movie and made resident, as the display callback does
// first; a probe's finding on another frame is dropped.
void makeCurrentFrameResident();
// The projection the scene is drawn under, loaded as the projection matrix.
void loadSceneProjection();
// The frame cleared and its facets drawn opaque under the depth test, whatever the settings,
// for the depths of the surface under the pointer.
void drawSurfaceDepths();
// Blending and the depth test for the frame's facets, and for a blended redraw their depth
// order; true when the redraw is blended.
bool prepareFacetDrawing(const FrameRecord& frame);

// ---- facet_lighting.cpp ----
// What lighting facets on the processor needs of the redraw's OpenGL state: the model's way to
// window pixels, which tells a facet's side as OpenGL rasterises it, its way for normals into
// eye space, and the lights.
struct FacetLighting {
    double toWindow[2][3];      // window x and y pixels per model unit, x turned round for a clockwise front
    double frontSign;           // 1 for a counter-clockwise front, -1 for a clockwise one
    double windowOrigin[2];     // the window position of the model's origin
    double normalMatrix[3][3];  // the inverse transpose of the model-view's upper 3 x 3
    SceneLighting scene;
};
// Reads the matrices, the viewport and the lights; false when the projection is not affine or
// the lighting cannot be worked out, and OpenGL must light every facet itself.
bool readFacetLighting(FacetLighting& lighting);
// True when no pixel centre, at half-integer window coordinates, lies within rounding of the
// facet with corners p[k]: OpenGL then makes no fragment of it, on either side, and it need
// not be drawn. False where that takes too long to tell or a corner is not a finite number.
bool coversNoPixelCentre(const FacetLighting& lighting, const float* const p[3]);
// The three corners p[k] of a facet as LIT_CORNER_FLOATS each into `corners`: the colour of
// the side the window shows, lit with the corners' vertexNormals[k] in smooth shading, or,
// with vertexNormals null, with the facet's own normal; and the position. False, with
// `corners` undefined, where the side is not certain (a facet thinner than rounding in the
// window, or without area), or a normal or the colour is not finite: such a facet is left to
// OpenGL's own lighting.
bool lightFacetCorners(const FacetLighting& lighting, const float* const p[3], const float* const* vertexNormals,
                       const float* colour, float alpha, float* corners);

// ---- field_texture.cpp ----
// A frame with vertexPlaces is drawn through a 1-D texture of its colour map: each corner's
// place is its texture coordinate, so the value runs across the facet, and the facet is lit
// as a grey of PLACED_FACET_GREY that the texture stage scales back up, so that it shows the
// map's colour times the shade, clamped, as a facet of that colour would. A facet with an
// undefined corner takes the texture's grey, flat, as the readers colour it.
constexpr float PLACED_FACET_GREY = 0.5f;
// The texture: texels 0 to FIELD_MAP_TEXELS - 1 hold the map at even steps, its low end at the
// centre of the first and its high end at the centre of the last; the next ones repeat the
// high end, so that rounding past it blends nothing else in; from FIELD_GREY_FIRST_TEXEL on
// the grey of undefined values, whose middle FIELD_GREY_COORDINATE a grey facet's corners take.
constexpr int FIELD_TEXELS = 512;
constexpr int FIELD_MAP_TEXELS = 256;
constexpr int FIELD_GREY_FIRST_TEXEL = 320;
constexpr float FIELD_GREY_COORDINATE = float((FIELD_GREY_FIRST_TEXEL + FIELD_TEXELS) / 2) / FIELD_TEXELS;
// The texels of map `map`, RGB bytes, as the window's texture and the page's hold them.
void makeFieldTexels(int map, unsigned char texels[FIELD_TEXELS][3]);
// The texture up and on; off again after.
void beginPlacedFacets(const FrameRecord& frame);
void endPlacedFacets();
// The facet's three corners' texture coordinates.
void findFacetCoordinates(const FrameRecord& frame, int facet, float coordinates[3]);
// The colour a facet is lit with: the file's or, for a frame with places, the grey with the
// file's alpha, written into `placedColour`.
const float* findLightingColour(const FrameRecord& frame, int facet, float placedColour[4]);

// ---- facet_drawing.cpp ----
// Unit normal of the triangle p0 p1 p2 by its corners' order; (1, 0, 0) when it has no area
// or a corner is not finite.
void computeFacetNormal(const float* p0, const float* p1, const float* p2, float* normal);
// The facets and outlines of a redraw, in file order or, blended, in drawingBuffers.depthOrder's:
// where nothing between two facets changes OpenGL's state, lit on the processor and drawn
// unlit in batches of client arrays, a picture within one step of 255 a channel of OpenGL's
// own lighting; with outlines, one by one.
void drawFacets(const FrameRecord& frame, bool blended);
// The same picture one facet at a time, straight from the frame's arrays, lit by OpenGL.
void drawFacetsOneByOne(const FrameRecord& frame, bool blended);

// ---- depth_sort.cpp ----
// qsort order of two DepthEntry keys: -1, 1, or 0 when equal or either is not a number.
int compareDepth(const void* a, const void* b);
// Sorts count entries by compareDepth in exactly the order the C library's qsort gives them
// (glibc's merge sort), ties and not-a-number keys included, with scratch holding at least
// count entries; allocates nothing.
void sortDepthEntries(DepthEntry* entries, DepthEntry* scratch, int64_t count);
// Fills drawingBuffers.depthOrder with the frame's facets, farthest from the viewer first.
void sortFacetsBackToFront(const FrameRecord& frame);

// ---- window_overlay.cpp ----
// Saves both matrices and sets up window fractions; the matrix mode is then GL_MODELVIEW.
void beginWindowOverlay();
// Restores both matrices; the matrix mode is then GL_PROJECTION.
void endWindowOverlay();

// ---- control_panel.cpp ----
void drawControlPanel();

// ---- color_legend.cpp ----
constexpr int LEGEND_BAR_STEPS = 64;  // bands of the bar, each shaded between its ends' colours
// The LEGEND item's colour bar, title and values, unless --no-legend.
void drawColorLegend();
// Whether drawColorLegend draws anything.
bool isColorLegendShown();

// ---- outlined_text.cpp ----
// Calls drawTexts(texts), which draws texts in the current colour, nine times: in white with
// the viewport one pixel off in each of the eight directions, then in black where they are,
// so the texts are black with a one-pixel white outline that covers none of their glyphs.
// The current colour is kept.
void drawOutlinedTexts(void (*drawTexts)(const void* texts), const void* texts);

// ---- text_labels.cpp ----
// The current frame's labels, black with a white outline, over the scene and the legend.
void drawTextLabels();

// ---- surface_pick.cpp ----
// The point of the current frame's surface under window pixel (x, y), y from the top, in model
// coordinates: the frame is made resident and drawn for its depths, which the next redraw
// draws over; false where the pixel shows no facet.
bool pickSurfacePoint(int x, int y, double* point);
// Where a model point lies in the window, in pixels from the left and from the bottom.
void projectToWindow(const double* point, double* pixel);

// ---- probe_label.cpp ----
// The probe's finding (viewer.probe) beside its vertex, black on a white backing that any
// surface leaves readable, with a mark on the vertex.
void drawProbeLabel();
