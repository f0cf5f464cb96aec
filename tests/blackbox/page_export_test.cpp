// The export to one page, of the real binary: what it writes and says, the arrays that frames
// share stored once, label texts that cannot end the page's script, and what a full disk or a
// misplaced option ends with. The page in a browser is tested in tests/browser.
#include "test_support.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// A strip of two facets whose far corner moves with `lift`, under `header`.
std::string strip(const std::string& header, double lift, bool turnFacets = false)
{
    std::ostringstream off;
    off << "OFF " << header << "\n4 2 1\n0 0 0\n0 1 0\n0 0 1\n" << lift << " 1 1\n";
    off << (turnFacets ? "3 1 2 0 4\n3 2 1 3 1\n" : "3 0 1 2 4\n3 1 3 2 1\n") << "2 0 3 2\n";
    return off.str();
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The integers after each "key": of the page's JSON.
std::vector<std::string> numbersAfter(const std::string& text, const std::string& key)
{
    std::vector<std::string> found;
    const std::string name = "\"" + key + "\":";
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const size_t start = at + name.size();
        const size_t end = text.find_first_not_of("-0123456789", start);
        if (end > start) found.push_back(text.substr(start, end - start));
    }
    return found;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// With a display, as the user at a desktop has one.
class PageExport : public testing::Test {
protected:
    void SetUp() override { ensurePrivateDisplay(); }
    RunResult run(const std::vector<std::string>& args)
    {
        std::vector<std::string> command{MESHREEL_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        return runProgram(command, dir.path(), 60);
    }
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }
    TempDir dir;
};

TEST_F(PageExport, ExampleMovieToOnePageThatNeedsNothingBesideIt)
{
    const RunResult result = run({"--export", "wave.html", MESHREEL_EXAMPLE_MOVIE});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readText(at("wave.html"));
    char sizeLine[128];
    std::snprintf(sizeLine, sizeof sizeLine, "meshreel: the page wave.html is %.2f MB (%zu bytes)\n",
                  double(page.size()) / (1 << 20), page.size());
    EXPECT_NE(result.err.find(sizeLine), std::string::npos) << result.err;
    EXPECT_LT(page.size(), 1u << 20);
    EXPECT_NE(result.err.find("meshreel: exported 36 frames to wave.html in "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(at("wave.html.part")));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    // nothing fetched: no address but the SVG namespace the player names its strip by
    EXPECT_EQ(page.find(" src="), std::string::npos);
    EXPECT_EQ(page.find(" href="), std::string::npos);
    EXPECT_EQ(occurrences(page, "://"), occurrences(page, "http://www.w3.org/2000/svg"));
    EXPECT_EQ(numbersAfter(page, "number").size(), 36u);
    EXPECT_NE(page.find("\"text\":\"travelling wave\""), std::string::npos);
    EXPECT_NE(page.find("\"playMode\":101"), std::string::npos);  // the example's LOOP
}

TEST_F(PageExport, FramesThatShareTheirFacetsKeepOneList)
{
    struct Case {
        const char* name;
        bool turnLaterFacets;
        size_t facetLists;
    } cases[] = {{"shared", false, 1}, {"apart", true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < 3; ++f)
            dir.write(std::string(c.name) + "/f" + std::to_string(f) + ".off", strip("", 0.1 * f, c.turnLaterFacets && f > 0));
        const RunResult result = run({"--export", std::string(c.name) + ".html", c.name});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string page = readText(at(std::string(c.name) + ".html"));
        const std::vector<std::string> facets = numbersAfter(page, "facets");
        const std::vector<std::string> positions = numbersAfter(page, "positions");
        EXPECT_EQ(std::set<std::string>(facets.begin(), facets.end()).size(), c.facetLists);
        EXPECT_EQ(std::set<std::string>(positions.begin(), positions.end()).size(), 3u);
    }
}

// Between key frames eight apart a frame's positions are kept as their difference from the
// frame before, which needs as many; a frame of another size starts afresh.
TEST_F(PageExport, PositionsBuildOnTheFrameBeforeBetweenKeyFrames)
{
    for (int f = 0; f < 13; ++f) {
        std::string off = strip("", 0.1 * f);
        if (f == 3) off = "OFF\n3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n";
        dir.write("movie/f" + std::string(f < 10 ? "0" : "") + std::to_string(f) + ".off", off);
    }
    for (const char* quantize : {"", "--quantize"}) {
        SCOPED_TRACE(quantize);
        std::vector<std::string> args{"--export", "page.html", "movie"};
        if (*quantize) args.insert(args.begin(), quantize);
        const RunResult result = run(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::vector<std::string> bases = numbersAfter(readText(at("page.html")), "positionsBase");
        const std::vector<std::string> expected{"-1", "0", "1", "-1", "-1", "4", "5", "6", "7", "8", "9", "10", "-1"};
        ASSERT_EQ(bases.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bases[i], expected[i]) << "frame " << i;
    }
}

TEST_F(PageExport, LabelTextsCannotEndThePagesScript)
{
    dir.write("movie/f.off", strip("TEXT 0.1 0.1 0.05 \"a</script><b>\\\"c\\\"</b>\"", 0.5));
    const RunResult result = run({"--export", "labels.html", "movie"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readText(at("labels.html"));
    EXPECT_EQ(occurrences(page, "</script>"), 3u);  // the description's, the data's and the player's own
    EXPECT_NE(page.find("\"text\":\"a\\u003c/script>\\u003cb>\\\\\""), std::string::npos) << page.substr(0, 4000);
}

// A coordinate that is no number stays out of the box of 16-bit positions, whose JSON
// could not hold it, and is not cast to an integer.
TEST_F(PageExport, QuantizedPositionsKeepTheirBoxFiniteWhenACoordinateIsNoNumber)
{
    dir.write("movie/f.off", "OFF\n4 2 0\nnan 0 0\n0 1 0\n0 0 1\n0.5 1 1\n3 0 1 2 4\n3 1 3 2 1\n");
    const RunResult result = run({"--export", "nan.html", "--quantize", "movie"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string page = readText(at("nan.html"));
    EXPECT_NE(page.find("\"positionBox\":[0,0,0,0.5,1,1]"), std::string::npos) << page.substr(0, 3000);
    EXPECT_EQ(page.find("nan,"), std::string::npos);
    EXPECT_EQ(page.find("nan]"), std::string::npos);
}

TEST_F(PageExport, FullDiskAndMisplacedOptionsEndWithTheirMessages)
{
    dir.write("movie/f.off", strip("", 0.5));
    dir.makeDirectory("out");
    ASSERT_EQ(symlink("/dev/full", at("out/page.html.part").c_str()), 0);
    const RunResult full = run({"--export", "out/page.html", "movie"});
    EXPECT_EQ(full.exitCode, 20);
    EXPECT_NE(full.err.find("meshreel: cannot write out/page.html.part: No space left on device\n"), std::string::npos)
        << full.err;
    EXPECT_FALSE(std::filesystem::exists(at("out/page.html")));

    const RunResult png = run({"--export", "f%d.png", "--quantize", "movie"});
    EXPECT_EQ(png.exitCode, 100);
    EXPECT_EQ(png.err, BANNER + "meshreel: --quantize goes with a page, an --export OUT ending in .html\n");
}

}  // namespace
