// The labels and the legend's title and values read over any colour beneath them, in the real
// program's exports, which draw what the window draws: over white, black, mid grey and the
// map's own colours, at 128 and 400 pixels and antialiased, the glyphs stay black where they
// are, every pixel beside a glyph is white, and no other pixel changes.
#include "test_support.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Surfaces: white, black, mid grey, and viridis at 0, 0.5 and 1 as matplotlib publishes it.
const char* const SURFACE_COLOURS[] = {"FFFFFF", "000000", "808080", "440154", "21918C", "FDE725"};
const int GREY_SURFACE = 2;

// The time label as meshreel-import writes it, a larger label and a legend.
const std::string TEXTS =
    "LEGEND 248 352 \"temperature\" viridis TEXT 0.03 0.03 0.04 \"t = 0.5\" TEXT 0.1 0.6 0.05 \"Hq 12\"";

// A square of one true colour filling the window under the unit view, facing the viewer.
std::string surface(const std::string& colour, const std::string& items)
{
    return "OFF TRUECOLOR VIEW 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 " + items +
           "\n4 2 0\n0 -2 -2\n0 2 -2\n0 2 2\n0 -2 2\n3 0 1 2 0x" + colour + "\n3 0 2 3 0x" + colour + "\n";
}

bool isBlack(Rgb c)
{
    return c.red == 0 && c.green == 0 && c.blue == 0;
}

bool isWhite(Rgb c)
{
    return c.red == 255 && c.green == 255 && c.blue == 255;
}

bool equal(Rgb a, Rgb b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The strip, the bottom twentieth with its frame, and the legend's bar with its black frame and ticks, with
// the strip 0.2 to 0.8 of the side from the bottom and 0.90 to 0.94 across, and a pixel more
// all round: no text is there.
bool isOffTheTexts(int x, int y, int side)
{
    const bool inBar = x >= int(0.90 * side) - 1 && x <= int(0.94 * side) + 1 && y >= int(0.2 * side) - 1 &&
                       y <= int(0.8 * side) + 1;
    return inBar || y >= int(0.95 * side) - 1;
}

struct Glyphs {
    int side = 0;
    std::vector<bool> black;  // a pixel of a glyph, row by row
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < side && y < side && black[size_t(y) * side + x]; }
    bool besideOne(int x, int y) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (at(x + dx, y + dy)) return true;
        return false;
    }
    int countIn(int x0, int y0, int x1, int y1) const
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += at(x, y);
        return count;
    }
};

// The texts' black pixels over the grey surface, where nothing else is black.
Glyphs findGlyphs(const Image& overGrey)
{
    Glyphs glyphs;
    glyphs.side = overGrey.width;
    glyphs.black.assign(size_t(overGrey.width) * overGrey.height, false);
    for (int y = 0; y < overGrey.height; ++y)
        for (int x = 0; x < overGrey.width; ++x)
            glyphs.black[size_t(y) * overGrey.width + x] = !isOffTheTexts(x, y, overGrey.width) && isBlack(overGrey.at(x, y));
    return glyphs;
}

// Pixels of the texts' part that break the rule: black on a glyph, white beside one, as bare elsewhere.
int countWrongPixels(const Image& shown, const Image& bare, const Glyphs& glyphs, std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            if (isOffTheTexts(x, y, shown.width)) continue;
            const Rgb c = shown.at(x, y);
            const bool right = glyphs.at(x, y)          ? isBlack(c)
                               : glyphs.besideOne(x, y) ? isWhite(c)
                                                        : equal(c, bare.at(x, y));
            if (right) continue;
            if (wrong++ == 0)
                first = std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(c.red) + " " +
                        std::to_string(c.green) + " " + std::to_string(c.blue);
        }
    return wrong;
}

// Every surface as a frame of its own, with the texts or without them, exported as PNGs.
std::vector<Image> exportSurfaces(const TempDir& dir, const std::string& name, const std::string& items,
                                  const std::vector<std::string>& options)
{
    for (size_t k = 0; k < std::size(SURFACE_COLOURS); ++k)
        dir.write(name + "/s" + std::to_string(k) + ".off", surface(SURFACE_COLOURS[k], items));
    dir.makeDirectory(name + "_out");
    std::vector<std::string> command{MESHREEL_BINARY, "--export", name + "_out/f%d.png", "--strip"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(name);
    const RunResult run = runProgram(command, dir.path(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Image> pictures;
    for (size_t k = 0; k < std::size(SURFACE_COLOURS); ++k)
        pictures.push_back(readPng(dir.path() + "/" + name + "_out/f" + std::to_string(k + 1) + ".png"));
    return pictures;
}

TEST(TextOutline, TextsAreBlackWithAWhiteOutlineOverAnySurface)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
    } cases[] = {
        {"128", {"--size", "128"}},
        {"400", {"--size", "400"}},
        {"128 antialiased", {"--size", "128", "--antialias", "3"}},
    };
    TempDir dir;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "m" + std::to_string(run++);
        const std::vector<Image> shown = exportSurfaces(dir, name, TEXTS, c.options);
        const std::vector<Image> bare = exportSurfaces(dir, name + "_bare", "", c.options);
        const Glyphs glyphs = findGlyphs(shown[GREY_SURFACE]);
        const int side = glyphs.side;
        // each text has its glyphs: the time label low on the left, the values left of the
        // bar, the title above it
        EXPECT_GT(glyphs.countIn(0, int(0.85 * side), int(0.3 * side), int(0.95 * side)), 5) << "time label";
        EXPECT_GT(glyphs.countIn(int(0.6 * side), int(0.3 * side), int(0.9 * side) - 2, int(0.8 * side)), 20)
            << "values";
        EXPECT_GT(glyphs.countIn(int(0.5 * side), 0, side, int(0.2 * side) - 2), 10) << "title";
        for (size_t k = 0; k < std::size(SURFACE_COLOURS); ++k) {
            SCOPED_TRACE(SURFACE_COLOURS[k]);
            std::string first;
            EXPECT_EQ(countWrongPixels(shown[k], bare[k], glyphs, first), 0) << "first at " << first;
        }
    }
}

}  // namespace
