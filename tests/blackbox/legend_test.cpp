// The colour legend of a LEGEND item, in the real program's window: the bar shows the map's
// colours at its ends and middle, the title and values are drawn beside it, a grey swatch below
// it when the item says some values are undefined, --no-legend and a file without the item
// draw the same picture, and the export draws what the window shows.
#include "viewer_window.h"

#include "published_colors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const Rgb GREY = {128, 128, 128};

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

bool isBlack(Rgb c)
{
    return c.red < 60 && c.green < 60 && c.blue < 60;
}

// A red square in the plane x = 0 facing the viewer, from pixel 57 to 343 each way.
std::string square(const std::string& header)
{
    return "OFF " + header + "\n4 2 0\n0 -1 -1\n0 1 -1\n0 1 1\n0 -1 1\n3 0 1 2 4\n3 0 2 3 4\n";
}

// The bar's colour at `position` in column `column` of a bar from row `bottom` (the low end)
// up to row `top`, its black frame on those rows: read off the two rows whose centres lie
// about the place, linearly, as the bar's colour changes little over two rows; at the ends,
// beside the frame, the two rows inside carried on half a row.
Rgb colorOnBar(const Image& image, int column, double position, int bottom, int top)
{
    const double centre = bottom - position * (bottom - top) - 0.5;
    const int upper = std::max(top + 1, std::min(bottom - 2, int(std::floor(centre))));
    const double weight = centre - upper;
    const Rgb a = image.at(column, upper), b = image.at(column, upper + 1);
    const auto mix = [weight](int x, int y) { return int(std::lround(x * (1 - weight) + y * weight)); };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

void expectPublishedColor(const Image& image, int column, int bottom, int top, const PublishedColor& place)
{
    const Rgb shown = colorOnBar(image, column, place.position, bottom, top);
    const Rgb expected = {int(place.rgb[0] * 255 + 0.5), int(place.rgb[1] * 255 + 0.5), int(place.rgb[2] * 255 + 0.5)};
    EXPECT_TRUE(near(shown, expected, 3)) << "at " << place.position << ": " << shown.red << " " << shown.green << " "
                                          << shown.blue << ", not " << expected.red << " " << expected.green << " "
                                          << expected.blue;
}

// In the 400-pixel window, above the 20-pixel strip: the bar spans columns 360 to 376 and
// rows 80 (its top, the high end) to 320 (its bottom, the low end).
const int BAR_COLUMN = 368, BAR_TOP_ROW = 80, BAR_BOTTOM_ROW = 320;

class Legend : public testing::Test {
protected:
    Image show(const std::string& frame, const std::vector<std::string>& options = {})
    {
        const std::string name = "f" + std::to_string(shown++) + ".off";
        dir.write(name, frame);
        std::vector<std::string> args = options;
        args.push_back(name);
        viewer = std::make_unique<ViewerWindow>(MESHREEL_BINARY, args, dir.path());
        EXPECT_TRUE(viewer->waitForWindow());
        Image last;
        return viewer->waitForImage([&](const Image& image) {
            const bool steady = image.width == 400 && near(image.at(250, 390), GREY, 3) && image.rgb == last.rgb;
            last = image;
            return steady;
        });
    }

    TempDir dir;
    int shown = 0;
    std::unique_ptr<ViewerWindow> viewer;
};

TEST_F(Legend, BarShowsTheMapsColoursAtItsEndsAndMiddle)
{
    // grey is black to white, linear: its colour at a place is the place itself
    const PublishedColor greys[] = {{COLOR_MAP_GREY, 0, {0, 0, 0}},
                                    {COLOR_MAP_GREY, 0.5, {0.5, 0.5, 0.5}},
                                    {COLOR_MAP_GREY, 1, {1, 1, 1}}};
    for (int map : {COLOR_MAP_VIRIDIS, COLOR_MAP_COOLWARM, COLOR_MAP_GREY}) {
        SCOPED_TRACE(colorMaps[map].name);
        const Image image = show(square(std::string("LEGEND 0 10 \"speed\" ") + colorMaps[map].name));
        std::vector<PublishedColor> places(std::begin(greys), std::end(greys));
        if (map != COLOR_MAP_GREY)
            places.assign(std::begin(PUBLISHED_COLORS), std::end(PUBLISHED_COLORS));
        for (const PublishedColor& place : places) {
            if (place.map != map) continue;
            expectPublishedColor(image, BAR_COLUMN, BAR_BOTTOM_ROW, BAR_TOP_ROW, place);
        }
    }
}

TEST_F(Legend, TheBarScalesWithTheExportsSize)
{
    dir.write("f.off", square("LEGEND 0 10 \"speed\" inferno"));
    for (int side : {200, 800}) {
        SCOPED_TRACE(side);
        const std::string out = "out" + std::to_string(side);
        dir.makeDirectory(out);
        const RunResult run = runProgram(
            {MESHREEL_BINARY, "--export", out + "/f%04d.png", "--size", std::to_string(side), "--strip", "f.off"},
            dir.path(), 60);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Image image = readPng(dir.path() + "/" + out + "/f0001.png");
        // the bar's rows scale with the side: 0.2 to 0.8 of it from the bottom
        const double bottom = side * 0.8, top = side * 0.2;
        for (const PublishedColor& place : PUBLISHED_COLORS) {
            if (place.map != COLOR_MAP_INFERNO) continue;
            expectPublishedColor(image, int(side * 0.92), int(bottom), int(top), place);
        }
    }
}

TEST_F(Legend, AnAntialiasedExportDrawsTheLegendAtItsOwnSize)
{
    dir.write("f.off", square("LEGEND 0 10 \"speed\" viridis"));
    Image pictures[2];
    for (int k = 0; k < 2; ++k) {
        const std::string out = "aa" + std::to_string(k);
        dir.makeDirectory(out);
        const RunResult run = runProgram({MESHREEL_BINARY, "--export", out + "/f%04d.png", "--antialias",
                                          k == 0 ? "1" : "3", "f.off"},
                                         dir.path(), 60);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        pictures[k] = readPng(dir.path() + "/" + out + "/f0001.png");
    }
    // the bar, its title and its values, right of the square, come out as without antialiasing
    for (int y = 40; y < 340; ++y)
        for (int x = 344; x < 400; ++x)
            ASSERT_TRUE(near(pictures[1].at(x, y), pictures[0].at(x, y), 0)) << x << ", " << y;
}

TEST_F(Legend, TitleAndValuesAreDrawnBesideTheBar)
{
    const Image bare = show(square(""));
    const Image legend = show(square("LEGEND 0 10 \"speed\" viridis"));
    // the title above the bar, the values to its left at its ends and middle
    const struct {
        const char* name;
        int x0, y0, x1, y1;
    } texts[] = {{"title", 320, 56, 380, 74},
                 {"high end", 340, 72, 358, 88},
                 {"middle", 340, 192, 358, 208},
                 {"low end", 340, 312, 358, 328}};
    for (const auto& text : texts) {
        EXPECT_GT(legend.share(text.x0, text.y0, text.x1, text.y1, isBlack), 0.03) << text.name;
        EXPECT_EQ(bare.share(text.x0, text.y0, text.x1, text.y1, isBlack), 0) << text.name;
    }
}

TEST_F(Legend, WithoutTheItemOrWithNoLegendThePictureIsAsBefore)
{
    const Image bare = show(square("TEXT 0.1 0.8 0.05 \"Hq\""));
    const Image hidden = show(square("LEGEND 0 10 \"speed\" viridis TEXT 0.1 0.8 0.05 \"Hq\""), {"--no-legend"});
    EXPECT_TRUE(bare.rgb == hidden.rgb);
    // the legend changes nothing left of its values
    const Image legend = show(square("LEGEND 0 10 \"speed\" viridis TEXT 0.1 0.8 0.05 \"Hq\""));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_TRUE(near(legend.at(x, y), bare.at(x, y), 0)) << x << ", " << y;
}

// Below the bar's foot (row 320), rows 332 to 344: a box of the undefined values' grey, and
// "NaN" left of it; nothing there without "nan" after the map.
TEST_F(Legend, AGreySwatchBelowTheBarStandsForUndefinedValues)
{
    const Image bare = show(square("LEGEND 0 10 \"speed\" viridis"));
    const Image swatch = show(square("LEGEND 0 10 \"speed\" viridis nan"));
    const Image logSwatch = show(square("LEGEND 1 10 \"speed\" viridis log nan"));
    for (const Image* image : {&swatch, &logSwatch}) {
        EXPECT_EQ(image->share(BAR_COLUMN - 4, 335, BAR_COLUMN + 4, 342, [](Rgb c) { return near(c, GREY, 1); }), 1);
        EXPECT_GT(image->share(330, 332, 358, 345, isBlack), 0.05);
    }
    EXPECT_EQ(bare.share(BAR_COLUMN - 4, 335, BAR_COLUMN + 4, 342, [](Rgb c) { return near(c, GREY, 1); }), 0);
    EXPECT_EQ(bare.share(330, 332, 358, 345, isBlack), 0);
    // the rest of the legend as without it
    for (int y = 0; y < 328; ++y)
        for (int x = 0; x < 400; ++x) ASSERT_TRUE(near(swatch.at(x, y), bare.at(x, y), 0)) << x << ", " << y;
}

TEST_F(Legend, AMalformedItemIsToldAndThePictureHasNoLegend)
{
    const Image bare = show(square(""));
    const Image malformed = show(square("LEGEND 10 0 \"speed\" viridis"));
    EXPECT_TRUE(bare.rgb == malformed.rgb);
    viewer->pressKeys({"q"});
    const RunResult run = viewer->waitForExit();
    EXPECT_NE(run.err.find("\nmeshreel error: need LOW HIGH \"TITLE\" MAP after 'LEGEND' in f1.off\n\n"),
              std::string::npos)
        << run.err;
}

}  // namespace
