// The batched facet drawing, lit on the processor, against the one-by-one drawing that OpenGL
// lights: the same frame rendered both ways into the GLUT window's back buffer must match
// within one step of 255 in every channel of every pixel, in every drawing mode and view (a
// frame coloured by a point field, drawn through its map's texture, too), and leave OpenGL's
// arrays, lighting and current colour and normal as the other does.
#include "movie_fixture.h"

#include "render/render.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

const int SIDE = 400;  // the test window's
const int TRIANGLES = 2 * FACET_BATCH_FACETS + 808;  // three batches: a batch buffer serves twice
// What rounding may change in a channel between lighting on the processor and OpenGL's own.
const int CHANNEL_TOLERANCE = 1;

// Numbers from -1 to 1 from a fixed-seed generator.
struct Random {
    uint64_t state = 0x2545f4914f6cdd1du;
    double next()
    {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return double(state % 2000001) / 1000000 - 1;
    }
};

std::string point(double x, double y, double z)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
}

std::string facet(int a, int b, int c, int colour, double opacity)
{
    return "3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
           std::to_string(colour) + " " + std::to_string(opacity) + "\n";
}

std::string offHeader(int vertices, int facets)
{
    return "OFF OPACITY\n" + std::to_string(vertices) + " " + std::to_string(facets) + " 0\n";
}

// Small triangles scattered through the box from -1 to 1, overlapping one another and facing
// every way, so both sides show, in every palette colour, with an opacity each.
std::string scatteredTriangles()
{
    Random random;
    std::string text = offHeader(3 * TRIANGLES, TRIANGLES);
    for (int t = 0; t < TRIANGLES; ++t) {
        const double centre[3] = {random.next(), random.next(), random.next()};
        for (int corner = 0; corner < 3; ++corner)
            text += point(centre[0] + 0.15 * random.next(), centre[1] + 0.15 * random.next(),
                          centre[2] + 0.15 * random.next());
    }
    for (int t = 0; t < TRIANGLES; ++t) text += facet(3 * t, 3 * t + 1, 3 * t + 2, t % PALETTE_SIZE, 0.6 + 0.4 * random.next());
    return text;
}

// A wavy height field whose facets share their corners, in bands of colour by height; its
// 3330 facets end in a batch shorter than the others. With TRUECOLOR its colours are
// 0xRRGGBBAA words, some of them translucent, in place of colour numbers and opacities.
std::string gridSurface(bool trueColor)
{
    const int across = 45, down = 37;
    std::string text = offHeader((across + 1) * (down + 1), 2 * across * down);
    if (trueColor) text.replace(0, text.find('\n'), "OFF TRUECOLOR");
    for (int j = 0; j <= down; ++j)
        for (int i = 0; i <= across; ++i) {
            const double x = -1 + 2.0 * i / across, y = -1 + 2.0 * j / down;
            text += point(0.4 * std::sin(3 * x + y) * std::cos(2 * y), x, y);
        }
    const char* const TRUE_COLOURS[4] = {"0xd03020ff", "0x20b0c080", "0xf0e040c0", "0x5050f0ff"};
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            const int v = j * (across + 1) + i;
            const int colour = 1 + (i / 7 + j / 5) % 4;
            const int corners[2][3] = {{v, v + 1, v + across + 2}, {v, v + across + 2, v + across + 1}};
            for (const auto& c : corners) {
                if (trueColor)
                    text += "3 " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
                            " " + TRUE_COLOURS[colour - 1] + "\n";
                else
                    text += facet(c[0], c[1], c[2], colour, 0.5 + 0.1 * colour);
            }
        }
    return text;
}

std::string paletteGrid()
{
    return gridSurface(false);
}

std::string trueColorGrid()
{
    return gridSurface(true);
}

// A fine height field in z, as simulations mostly write one: the start view sees it from the
// side, where many of its facets, each below a pixel, lie too near edge-on for their side to
// be certain, so that whole pieces go to OpenGL's lighting and lone facets in doubt are found
// to cover no pixel's centre; turned, it shows its top and its underside.
std::string edgeOnHeightField()
{
    const int across = 300, down = 110;
    std::string text = offHeader((across + 1) * (down + 1), 2 * across * down);
    for (int j = 0; j <= down; ++j)
        for (int i = 0; i <= across; ++i) {
            const double x = -1 + 2.0 * i / across, y = -1 + 2.0 * j / down;
            text += point(x, y, 0.3 * std::sin(5 * x) * std::cos(4 * y));
        }
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            const int v = j * (across + 1) + i;
            const int colour = (i / 9 + j / 4) % PALETTE_SIZE;
            text += facet(v, v + 1, v + across + 2, colour, 0.7);
            text += facet(v, v + across + 2, v + across + 1, colour, 0.9);
        }
    return text;
}

// The height field as a binary frame coloured by a point field: each vertex's place on the
// map, some beyond its ends, a few undefined, so that their facets are grey. Smaller, in two
// lighting pieces: drawn one by one with outlines, every textured facet costs the driver a
// draw of its own, which the thread sanitizer's build takes long over.
std::string placedHeightField()
{
    const int across = 150, down = 60, vertices = (across + 1) * (down + 1);
    std::vector<uint32_t> words = {intWord(vertices), intWord(2 * across * down), intWord(0)};
    std::vector<uint32_t> places;
    for (int j = 0; j <= down; ++j)
        for (int i = 0; i <= across; ++i) {
            const double x = -1 + 2.0 * i / across, y = -1 + 2.0 * j / down;
            for (double coordinate : {x, y, 0.3 * std::sin(5 * x) * std::cos(4 * y)})
                words.push_back(floatWord(float(coordinate)));
            // neighbours far apart on the map, so that a facet given another's places shows it
            places.push_back(floatWord((i * 7 + j) % 97 == 0 ? NAN : float((i + 2 * j) % 5) * 0.3f - 0.1f));
        }
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i) {
            const int v = j * (across + 1) + i;
            words.insert(words.end(), {intWord(3), intWord(v), intWord(v + 1), intWord(v + across + 2),
                                       0x408060FFu, floatWord(0.7f)});
            words.insert(words.end(), {intWord(3), intWord(v), intWord(v + across + 2), intWord(v + across + 1),
                                       0x806040FFu, floatWord(0.9f)});
        }
    words.insert(words.end(), places.begin(), places.end());
    return binaryOff("OFF BINARY TRUECOLOR OPACITY VERTEX_PLACES viridis\n", words);
}

// Triangles across the whole box, below a pixel, without area (a corner twice, or three
// corners on a line) and of middling size, in turn: 1001 of them.
std::string oddTriangles()
{
    const int count = 1001;
    Random random;
    std::string text = offHeader(3 * count, count);
    for (int t = 0; t < count; ++t) {
        const double c[3] = {random.next(), random.next(), random.next()};
        const double d[3] = {random.next(), random.next(), random.next()};
        const double e[3] = {random.next(), random.next(), random.next()};
        switch (t % 5) {
        case 0:  // big
            text += point(c[0], c[1], c[2]) + point(d[0], d[1], d[2]) + point(e[0], e[1], e[2]);
            break;
        case 1:  // tiny
            text += point(c[0], c[1], c[2]) + point(c[0] + 1e-4 * d[0], c[1] + 1e-4 * d[1], c[2]) +
                    point(c[0], c[1] + 1e-4 * e[1], c[2] + 1e-4 * e[2]);
            break;
        case 2:  // a corner twice
            text += point(c[0], c[1], c[2]) + point(c[0], c[1], c[2]) + point(d[0], d[1], d[2]);
            break;
        case 3:  // on one line
            text += point(c[0], c[1], c[2]) + point(0.5 * (c[0] + d[0]), 0.5 * (c[1] + d[1]), 0.5 * (c[2] + d[2])) +
                    point(d[0], d[1], d[2]);
            break;
        default:
            text += point(c[0], c[1], c[2]) + point(c[0] + 0.2 * d[0], c[1] + 0.2 * d[1], c[2]) +
                    point(c[0], c[1] + 0.2 * e[1], c[2] + 0.2 * e[2]);
        }
    }
    for (int t = 0; t < count; ++t) text += facet(3 * t, 3 * t + 1, 3 * t + 2, t % PALETTE_SIZE, 0.5 + 0.4 * random.next());
    return text;
}

// A turn; and the same turn mirrored and stretched unevenly along the model's axes, so that
// fronts lie clockwise in the model and normals need the inverse of the view.
const double TURN[16] = {0.8, 0.36, -0.48, 0, -0.6, 0.48, -0.64, 0, 0, 0.8, 0.6, 0, 0, 0, 0, 1};
const double MIRRORED_STRETCH[16] = {-1.2, 0.54, -0.336, 0, 0.9, 0.72, -0.448, 0, 0, -1.2, 0.42, 0, 0, 0, 0, 1};
// The start view itself, which looks along the model's x axis.
const double NO_TURN[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FacetDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        ensureGlutWindow();
        static const std::string frameText = scatteredTriangles();
        loadFrame(frameText);
        // the first picture after the window appears is not yet drawn with its final buffers
        static const bool settled = !render(drawFacetsOneByOne).empty();
        (void)settled;
    }

    // `turn` goes before the fitted view, so that depth order and both lights' angles vary
    // over the facets.
    void loadFrame(const std::string& text, const double* turn = TURN)
    {
        loadOneFrame(dir, text);
        fitView();
        multiplyMatrices(turn, viewer.view.viewMatrix, viewer.view.viewMatrix);
    }

    // The facets as a redraw sets them up, then lines from the vertex array in the current
    // colour and normal, as the edges and box that follow them in a redraw would use them.
    std::vector<unsigned char> render(void (*draw)(const FrameRecord&, bool))
    {
        const FrameRecord& frame = frameTable[0];
        // as at start-up, the lights are placed in eye space under no view
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        setUpOpenGlState();
        glViewport(0, 0, SIDE, SIDE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(viewer.view.projectionBase);
        glOrtho(-4, 4, -1.4, 1.4, -1.4, 1.4);
        glMatrixMode(GL_MODELVIEW);
        float view[16];
        for (int i = 0; i < 16; ++i) view[4 * (i % 4) + i / 4] = float(viewer.view.viewMatrix[i]);
        glLoadMatrixf(view);
        if (viewer.view.clipEnabled != 0) {
            glEnable(GL_CLIP_PLANE0);
            glClipPlane(GL_CLIP_PLANE0, viewer.view.clipPlane);
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, frame.vertices);
        glNormalPointer(GL_FLOAT, 0, frame.normals);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw(frame, prepareFacetDrawing(frame));
        glDrawArrays(GL_LINE_STRIP, 0, 300);
        glDisable(GL_CLIP_PLANE0);
        glFinish();
        std::vector<unsigned char> pixels(size_t(SIDE) * SIDE * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void expectSamePicture(const std::string& mode)
    {
        const std::vector<float> colours(frameTable[0].facetColors,
                                         frameTable[0].facetColors + 4 * frameTable[0].facetCount);
        const std::vector<unsigned char> oneByOne = render(drawFacetsOneByOne);
        const std::vector<unsigned char> batched = render(drawFacets);
        const std::vector<unsigned char> background = renderNothing();
        EXPECT_NE(oneByOne, background) << mode << ": the frame draws nothing to compare";
        size_t worst = 0;
        for (size_t i = 0; i < oneByOne.size(); ++i)
            if (std::abs(oneByOne[i] - batched[i]) > std::abs(oneByOne[worst] - batched[worst])) worst = i;
        EXPECT_LE(std::abs(oneByOne[worst] - batched[worst]), CHANNEL_TOLERANCE)
            << mode << ": pixel " << worst / 4 % SIDE << ", " << worst / 4 / SIDE << " channel " << worst % 4
            << " is " << int(batched[worst]) << " against " << int(oneByOne[worst]);
        EXPECT_TRUE(std::equal(colours.begin(), colours.end(), frameTable[0].facetColors))
            << mode << ": the frame's colours changed";
    }

    std::vector<unsigned char> renderNothing()
    {
        const int facets = frameTable[0].facetCount;
        frameTable[0].facetCount = 0;
        std::vector<unsigned char> pixels = render(drawFacets);
        frameTable[0].facetCount = facets;
        return pixels;
    }

    TempDir dir;
};

}  // namespace

TEST_F(FacetDrawing, SpansSeveralBatches)
{
    EXPECT_GT(frameTable[0].facetCount, 2 * FACET_BATCH_FACETS);
}

// Every drawing mode: the frame's own opacity on or off, translucency, shading, outlines and
// facets, in an order that changes one switch at a time, and the clipping plane, which cuts
// facets into new corners.
struct DrawingMode {
    const char* name;
    bool useOpacity, translucent;
    TriSwitch smoothShading, showEdges;
    bool showFacets, clipEnabled;
};

const DrawingMode DRAWING_MODES[] = {
    {"opaque flat", false, false, SWITCH_UNSET, SWITCH_UNSET, true, false},
    {"opaque smooth", false, false, SWITCH_ON, SWITCH_UNSET, true, false},
    {"blended smooth", true, false, SWITCH_ON, SWITCH_UNSET, true, false},
    {"blended flat", true, false, SWITCH_UNSET, SWITCH_UNSET, true, false},
    {"translucent flat", false, true, SWITCH_UNSET, SWITCH_UNSET, true, false},
    {"translucent smooth", false, true, SWITCH_ON, SWITCH_UNSET, true, false},
    {"opaque outlines", false, false, SWITCH_UNSET, SWITCH_ON, true, false},
    {"blended outlines", true, false, SWITCH_UNSET, SWITCH_ON, true, false},
    {"outlines without facets", true, false, SWITCH_UNSET, SWITCH_ON, false, false},
    {"clipped opaque flat", false, false, SWITCH_UNSET, SWITCH_UNSET, true, true},
    {"clipped opaque smooth", false, false, SWITCH_ON, SWITCH_UNSET, true, true},
    {"clipped blended flat", true, false, SWITCH_UNSET, SWITCH_UNSET, true, true},
    {"clipped translucent smooth", false, true, SWITCH_ON, SWITCH_UNSET, true, true},
};

struct FrameShape {
    const char* name;
    std::string (*text)();
};

const FrameShape FRAME_SHAPES[] = {
    {"scattered", scatteredTriangles},
    {"grid", paletteGrid},
    {"true-colour grid", trueColorGrid},
    {"odd triangles", oddTriangles},
    {"height field in z", edgeOnHeightField},
    {"height field by a point field", placedHeightField},
};

struct View {
    const char* name;
    const double* matrix;
};

const View VIEWS[] = {{"turned", TURN}, {"mirrored and stretched", MIRRORED_STRETCH}, {"start view", NO_TURN}};

void PrintTo(const FrameShape& shape, std::ostream* out)
{
    *out << shape.name;
}

void PrintTo(const View& view, std::ostream* out)
{
    *out << view.name;
}

// Each shape in each view is a test of its own, so that CTest runs them side by side.
class FacetDrawingOfShape : public FacetDrawing,
                            public testing::WithParamInterface<std::tuple<FrameShape, View>> {};

TEST_P(FacetDrawingOfShape, EveryModeMatchesOneByOne)
{
    const auto& [shape, view] = GetParam();
    loadFrame(shape.text(), view.matrix);
    // a plane at a slant through the middle of the surface
    const double plane[4] = {-0.3, 0.8, -0.5, 0.05};
    std::copy(plane, plane + 4, viewer.view.clipPlane);
    for (const DrawingMode& mode : DRAWING_MODES) {
        viewer.display.useOpacity = mode.useOpacity;
        viewer.display.translucent = mode.translucent;
        viewer.display.smoothShading = mode.smoothShading;
        viewer.display.showEdges = mode.showEdges;
        viewer.display.showFacets = mode.showFacets;
        viewer.view.clipEnabled = mode.clipEnabled;
        expectSamePicture(std::string(shape.name) + ", " + view.name + ", " + mode.name);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FacetDrawingOfShape,
                         testing::Combine(testing::ValuesIn(FRAME_SHAPES), testing::ValuesIn(VIEWS)),
                         [](const testing::TestParamInfo<std::tuple<FrameShape, View>>& info) {
                             std::string name =
                                 std::string(std::get<0>(info.param).name) + " " + std::get<1>(info.param).name;
                             for (char& ch : name)
                                 if (!std::isalnum((unsigned char)ch)) ch = '_';
                             return name;
                         });
