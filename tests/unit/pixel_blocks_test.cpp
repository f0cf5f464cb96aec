// The averaging of an antialiased picture: blocks of one colour keep it exactly, whatever
// path they take, a border's block takes the mean light, the overlay's opaque pixels win and
// the rows come out from the top.
#include "export/export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Rgba {
    unsigned char r, g, b, a;
};

// A picture of side * n pixels a side, RGBA, rows from the bottom, made by `colour(x, y)`.
template <class Colour>
std::vector<unsigned char> makeLarge(int side, int n, Colour colour)
{
    const int large = side * n;
    std::vector<unsigned char> pixels(size_t(large) * large * 4);
    for (int y = 0; y < large; ++y)
        for (int x = 0; x < large; ++x) {
            const Rgba c = colour(x, y);
            unsigned char* at = &pixels[(size_t(y) * large + x) * 4];
            at[0] = c.r, at[1] = c.g, at[2] = c.b, at[3] = c.a;
        }
    return pixels;
}

int toByte(double light)
{
    return int(std::lround(255 * (light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055)));
}

}  // namespace

// Every byte value in a block of one colour, once with one alpha (copied as it stands) and
// once with alphas that differ, as blending leaves them (averaged through the light tables).
TEST(PixelBlocks, OneColourComesBackExactly)
{
    const int side = 256;
    for (int n = 2; n <= 4; ++n)
        for (bool mixedAlpha : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (mixedAlpha ? " mixed alpha" : ""));
            const std::vector<unsigned char> large = makeLarge(side, n, [&](int x, int y) {
                const int v = x / n;
                return Rgba{(unsigned char)v, (unsigned char)(255 - v), (unsigned char)(v / 3),
                            (unsigned char)(mixedAlpha ? (x + y) % 7 * 30 : 255)};
            });
            std::vector<unsigned char> rgb(size_t(side) * side * 3);
            averagePixelBlocks({large.data(), nullptr, side, n, rgb.data()});
            for (int v = 0; v < side; ++v) {
                const unsigned char* at = &rgb[(size_t(17) * side + v) * 3];
                ASSERT_EQ(at[0], v);
                ASSERT_EQ(at[1], 255 - v);
                ASSERT_EQ(at[2], v / 3);
            }
        }
}

TEST(PixelBlocks, MixedBlocksTakeTheMeanLightOverlayWinsRowsFromTheTop)
{
    const int side = 4, n = 3;
    // the left column of each block black, the rest white; the bottom row of blocks all red
    const std::vector<unsigned char> large = makeLarge(side, n, [&](int x, int y) {
        if (y < n) return Rgba{200, 0, 0, 255};
        return x % n == 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255};
    });
    std::vector<unsigned char> overlay(size_t(side) * side * 4, 0);
    // an opaque pixel at the second column of the top row (from the bottom: row 3), and a
    // transparent one, which does not count, beside it
    unsigned char* opaque = &overlay[(size_t(3) * side + 1) * 4];
    opaque[0] = 1, opaque[1] = 2, opaque[2] = 3, opaque[3] = 255;
    overlay[(size_t(3) * side + 2) * 4] = 99;
    std::vector<unsigned char> rgb(size_t(side) * side * 3);
    averagePixelBlocks({large.data(), overlay.data(), side, n, rgb.data()});

    const int grey = toByte(2.0 / 3);  // two thirds of white's light: 213, not 170
    EXPECT_EQ(grey, 213);
    const auto pixel = [&](int x, int yFromTop) { return &rgb[(size_t(yFromTop) * side + x) * 3]; };
    EXPECT_EQ(pixel(1, 0)[0], 1);  // the overlay's
    EXPECT_EQ(pixel(1, 0)[2], 3);
    EXPECT_EQ(pixel(2, 0)[0], grey);
    EXPECT_EQ(pixel(0, 1)[1], grey);
    // the bottom row of the picture is the first row of blocks OpenGL gives
    EXPECT_EQ(pixel(3, 3)[0], 200);
    EXPECT_EQ(pixel(3, 3)[1], 0);
}
