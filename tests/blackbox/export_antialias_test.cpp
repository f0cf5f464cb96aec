// --antialias of the real binary: a triangle's border gets the colours between its two sides
// while the picture keeps its light; the strip and the labels keep their size; a picture
// larger than OpenGL draws is refused.
#include "test_support.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

// One red triangle in the plane x = 0, tilted so that its borders run at slants, under `header`.
std::string slantedTriangle(const std::string& header)
{
    return "OFF " + header + "\n3 1 0\n0 -0.9 -0.7\n0 0.8 -0.9\n0 -0.2 0.95\n3 0 1 2 4\n";
}

RunResult exportFrame(const TempDir& dir, const std::vector<std::string>& options)
{
    std::vector<std::string> command{MESHREEL_BINARY, "--export"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back("movie");
    return runProgram(command, dir.path(), 60);
}

double toLight(int byte)
{
    const double value = byte / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double toByte(double light)
{
    return 255 * (light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055);
}

// The mean of each channel over the picture, in stored levels.
std::vector<double> meanColour(const Image& image)
{
    std::vector<double> mean(3, 0);
    for (size_t i = 0; i < image.rgb.size(); ++i) mean[i % 3] += image.rgb[i];
    for (double& channel : mean) channel /= double(image.width) * image.height;
    return mean;
}

// Each n x n block of `large` averaged in light into one pixel, as a film of the scene would.
Image downsampleInLight(const Image& large, int n)
{
    Image small;
    small.width = large.width / n;
    small.height = large.height / n;
    small.rgb.resize(size_t(small.width) * small.height * 3);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 3; ++c) {
                double light = 0;
                for (int dy = 0; dy < n; ++dy)
                    for (int dx = 0; dx < n; ++dx)
                        light += toLight(large.rgb[(size_t(y * n + dy) * large.width + size_t(x * n + dx)) * 3 + c]);
                small.rgb[(size_t(y) * small.width + x) * 3 + c] = (unsigned char)std::lround(toByte(light / (n * n)));
            }
    return small;
}

std::set<std::vector<int>> coloursOf(const Image& image)
{
    std::set<std::vector<int>> colours;
    for (size_t i = 0; i < image.rgb.size(); i += 3) colours.insert({image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]});
    return colours;
}

TEST(ExportAntialias, BordersBlendAndThePictureKeepsItsLight)
{
    TempDir dir;
    dir.write("movie/f0.off", slantedTriangle(""));
    dir.makeDirectory("out");
    ASSERT_EQ(exportFrame(dir, {"out/plain%d.png"}).exitCode, 0);
    ASSERT_EQ(exportFrame(dir, {"out/large%d.png", "--size", "800"}).exitCode, 0);
    const RunResult run = exportFrame(dir, {"out/smooth%d.png", "--antialias", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Image plain = readPng(dir.path() + "/out/plain1.png");
    const Image smooth = readPng(dir.path() + "/out/smooth1.png");
    ASSERT_EQ(smooth.width, 400);
    ASSERT_EQ(smooth.height, 400);

    // without it two colours, the background and the triangle's; with it the border's pixels
    // take the three between, of a quarter, a half and three quarters of the triangle's light
    const std::set<std::vector<int>> two = coloursOf(plain);
    ASSERT_EQ(two.size(), 2u);
    const std::vector<int> background = {plain.at(2, 2).red, plain.at(2, 2).green, plain.at(2, 2).blue};
    const std::vector<int> red = {plain.at(200, 200).red, plain.at(200, 200).green, plain.at(200, 200).blue};
    std::set<std::vector<int>> allowed = two;
    for (int quarters = 1; quarters < 4; ++quarters) {
        std::vector<int> mixed(3);
        for (int c = 0; c < 3; ++c)
            mixed[c] = int(std::lround(toByte((quarters * toLight(red[c]) + (4 - quarters) * toLight(background[c])) / 4)));
        allowed.insert(mixed);
    }
    EXPECT_EQ(coloursOf(smooth), allowed);
    size_t between = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const Rgb c = smooth.at(x, y);
            const std::vector<int> colour = {c.red, c.green, c.blue};
            between += colour != background && colour != red;
        }
    // about the triangle's perimeter in pixels
    EXPECT_GT(between, 500u);

    // the picture drawn twice as large, averaged in light by this test, is the same picture
    const std::vector<double> mean = meanColour(smooth);
    const std::vector<double> expected = meanColour(downsampleInLight(readPng(dir.path() + "/out/large1.png"), 2));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], expected[c], 1.0) << "channel " << c;
    // and, at the whole picture's scale, the plain export's
    const std::vector<double> plainMean = meanColour(plain);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], plainMean[c], 1.0) << "channel " << c;
}

TEST(ExportAntialias, StripAndLabelsKeepTheirSize)
{
    TempDir dir;
    // a bitmap label and a stroke label, which at twice the size would take other glyphs
    dir.write("movie/f0.off", slantedTriangle("TEXT 0.05 0.85 0.05 \"Hq 12\" TEXT 0.5 0.1 0.08 \"wave\""));
    dir.makeDirectory("out");
    ASSERT_EQ(exportFrame(dir, {"out/plain%d.png", "--strip"}).exitCode, 0);
    for (const char* n : {"2", "3", "4"}) {
        SCOPED_TRACE(n);
        const RunResult run = exportFrame(dir, {std::string("out/aa") + n + "_%d.png", "--strip", "--antialias", n});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Image plain = readPng(dir.path() + "/out/plain1.png");
        const Image smooth = readPng(dir.path() + "/out/aa" + n + "_1.png");
        // the strip, the bottom twentieth, pixel for pixel
        const size_t stripStart = size_t(380) * 400 * 3;
        EXPECT_TRUE(std::equal(plain.rgb.begin() + stripStart, plain.rgb.end(), smooth.rgb.begin() + stripStart));
        // the labels' black pixels are the same pixels
        size_t black = 0, same = 0;
        for (int y = 0; y < 380; ++y)
            for (int x = 0; x < 400; ++x) {
                const Rgb a = plain.at(x, y), b = smooth.at(x, y);
                const bool blackA = a.red + a.green + a.blue == 0, blackB = b.red + b.green + b.blue == 0;
                black += blackA;
                same += blackA == blackB;
            }
        EXPECT_GT(black, 100u);
        EXPECT_EQ(same, size_t(380) * 400);
    }
}

TEST(ExportAntialias, APictureLargerThanOpenGlDrawsIsRefused)
{
    TempDir dir;
    dir.write("movie/f0.off", slantedTriangle(""));
    dir.makeDirectory("out");
    const RunResult run = exportFrame(dir, {"out/f%d.png", "--size", "16384", "--antialias", "4"});
    EXPECT_EQ(run.exitCode, 21);
    const std::string message = "meshreel: --size 16384 with --antialias 4 draws 65536 pixels a side, more than this OpenGL draws (";
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(0, BANNER.size()), BANNER);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/out"));
}

}  // namespace
