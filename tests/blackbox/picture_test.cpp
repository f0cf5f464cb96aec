// What the real binary shows: title, square window, background, control strip, facets,
// bounding box, clipping, blending and text labels, read back from the window's pixels.
#include "movie_setup.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

const std::string FIRST_TITLE = "meshreel, frame 0001 - right click for menu";

// Panel colours are drawn unlit, so they arrive as given, up to rounding.
const Rgb BACKGROUND = {77, 204, 255};  // palette 9: 0.3, 0.8, 1
const Rgb RED = {255, 0, 0}, GREEN = {0, 255, 0}, YELLOW = {255, 255, 0};
const Rgb GREY = {128, 128, 128}, WHITE = {255, 255, 255};

bool near(Rgb a, Rgb b, int tolerance = 3)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

bool isBlack(Rgb c)
{
    return c.red < 40 && c.green < 40 && c.blue < 40;
}

// Lit facets shade with the light, so a facet is known by which channels carry its colour.
bool isLitRed(Rgb c)
{
    return c.red > 100 && c.green < 40 && c.blue < 40;
}

bool isLitBlue(Rgb c)
{
    return c.blue > 100 && c.red < 40 && c.green < 40;
}

// A square in the plane x = 0, facing the viewer: y from -1 to 1 across the window and z from
// -1 to 1 up it. The left half (y < 0) has colour `left`, the right half colour `right`.
// After the fit it covers pixels 57 to 343 of the 400-pixel window on both axes.
// The colours are the facet lines' text after the corners.
std::string square(const std::string& header, const std::string& l, const std::string& r, const std::string& opacity = "")
{
    return "OFF " + header + "\n6 4 0\n"
           "0 -1 -1\n0 0 -1\n0 1 -1\n0 -1 1\n0 0 1\n0 1 1\n"
           "3 0 1 4 " + l + opacity + "\n3 0 4 3 " + l + opacity + "\n"
           "3 1 2 5 " + r + opacity + "\n3 1 5 4 " + r + opacity + "\n";
}

std::string square(const std::string& header, int left, int right, const std::string& opacity = "")
{
    return square(header, std::to_string(left), std::to_string(right), opacity);
}

// The same square as a binary file, its facets' colour words `left` and `right`.
std::string binarySquare(const std::string& header, uint32_t left, uint32_t right, bool reversed)
{
    std::vector<uint32_t> words = {intWord(6), intWord(4), intWord(0)};
    for (float coordinate : {0, -1, -1, 0, 0, -1, 0, 1, -1, 0, -1, 1, 0, 0, 1, 0, 1, 1})
        words.push_back(floatWord(coordinate));
    const int corners[4][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}};
    for (int f = 0; f < 4; ++f) {
        words.push_back(intWord(3));
        for (int corner : corners[f]) words.push_back(intWord(corner));
        words.push_back(f < 2 ? left : right);
    }
    return binaryOff("OFF BINARY " + header + "\n", words, reversed);
}

// The square's pixels, a little inside its edges, the same in both pictures.
bool sameSquare(const Image& a, const Image& b)
{
    for (int y = 60; y < 340; ++y)
        for (int x = 60; x < 340; ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue) return false;
        }
    return true;
}

// A small red triangle in the middle, and two lone vertices that stretch the bounding box to
// the square from (y, z) = (-1, -1) to (1, 1), which the fit maps to pixels 57 to 343.
std::string smallTriangle(const std::string& header)
{
    return "OFF " + header + "\n5 1 0\n0 -1 -1\n0 1 1\n0 -0.2 -0.2\n0 0.2 -0.2\n0 0 0.2\n3 2 3 4 4\n";
}

class Picture : public testing::Test {
protected:
    // Writes the frames as f0.off, f1.off, ... into a new folder, starts the viewer on it and
    // waits for its first picture, known by the control strip's grey track.
    Image show(const std::vector<std::string>& frames)
    {
        const std::string folder = "movie" + std::to_string(shown++);
        for (size_t i = 0; i < frames.size(); ++i)
            dir.write(folder + "/f" + std::to_string(i) + ".off", frames[i]);
        viewer = std::make_unique<ViewerWindow>(MESHREEL_BINARY, std::vector<std::string>{folder},
                                                dir.path());
        EXPECT_TRUE(viewer->waitForWindow());
        return viewer->waitForImage([](const Image& image) {
            return image.width == 400 && near(image.at(250, 390), GREY);
        });
    }

    TempDir dir;
    int shown = 0;
    std::unique_ptr<ViewerWindow> viewer;
};

// The control strip's areas in pixels of the 400-pixel window, inset from their outlines.
struct Area {
    const char* name;
    int x0, x1;
};
const Area PLAY_BUTTON = {"play/halt", 3, 18}, STEP_BACK = {"step back", 23, 38};
const Area TRACK = {"track", 160, 340}, STEP_FORWARD = {"step forward", 383, 398};
const Area FIRST_THUMB = {"thumb at 0.1 to 0.15", 43, 58};
const Area LAST_THUMB = {"thumb at 0.9 to 0.95", 363, 378};

// Most of an area shows its fill; the rest is its black outline and glyphs.
void expectArea(const Image& image, const Area& area, Rgb fill)
{
    SCOPED_TRACE(area.name);
    EXPECT_GT(image.share(area.x0, 382, area.x1, 398, [&](Rgb c) { return near(c, fill); }), 0.5);
}

}  // namespace

TEST_F(Picture, TitleBackgroundAndHaltedStrip)
{
    const Image image = show({square("", 4, 4), square("", 4, 4), square("", 4, 4)});
    EXPECT_EQ(viewer->title(), FIRST_TITLE);
    EXPECT_TRUE(near(image.at(10, 10), BACKGROUND, 2));
    EXPECT_TRUE(near(image.at(390, 360), BACKGROUND, 2));
    expectArea(image, PLAY_BUTTON, RED);
    expectArea(image, STEP_BACK, YELLOW);
    expectArea(image, TRACK, GREY);
    expectArea(image, STEP_FORWARD, YELLOW);
    expectArea(image, FIRST_THUMB, WHITE);
    expectArea(image, LAST_THUMB, GREY);
}

TEST_F(Picture, LoopingMovieHasAGreenButton)
{
    const Image image = show({square("LOOP", 4, 4)});
    expectArea(image, PLAY_BUTTON, GREEN);
}

TEST_F(Picture, ForwardMovieStopsWithTheThumbAtTheRightEnd)
{
    show({square("PLAY", 4, 4), square("", 4, 4), square("", 4, 4)});
    EXPECT_TRUE(viewer->waitForTitle("meshreel, frame 0003 - right click for menu"));
    // the movie halts on its last frame, so the button turns red again
    const Image image = viewer->waitForImage([](const Image& image) {
        return near(image.at(10, 383), RED) && near(image.at(370, 383), WHITE);
    });
    expectArea(image, PLAY_BUTTON, RED);
    expectArea(image, LAST_THUMB, WHITE);
    expectArea(image, FIRST_THUMB, GREY);
}

TEST_F(Picture, WindowStaysSquareWhenResized)
{
    show({square("", 4, 4)});
    const WindowSize start = viewer->size();
    EXPECT_EQ(start.width, 400);
    EXPECT_EQ(start.height, 400);
    viewer->resize(500, 420);
    // the width changed more, so it decides the side
    const WindowSize after =
        viewer->waitForSize([](WindowSize s) { return s.width == 500 && s.height == 500; });
    EXPECT_EQ(after.width, 500);
    EXPECT_EQ(after.height, 500);
    const Image image = viewer->waitForImage([](const Image& image) {
        return image.width == 500 && near(image.at(480, 20), BACKGROUND, 2);
    });
    EXPECT_EQ(image.height, 500);
    EXPECT_TRUE(near(image.at(480, 20), BACKGROUND, 2));
}

TEST_F(Picture, FacetsTakeTheirPaletteColoursAcrossTheWindow)
{
    // red (4) on the model's -y side, blue (1) on its +y side: y runs to the right
    const Image image = show({square("", 4, 1)});
    EXPECT_GT(image.share(80, 100, 190, 300, isLitRed), 0.95);
    EXPECT_GT(image.share(210, 100, 320, 300, isLitBlue), 0.95);
    EXPECT_TRUE(near(image.at(30, 200), BACKGROUND, 2));
    EXPECT_TRUE(near(image.at(370, 200), BACKGROUND, 2));
}

TEST_F(Picture, BoundingBoxIsDrawnInBlackWithBbox)
{
    for (const char* header : {"BBOX", ""}) {
        SCOPED_TRACE(header);
        const Image image = show({smallTriangle(header)});
        // the box's left edge crosses the strip x = 50 to 65; the triangle lies far from it
        const double black = image.share(50, 150, 65, 250, isBlack);
        if (*header)
            EXPECT_GT(black, 0.03);
        else
            EXPECT_EQ(black, 0);
        EXPECT_GT(image.share(190, 200, 210, 230, isLitRed), 0.9);
        viewer.reset();
    }
}

TEST_F(Picture, ClipHeaderCutsAwayTheFarHalfButNotTheBox)
{
    // CLIP 0 1 0 0 keeps the points with y <= 0: the left half of the window
    struct Case {
        const char* header;
        bool clipped;
    } cases[] = {{"CLIP 0 1 0 0 BBOX", true}, {"BBOX", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const Image image = show({square(c.header, 4, 4)});
        EXPECT_GT(image.share(80, 100, 190, 300, isLitRed), 0.95);
        const double background =
            image.share(210, 100, 320, 300, [](Rgb c) { return near(c, BACKGROUND, 2); });
        EXPECT_EQ(background, c.clipped ? 1.0 : 0.0);
        // the box's right edge, at pixel 343, is never clipped
        EXPECT_GT(image.share(335, 150, 350, 250, isBlack), 0.03);
        viewer.reset();
    }
}

TEST_F(Picture, OpacityBlendsTheFacetWithTheBackground)
{
    struct Case {
        const char* name;
        std::string frame;
        bool blended;
    } cases[] = {
        // every facet line carries 0.5; without OPACITY the value is not read as alpha
        {"OPACITY", square("OPACITY", 4, 4, " 0.5"), true},
        {"no OPACITY", square("", 4, 4, " 0.5"), false},
        // a true colour's alpha blends alone; with OPACITY the opacity is the alpha
        {"true colour, alpha 80", square("TRUECOLOR", "0xff000080", "0xff000080"), true},
        {"true colour, alpha 80, binary", binarySquare("TRUECOLOR", 0xff000080u, 0xff000080u, false), true},
        {"true colour, opaque", square("TRUECOLOR", "0xff0000", "0xff0000"), false},
        {"OPACITY 1 wins over alpha 80", square("TRUECOLOR OPACITY", "0xff000080", "0xff000080", " 1"), false},
        {"OPACITY 0.5 wins over alpha ff", square("TRUECOLOR OPACITY", "0xff0000ff", "0xff0000ff", " 0.5"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rgb middle = show({c.frame}).at(200, 200);
        if (c.blended) {
            // red adds no green or blue, so half of the background's 204 and 255 shows through
            EXPECT_NEAR(middle.green, 102, 25);
            EXPECT_NEAR(middle.blue, 128, 25);
            EXPECT_GT(middle.red, 100);
        } else {
            EXPECT_TRUE(isLitRed(middle));
        }
        viewer.reset();
    }
}

TEST_F(Picture, TextLabelsAreBlack)
{
    struct Case {
        const char* name;
        const char* item;
        int x0, y0, x1, y1;  // where the glyphs fall, in pixels
    } cases[] = {
        // size 0.05 is 20 pixels: a bitmap font; baseline 0.85 up the window, row 60
        {"bitmap", "TEXT 0.1 0.8 0.05 \"HHHH\"", 40, 38, 110, 61},
        // size 0.1 is 40 pixels: the stroke font, four pixels wide
        {"stroke", "TEXT 0.1 0.8 0.1 \"HHHH\"", 40, 30, 150, 61},
        {"no label", "", 40, 30, 150, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = show({smallTriangle(c.item)});
        const double black = image.share(c.x0, c.y0, c.x1, c.y1, isBlack);
        if (*c.item)
            EXPECT_GT(black, 0.05);
        else
            EXPECT_EQ(black, 0);
        viewer.reset();
    }
}

TEST_F(Picture, FacetsWithoutColourNumbersAreGreyAndLit)
{
    // as palette entry 7, and lit: a facet turned from the viewer is shaded otherwise
    const Image plain = show({square("", "", "")});
    viewer.reset();
    const Image grey = show({square("", 7, 7)});
    viewer.reset();
    EXPECT_TRUE(sameSquare(plain, grey));
    const Rgb middle = plain.at(150, 200);
    EXPECT_TRUE(near(middle, {middle.red, middle.red, middle.red}, 1));
    EXPECT_GT(middle.red, 60);
    // a roof whose ridge runs across the window towards the viewer: its halves face the
    // lights differently
    const Image roof = show({"OFF\n6 4 0\n0 -1 -1\n0 1 -1\n0.8 -1 0\n0.8 1 0\n0 -1 1\n0 1 1\n"
                             "3 0 1 3\n3 0 3 2\n3 2 3 5\n3 2 5 4\n"});
    const Rgb upper = roof.at(200, 130), lower = roof.at(200, 270);
    EXPECT_TRUE(near(upper, {upper.red, upper.red, upper.red}, 1));
    EXPECT_NE(upper.red, middle.red);
    EXPECT_NE(upper.red, lower.red);
}

TEST_F(Picture, TrueColoursShowAsTheirPaletteTwinsInTextAndBinaryOfEitherByteOrder)
{
    // red and blue are palette entries 4 and 1, so the pictures must be the same to the pixel
    const Image twin = show({square("", 4, 1)});
    viewer.reset();
    struct Case {
        const char* name;
        std::string frame;
    } cases[] = {
        {"text", square("TRUECOLOR", "0xff0000", "0x0000FFff")},
        {"binary", binarySquare("TRUECOLOR", 0xff0000ffu, 0x0000ffffu, false)},
        {"binary byte-reversed", binarySquare("TRUECOLOR", 0xff0000ffu, 0x0000ffffu, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameSquare(show({c.frame}), twin));
        viewer.reset();
    }
    // a colour of no palette entry, lit alike in each form, its channels in proportion 1:2:3
    const Image text = show({square("TRUECOLOR", "0x336699", "0x336699")});
    viewer.reset();
    for (bool reversed : {false, true}) {
        EXPECT_TRUE(sameSquare(show({binarySquare("TRUECOLOR", 0x336699ffu, 0x336699ffu, reversed)}), text));
        viewer.reset();
    }
    const Rgb middle = text.at(200, 200);
    EXPECT_NEAR(middle.green, 2 * middle.red, 3);
    EXPECT_NEAR(middle.blue, 3 * middle.red, 3);
}

namespace {

// A red triangle lying in one coordinate plane, its corners at 0 and 1 on the plane's axes.
struct FlatCase {
    const char* name;
    std::string frame;
    double shownShare;  // of the scene's pixels, not the background
};

std::vector<FlatCase> flatCases()
{
    return {
        // the start view looks along x: these two would be seen edge-on, as nothing
        {"TriangleInZ0", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n", 0.2},
        {"TriangleInY0", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 0 1\n3 0 1 2 4\n", 0.2},
        {"TriangleInX0FacesTheEyeAlready", "OFF\n3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n", 0.2},
    };
}

class FlatPicture : public Picture, public testing::WithParamInterface<FlatCase> {};

}  // namespace

TEST_P(FlatPicture, ShowsTheSurfaceAndResetGivesTheSameView)
{
    const FlatCase& c = GetParam();
    const Image start = show({c.frame});
    const auto notBackground = [](Rgb p) { return !near(p, BACKGROUND, 2); };
    // the fitted box spans pixels 57 to 343; the triangle is half of it
    EXPECT_GT(start.share(57, 57, 343, 343, notBackground), c.shownShare);
    // a rotating drag turns it away; the reset fits it to the start view again
    viewer->pressButton(200, 200);
    viewer->movePointer(260, 230);
    viewer->releaseButton(260, 230);
    viewer->waitForImage([&](const Image& image) { return !sameSquare(image, start); });
    viewer->pressKeys({"R"});
    const Image reset = viewer->waitForImage([&](const Image& image) { return sameSquare(image, start); });
    EXPECT_TRUE(sameSquare(reset, start));
}

INSTANTIATE_TEST_SUITE_P(Planes, FlatPicture, testing::ValuesIn(flatCases()),
                         [](const testing::TestParamInfo<FlatCase>& info) { return info.param.name; });

#ifdef MESHREEL_IMPORT_BUILT
namespace {

// Files other programs wrote (tests/import/fixtures), converted by meshreel-import and shown:
// each comes out where the window shows it, and the points that lie off the surface (such as
// inside the letter C, which a fan from its first corner fills) show the background.
struct WrittenPicture {
    const char* name;
    const char* fileName;
    std::vector<std::pair<int, int>> offSurface;  // window pixels, y from the top
};

std::vector<WrittenPicture> writtenPictures()
{
    return {
        {"BlendersLetterCLyingInY0", "blender_letter_c.obj", {{150, 200}, {200, 260}, {200, 140}}},
        {"VtksGridLyingInZ0", "vtk_grid.ply", {{30, 200}, {370, 200}}},
        {"FreeCadsBoxWithAlphaZero", "freecad_box.off", {{30, 200}}},
    };
}

class WrittenFilePicture : public Picture, public testing::WithParamInterface<WrittenPicture> {};

}  // namespace

TEST_P(WrittenFilePicture, ShowsTheSurfaceAndNothingElse)
{
    const WrittenPicture& c = GetParam();
    const RunResult import =
        runProgram({MESHREEL_IMPORT_BINARY, std::string(FIXTURE_DIR) + "/" + c.fileName, dir.path() + "/frames"}, "", 60);
    ASSERT_EQ(import.exitCode, 0) << import.err;
    viewer = std::make_unique<ViewerWindow>(MESHREEL_BINARY, std::vector<std::string>{"frames"}, dir.path());
    ASSERT_TRUE(viewer->waitForWindow());
    const Image image =
        viewer->waitForImage([](const Image& image) { return image.width == 400 && near(image.at(250, 390), GREY); });
    EXPECT_GT(image.share(57, 57, 343, 343, [](Rgb p) { return !near(p, BACKGROUND, 2); }), 0.2);
    for (const auto& [x, y] : c.offSurface) EXPECT_TRUE(near(image.at(x, y), BACKGROUND, 2)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Programs, WrittenFilePicture, testing::ValuesIn(writtenPictures()),
                         [](const testing::TestParamInfo<WrittenPicture>& info) { return info.param.name; });
#endif
