// A point field in the real program's window and export: on a square of two triangles facing
// the viewer, the colour runs across each facet through the published colour map in value
// order, a cell field stays one colour a facet, a facet with an undefined corner is flat grey,
// the log scale places values by their logarithm, and the export draws what the window shows.
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace {

const Rgb STRIP_GREY = {128, 128, 128};

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// The square in the plane x = 0, facing the viewer, from pixel 57 to 343 each way, its
// corners (y, z) = (-1, -1), (1, -1), (1, 1), (-1, 1) with the point values given, and its
// triangles 0 1 2 (lower right) and 0 2 3 (upper left) with cell values 0.2 and 0.8.
std::string squareVtk(const char* pointValues)
{
    return std::string("# vtk DataFile Version 3.0\nsquare\nASCII\nDATASET POLYDATA\nPOINTS 4 float\n"
                       "0 -1 -1 0 1 -1 0 1 1 0 -1 1\nPOLYGONS 2 8\n3 0 1 2\n3 0 2 3\n"
                       "POINT_DATA 4\nSCALARS v float\nLOOKUP_TABLE default\n") +
           pointValues + "\nCELL_DATA 2\nSCALARS c float\nLOOKUP_TABLE default\n0.2 0.8\n";
}

// A facet facing the viewer is lit by the ambient 0.5 and half of light 0's 0.5, which falls
// at 45 degrees: the map's colour times this.
const double FACING_SHADE = 0.5 + 0.5 * std::sqrt(0.5);

// Entries of viridis as published (matplotlib's _cm_listed.py), at 80, 104, 128, 152 and 176
// of its 256.
struct PublishedEntry {
    int index;
    double rgb[3];
};
const PublishedEntry VIRIDIS[] = {{80, {0.199430, 0.387607, 0.554642}},
                                  {104, {0.160665, 0.478540, 0.558115}},
                                  {128, {0.127568, 0.566949, 0.550556}},
                                  {152, {0.132268, 0.655014, 0.519661}},
                                  {176, {0.246070, 0.738910, 0.452024}}};

Rgb shaded(const double* rgb)
{
    const auto channel = [](double c) { return int(std::lround(std::min(1.0, c * FACING_SHADE) * 255)); };
    return {channel(rgb[0]), channel(rgb[1]), channel(rgb[2])};
}

// On the middle row (z = 0) the values 0, 0.5, 1, 0.5 of the corners give the place
// (y + 2) / 4: the column whose centre lies there.
int columnOfPlace(double place)
{
    const double y = 4 * place - 2;
    return int(std::lround(57 + (y + 1) / 2 * 286 - 0.5));
}
const int MIDDLE_ROW = 200;

const double UNDEFINED_GREY[3] = {0.5, 0.5, 0.5};

class PointField : public testing::Test {
protected:
    // Without the legend unless `withLegend`.
    Image show(const char* pointValues, std::vector<std::string> options, bool withLegend = false)
    {
        const std::string name = "f" + std::to_string(shown++) + ".vtk";
        dir.write(name, squareVtk(pointValues));
        if (!withLegend) options.insert(options.begin(), "--no-legend");
        options.push_back(name);
        // the window before is found by its title too: it goes first
        viewer.reset();
        viewer = std::make_unique<ViewerWindow>(MESHREEL_BINARY, options, dir.path());
        EXPECT_TRUE(viewer->waitForWindow());
        Image last;
        return viewer->waitForImage([&](const Image& image) {
            const bool steady = image.width == 400 && near(image.at(250, 390), STRIP_GREY, 3) && image.rgb == last.rgb;
            last = image;
            return steady;
        });
    }

    Image exportFrame(const char* pointValues, std::vector<std::string> options)
    {
        const std::string name = "e" + std::to_string(shown++) + ".vtk";
        dir.write(name, squareVtk(pointValues));
        options.insert(options.begin(), {MESHREEL_BINARY, "--no-legend", "--export", dir.path() + "/" + name + "%d.png"});
        options.push_back(dir.path() + "/" + name);
        const RunResult run = runProgram(options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return readPng(dir.path() + "/" + name + "1.png");
    }

    TempDir dir;
    int shown = 0;
    std::unique_ptr<ViewerWindow> viewer;
};

std::string describe(Rgb c)
{
    return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue);
}

// The middle row across both facets: at each published entry's place its colour, and between
// them ever more green, as viridis is, in many steps.
void expectGradientAcrossTheRow(const Image& image)
{
    for (const PublishedEntry& entry : VIRIDIS) {
        const Rgb pixel = image.at(columnOfPlace(entry.index / 255.0), MIDDLE_ROW), expected = shaded(entry.rgb);
        EXPECT_TRUE(near(pixel, expected, 3)) << "entry " << entry.index << ": " << describe(pixel) << ", not "
                                              << describe(expected);
    }
    std::set<int> greens;
    for (int x = 60; x < 340; ++x) {
        EXPECT_GE(image.at(x + 1, MIDDLE_ROW).green, image.at(x, MIDDLE_ROW).green) << "column " << x;
        greens.insert(image.at(x, MIDDLE_ROW).green);
    }
    EXPECT_GT(greens.size(), 40u);
}

TEST_F(PointField, RunsAcrossEachFacetThroughTheMapInValueOrder)
{
    expectGradientAcrossTheRow(show("0 0.5 1 0.5", {"--color-by", "v"}));
}

TEST_F(PointField, ACellFieldStaysOneColourAFacet)
{
    const Image image = show("0 0.5 1 0.5", {"--color-by", "c"});
    const Rgb lower = image.at(250, 300), upper = image.at(150, 100);
    EXPECT_FALSE(near(lower, upper, 20));
    // inside each triangle, clear of the diagonal between them
    EXPECT_EQ(image.share(200, 260, 340, 340, [&](Rgb c) { return near(c, lower, 0); }), 1);
    EXPECT_EQ(image.share(60, 60, 200, 140, [&](Rgb c) { return near(c, upper, 0); }), 1);
}

// A corner without a value (NaN, or not above 0 on a log scale) makes its facet flat grey; the
// other facet keeps its gradient, and on a log scale values 1, 10, 100 lie where 0, 0.5, 1 do.
TEST_F(PointField, UndefinedCornersGreyTheirFacetAndTheLogScalePlacesByTheLogarithm)
{
    const Image linear = show("0 0.5 1 0.5", {"--color-by", "v"});
    const struct {
        const char* name;
        const char* values;
        std::vector<std::string> options;
        bool upperGrey;
    } cases[] = {
        {"NaN corner", "0 0.5 1 nan", {"--color-by", "v"}, true},
        {"log scale", "1 10 100 10", {"--color-by", "v", "--log"}, false},
        {"log scale, a corner at 0", "1 10 100 0", {"--color-by", "v", "--log", "--range", "1:100"}, true},
        {"log scale, a corner below 0", "1 10 100 -3", {"--color-by", "v", "--log", "--range", "1:100"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image = show(c.values, c.options);
        // the lower right triangle as without the undefined corner
        EXPECT_EQ(image.share(200, 260, 340, 340, [&](Rgb) { return true; }), 1);
        for (int y = 260; y < 340; ++y)
            for (int x = 200; x < 340; ++x) ASSERT_TRUE(near(image.at(x, y), linear.at(x, y), 0)) << x << ", " << y;
        const Rgb grey = shaded(UNDEFINED_GREY);
        const double greyShare = image.share(60, 60, 200, 140, [&](Rgb p) { return near(p, grey, 1); });
        EXPECT_EQ(greyShare, c.upperGrey ? 1 : 0);
        if (!c.upperGrey) expectGradientAcrossTheRow(image);
    }
}

// Rows 332 to 344 below the legend's bar: the swatch of undefined values' grey when a corner
// has none, on a log scale too, and not otherwise.
TEST_F(PointField, TheLegendHasAGreySwatchWhenAValueIsUndefined)
{
    const struct {
        const char* values;
        std::vector<std::string> options;
        bool swatch;
    } cases[] = {
        {"0 0.5 1 nan", {"--color-by", "v"}, true},
        {"1 10 100 0", {"--color-by", "v", "--log"}, true},
        {"1 10 100 0", {"--color-by", "v", "--log", "--range", "1:100"}, true},
        {"0 0.5 1 0.5", {"--color-by", "v"}, false},
        {"1 10 100 0", {"--color-by", "v"}, false},
    };
    for (const auto& c : cases) {
        const Image image = show(c.values, c.options, true);
        const double grey = image.share(364, 335, 372, 342, [](Rgb p) { return near(p, STRIP_GREY, 1); });
        EXPECT_EQ(grey, c.swatch ? 1 : 0) << c.values << " " << c.options.size();
    }
}

TEST_F(PointField, TheExportDrawsWhatTheWindowShows)
{
    const Image window = show("0 0.5 1 0.5", {"--color-by", "v"});
    const Image exported = exportFrame("0 0.5 1 0.5", {"--color-by", "v"});
    ASSERT_EQ(exported.width, 400);
    for (int y = 40; y < 360; ++y)
        for (int x = 40; x < 360; ++x) ASSERT_TRUE(near(exported.at(x, y), window.at(x, y), 0)) << x << ", " << y;
    // antialiased too: averaged in blocks, the gradient keeps its colours
    expectGradientAcrossTheRow(exportFrame("0 0.5 1 0.5", {"--color-by", "v", "--antialias", "2"}));
}

TEST_F(PointField, TranslucentTheGradientShowsTheBackgroundThrough)
{
    const Image opaque = show("0 0.5 1 0.5", {"--color-by", "v"});
    viewer->pressKeys({"T"});
    const Image translucent = viewer->waitForImage([&](const Image& image) { return image.rgb != opaque.rgb; });
    // half the gradient over the background, which is lighter than the map's dark blues
    const Rgb background = translucent.at(20, 20);
    for (const PublishedEntry& entry : VIRIDIS) {
        const int x = columnOfPlace(entry.index / 255.0);
        const Rgb over = translucent.at(x, MIDDLE_ROW), under = opaque.at(x, MIDDLE_ROW);
        const Rgb expected = {(under.red + background.red + 1) / 2, (under.green + background.green + 1) / 2,
                              (under.blue + background.blue + 1) / 2};
        EXPECT_TRUE(near(over, expected, 2)) << "entry " << entry.index << ": " << describe(over) << ", not "
                                             << describe(expected);
    }
}

}  // namespace
