// The batched facet drawing against the one-by-one drawing it stands in for: the same frame
// rendered both ways into the GLUT window's back buffer must match byte for byte, in every
// drawing mode, and leave OpenGL's arrays and current colour and normal as the other does.
#include "movie_fixture.h"

#include "render/render.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int SIDE = 400;  // the test window's
const int TRIANGLES = 9000;  // a little over two batches

// Small triangles scattered through the box from -1 to 1, overlapping one another, in every
// palette colour, with an opacity each; from a fixed-seed generator.
std::string scatteredTriangles()
{
    uint64_t state = 0x2545f4914f6cdd1du;
    auto unit = [&state] {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return double(state % 2000001) / 1000000 - 1;
    };
    std::string text = "OFF OPACITY\n" + std::to_string(3 * TRIANGLES) + " " + std::to_string(TRIANGLES) + " 0\n";
    for (int t = 0; t < TRIANGLES; ++t) {
        const double centre[3] = {unit(), unit(), unit()};
        for (int corner = 0; corner < 3; ++corner)
            text += std::to_string(centre[0] + 0.15 * unit()) + " " + std::to_string(centre[1] + 0.15 * unit()) +
                    " " + std::to_string(centre[2] + 0.15 * unit()) + "\n";
    }
    for (int t = 0; t < TRIANGLES; ++t)
        text += "3 " + std::to_string(3 * t) + " " + std::to_string(3 * t + 1) + " " + std::to_string(3 * t + 2) +
                " " + std::to_string(t % PALETTE_SIZE) + " " + std::to_string(0.6 + 0.4 * unit()) + "\n";
    return text;
}

class FacetDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        ensureGlutWindow();
        static const std::string frameText = scatteredTriangles();
        loadOneFrame(dir, frameText);
        fitView();
        // a turned view, so that depth order and both lights' angles vary over the facets
        const double turn[16] = {0.8, 0.36, -0.48, 0, -0.6, 0.48, -0.64, 0, 0, 0.8, 0.6, 0, 0, 0, 0, 1};
        multiplyMatrices(turn, viewer.viewMatrix, viewer.viewMatrix);
        // the first picture after the window appears is not yet drawn with its final buffers
        static const bool settled = !render(drawFacetsOneByOne).empty();
        (void)settled;
    }

    // The facets as a redraw sets them up, then lines from the vertex array in the current
    // colour and normal, as the edges and box that follow them in a redraw would use them.
    std::vector<unsigned char> render(void (*draw)(const FrameRecord&, bool))
    {
        const FrameRecord& frame = frameTable[0];
        setUpOpenGlState();
        glViewport(0, 0, SIDE, SIDE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixd(viewer.projectionBase);
        glOrtho(-4, 4, -1.4, 1.4, -1.4, 1.4);
        glMatrixMode(GL_MODELVIEW);
        float view[16];
        for (int i = 0; i < 16; ++i) view[4 * (i % 4) + i / 4] = float(viewer.viewMatrix[i]);
        glLoadMatrixf(view);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, frame.vertices);
        glNormalPointer(GL_FLOAT, 0, frame.normals);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        draw(frame, prepareFacetDrawing(frame));
        glDrawArrays(GL_LINE_STRIP, 0, 300);
        glFinish();
        std::vector<unsigned char> pixels(size_t(SIDE) * SIDE * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, SIDE, SIDE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    void expectSamePicture(const char* mode)
    {
        const std::vector<float> colours(frameTable[0].facetColors,
                                         frameTable[0].facetColors + 4 * TRIANGLES);
        const std::vector<unsigned char> oneByOne = render(drawFacetsOneByOne);
        const std::vector<unsigned char> batched = render(drawFacets);
        const std::vector<unsigned char> background = renderNothing();
        EXPECT_NE(oneByOne, background) << mode << ": the frame draws nothing to compare";
        size_t firstDifference = 0;
        while (firstDifference < oneByOne.size() && oneByOne[firstDifference] == batched[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, oneByOne.size())
            << mode << ": pixel " << firstDifference / 4 % SIDE << ", " << firstDifference / 4 / SIDE << " differs";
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
// facets, in an order that changes one switch at a time.
struct DrawingMode {
    const char* name;
    int useOpacity, translucent, smoothShading, showEdges, showFacets;
};

const DrawingMode DRAWING_MODES[] = {
    {"opaque flat", 0, 0, SWITCH_UNSET, SWITCH_UNSET, 1},
    {"opaque smooth", 0, 0, 1, SWITCH_UNSET, 1},
    {"blended smooth", 1, 0, 1, SWITCH_UNSET, 1},
    {"blended flat", 1, 0, SWITCH_UNSET, SWITCH_UNSET, 1},
    {"translucent flat", 0, 1, SWITCH_UNSET, SWITCH_UNSET, 1},
    {"translucent smooth", 0, 1, 1, SWITCH_UNSET, 1},
    {"opaque outlines", 0, 0, SWITCH_UNSET, 1, 1},
    {"blended outlines", 1, 0, SWITCH_UNSET, 1, 1},
    {"outlines without facets", 1, 0, SWITCH_UNSET, 1, 0},
};

TEST_F(FacetDrawing, EveryModeMatchesOneByOne)
{
    for (const DrawingMode& mode : DRAWING_MODES) {
        viewer.useOpacity = mode.useOpacity;
        viewer.translucent = mode.translucent;
        viewer.smoothShading = mode.smoothShading;
        viewer.showEdges = mode.showEdges;
        viewer.showFacets = mode.showFacets;
        expectSamePicture(mode.name);
    }
}
