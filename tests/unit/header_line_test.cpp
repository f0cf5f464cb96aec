// The header options line: keywords as substrings, their guards, frame-0-only keywords, the
// numbers of CLIP and VIEW, and the TEXT labels.
#include "movie_fixture.h"

#include "core/color_maps.h"

#include <cstring>

namespace {

// Two frames whose files are never opened: the parse only needs their names and records.
void startTwoFrames()
{
    // Starting a movie also puts the display switches back to SWITCH_UNSET and the movie to
    // MOVIE_HALTED, so a test can call this again to get a fresh state for its next case.
    startMovie({"first.off", "second.off"});
}

// Meant for lines whose parse returns: an exception would leave the capture open, and googletest
// allows only one stderr capture at a time. Lines that end the program go through fatalExitOf
// instead.
std::string stderrOfParse(const char* line, int frameIndex)
{
    testing::internal::CaptureStderr();
    parseHeaderLine(line, frameIndex);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(HeaderLine, OpacityIsSetAndClearedAtEveryParse)
{
    startTwoFrames();
    parseHeaderLine("OFF OPACITY\n", 1);
    EXPECT_EQ(frameTable[1].hasOpacity, 1);
    // The flag follows the latest parse of its own frame: a line without the keyword takes it back
    // to 0, and frame 0, never parsed here, stays at 0 throughout.
    parseHeaderLine("OFF\n", 1);
    EXPECT_EQ(frameTable[1].hasOpacity, 0);
    EXPECT_EQ(frameTable[0].hasOpacity, 0);
}

TEST(HeaderLine, TrueColorIsSetAndClearedAtEveryParseApartFromOpacity)
{
    startTwoFrames();
    parseHeaderLine("OFF TRUECOLOR\n", 1);
    EXPECT_TRUE(frameTable[1].hasTrueColor);
    EXPECT_EQ(frameTable[1].hasOpacity, 0);
    // Quoted label text is searched like the rest of the line, so both keywords count here
    // although they stand only inside the quotes.
    parseHeaderLine("OFF TEXT 0 0 0 \"TRUECOLOR OPACITY\"\n", 1);
    EXPECT_TRUE(frameTable[1].hasTrueColor);
    EXPECT_EQ(frameTable[1].hasOpacity, 1);
    // The keyword is one unbroken word: with a space in it the flag from the previous parse is
    // cleared, while OPACITY on the same line still counts.
    parseHeaderLine("OFF OPACITY TRUE COLOR\n", 1);
    EXPECT_FALSE(frameTable[1].hasTrueColor);
    EXPECT_FALSE(frameTable[0].hasTrueColor);
}

TEST(HeaderLine, VertexPlacesNameTheirMapAndAreClearedAtEveryParse)
{
    startTwoFrames();
    const struct {
        const char* line;
        bool hasPlaces;
        int map;
    } cases[] = {
        {"OFF BINARY TRUECOLOR VERTEX_PLACES inferno LEGEND 0 1 \"t\" inferno\n", true, COLOR_MAP_INFERNO},
        {"OFF BINARY VERTEX_PLACES coolwarm", true, COLOR_MAP_COOLWARM},
        {"OFF BINARY VERTEX_PLACES jet\n", true, COLOR_MAP_VIRIDIS},  // a map no table has reads as the first
        {"OFF BINARY VERTEX_PLACES\n", true, COLOR_MAP_VIRIDIS},
        {"OFF BINARY VERTEX PLACES grey\n", false, COLOR_MAP_VIRIDIS},
    };
    for (const auto& c : cases) {
        parseHeaderLine(c.line, 1);
        EXPECT_EQ(frameTable[1].hasPlaces, c.hasPlaces) << c.line;
        EXPECT_EQ(frameTable[1].placeMap, c.map) << c.line;
        EXPECT_FALSE(frameTable[0].hasPlaces);
    }
}

// These switches have three states: unset, off and on. A keyword changes only an unset one, and it
// may come from any frame, here frame 1.
TEST(HeaderLine, GuardedSwitchesTurnOnOnlyFromUnset)
{
    startTwoFrames();
    parseHeaderLine("OFF BBOX SMOOTH SHOW_EDGES\n", 1);
    EXPECT_EQ(viewer.display.showBoundingBox, 1);
    EXPECT_EQ(viewer.display.smoothShading, 1);
    EXPECT_EQ(viewer.display.showEdges, 1);

    // a user's toggle to 0 survives a later parse
    viewer.display.showBoundingBox = viewer.display.smoothShading = viewer.display.showEdges = SWITCH_OFF;
    parseHeaderLine("OFF BBOX SMOOTH SHOW_EDGES\n", 0);
    EXPECT_EQ(viewer.display.showBoundingBox, 0);
    EXPECT_EQ(viewer.display.smoothShading, 0);
    EXPECT_EQ(viewer.display.showEdges, 0);
}

TEST(HeaderLine, KeywordsAreSubstringsEvenInsideLabelText)
{
    startTwoFrames();
    // PLAY is found inside DISPLAY and SMOOTH inside SMOOTHLY. The line is parsed for frame 0
    // because PLAY has no effect from other frames.
    parseHeaderLine("OFF DISPLAY TEXT 0 0 0 \"SMOOTHLY\"\n", 0);
    EXPECT_EQ(viewer.movie.playMode, PLAY_FORWARD);
    EXPECT_EQ(viewer.movie.movieState, MOVIE_RUNNING);
    EXPECT_EQ(viewer.display.smoothShading, 1);
    // case matters
    startTwoFrames();
    parseHeaderLine("OFF smooth play loop\n", 0);
    EXPECT_EQ(viewer.display.smoothShading, SWITCH_UNSET);
    EXPECT_EQ(viewer.movie.movieState, MOVIE_HALTED);
}

// The order of the words on the line does not decide. "PLAY LOOP" gives PLAY_FORWARD although LOOP
// stands last, and "CYCLE LOOP" gives PLAY_CYCLE, so LOOP is applied before the other two.
TEST(HeaderLine, PlayModeKeywordsActOnFrameZeroAndTheLastOfTableOrderWins)
{
    struct Case {
        const char* line;
        int frame;
        PlayMode playMode;
        MovieState movieState;
    } cases[] = {
        {"OFF LOOP\n", 0, PLAY_LOOP, MOVIE_RUNNING},
        {"OFF CYCLE\n", 0, PLAY_CYCLE, MOVIE_RUNNING},
        {"OFF PLAY\n", 0, PLAY_FORWARD, MOVIE_RUNNING},
        {"OFF PLAY LOOP\n", 0, PLAY_FORWARD, MOVIE_RUNNING},
        {"OFF CYCLE LOOP\n", 0, PLAY_CYCLE, MOVIE_RUNNING},
        {"OFF LOOP\n", 1, PLAY_FORWARD, MOVIE_HALTED},
        {"OFF CYCLE PLAY\n", 1, PLAY_FORWARD, MOVIE_HALTED},
    };
    for (const Case& c : cases) {
        startTwoFrames();
        // A known starting mode, which the rows for frame 1 must leave as it is. For the PLAY rows
        // it equals the expected mode, so there the movie state is what shows that the keyword
        // acted.
        viewer.movie.playMode = PLAY_FORWARD;
        parseHeaderLine(c.line, c.frame);
        EXPECT_EQ(viewer.movie.playMode, c.playMode) << c.line << " on frame " << c.frame;
        EXPECT_EQ(viewer.movie.movieState, c.movieState) << c.line << " on frame " << c.frame;
    }
}

TEST(HeaderLine, FacetsOffHidesFacetsFromFrameZeroOnly)
{
    startTwoFrames();
    parseHeaderLine("OFF FACETS_OFF\n", 1);
    EXPECT_EQ(viewer.display.showFacets, 1);
    parseHeaderLine("OFF FACETS_OFF\n", 0);
    EXPECT_EQ(viewer.display.showFacets, 0);
}

// Only the first three coefficients change sign: 1 0 0 0.5 is stored as -1 0 0 0.5. The comparison
// treats -0.0 and 0.0 as equal, so the sign of a zero is not checked.
TEST(HeaderLine, ClipStoresTheNegatedNormalAndKeepsTheShift)
{
    startTwoFrames();
    parseHeaderLine("OFF CLIP 1 0 0 0.5\n", 0);
    EXPECT_EQ(viewer.view.clipEnabled, 1);
    EXPECT_EQ(viewer.scene.headerClipGiven, 1);
    const double expected[4] = {-1, -0.0, -0.0, 0.5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.scene.headerClip[i], expected[i]);

    startTwoFrames();
    // From another frame the coefficients are still read and stored, but clipping is not switched
    // on.
    parseHeaderLine("OFF CLIP 1 2 3 4\n", 1);
    EXPECT_EQ(viewer.view.clipEnabled, 0);
    EXPECT_EQ(viewer.scene.headerClip[0], -1);
}

TEST(HeaderLine, ClipWithFewerThanFourNumbersEndsWithCodeFive)
{
    // Too few numbers, a word in place of the third, and lines that end right after the keyword or
    // a space, with and without a newline. All must take the same exit.
    const char* const lines[] = {
        "OFF CLIP 1 0 0\n", "OFF CLIP 1 0 x 2\n", "OFF CLIP\n", "OFF CLIP", "OFF CLIP 1 0 0 ",
    };
    for (const char* line : lines) {
        startTwoFrames();
        const FatalExit fatal = fatalExitOf([&] { parseHeaderLine(line, 0); });
        EXPECT_EQ(fatal.exitCode, 5) << line;
        EXPECT_EQ(fatal.message, "\nmeshreel error: need 4 clip coefficients in first line of first.off after 'CLIP'\n\n")
            << line;
    }
}

// The first complete item parsed wins, whichever frame it belongs to: frame 1's matrix stays when
// frame 0 is parsed after it. The sixteen values are stored in the order of the line.
TEST(HeaderLine, CompleteViewIsTakenOnceFromAnyFrame)
{
    startTwoFrames();
    EXPECT_EQ(stderrOfParse("OFF VIEW 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n", 1), "");
    EXPECT_EQ(viewer.scene.headerViewGiven, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewer.scene.headerView[i], i + 1);
    // once given, later items are not looked at, not even a short one
    EXPECT_EQ(stderrOfParse("OFF VIEW 9\n", 0), "");
    EXPECT_EQ(viewer.scene.headerView[0], 1);
}

// The counts are those sscanf would return: 0 when the first word is not a number, -1 (EOF) when
// the line ends before any word. In the last case the quote stops the reading after 15 values.
TEST(HeaderLine, ShortViewIsReportedWithItsCountAndTheRunGoesOn)
{
    struct Case {
        const char* line;
        int count;
    } cases[] = {
        {"OFF VIEW 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n", 15},
        {"OFF VIEW x 1 2\n", 0},
        {"OFF VIEW   \n", -1},
        {"OFF VIEW", -1},
        {"OFF VIEW 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 \"16\"\n", 15},
    };
    for (const Case& c : cases) {
        startTwoFrames();
        const std::string expected =
            "\nmeshreel error: only " + std::to_string(c.count) + " values for view matrix in second.off\n\n";
        EXPECT_EQ(stderrOfParse(c.line, 1), expected) << c.line;
        // A short item must leave this flag at 0, otherwise the complete item parsed after the
        // loop would be skipped.
        EXPECT_EQ(viewer.scene.headerViewGiven, 0) << c.line;
    }
    // a later frame's complete item is still taken
    EXPECT_EQ(stderrOfParse("OFF VIEW 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2\n", 0), "");
    EXPECT_EQ(viewer.scene.headerViewGiven, 1);
    EXPECT_EQ(viewer.scene.headerView[15], 2);
}

TEST(HeaderLine, TextItemsBecomeLabels)
{
    startTwoFrames();
    // The second item gives one number before its quote, so only x is set and y and size stay 0.
    parseHeaderLine("OFF TEXT 0.1 0.2 0.05 \"Time 1\" TEXT 0.5 \"only x\"\n", 1);
    const TextLabel* first = frameTable[1].labels[0];
    const TextLabel* second = frameTable[1].labels[1];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->x, 0.1);
    EXPECT_EQ(first->y, 0.2);
    EXPECT_EQ(first->size, 0.05);
    EXPECT_STREQ(first->text, "Time 1");
    EXPECT_EQ(second->x, 0.5);
    EXPECT_EQ(second->y, 0);
    EXPECT_EQ(second->size, 0);
    EXPECT_STREQ(second->text, "only x");
    for (int i = 2; i < MAX_LABELS; ++i) EXPECT_EQ(frameTable[1].labels[i], nullptr);
}

TEST(HeaderLine, TextItemNeedsASpaceOnEachSide)
{
    // In turn: no space before the word, none after it, a letter before it, and the line ending
    // right after it.
    const char* const lines[] = {"TEXT 1 2 3 \"start\"\n", "OFF TEXT\"x\"\n", "OFF XTEXT 1 \"x\"\n",
                                 "OFF TEXT"};
    for (const char* line : lines) {
        startTwoFrames();
        parseHeaderLine(line, 0);
        EXPECT_EQ(frameTable[0].labels[0], nullptr) << line;
    }
}

TEST(HeaderLine, LabelTextEndsAtTheQuoteTheLineOrTwoHundredCharacters)
{
    startTwoFrames();
    // without a closing quote the text keeps the line's newline
    parseHeaderLine("OFF TEXT 0 0 0 \"open to the end\n", 0);
    EXPECT_STREQ(frameTable[0].labels[0]->text, "open to the end\n");

    const std::string longText(250, 'a');
    // The closing quote comes after 250 characters, so the limit of 200 ends the text first.
    parseHeaderLine(("OFF TEXT 0 0 0 \"" + longText + "\"\n").c_str(), 0);
    EXPECT_EQ(std::string(frameTable[0].labels[0]->text), std::string(200, 'a'));

    // no quote at all: an empty label, and no further items are looked for
    parseHeaderLine("OFF TEXT 1 2 3 TEXT 4 5 6\n", 0);
    ASSERT_NE(frameTable[0].labels[0], nullptr);
    EXPECT_EQ(frameTable[0].labels[0]->x, 1);
    EXPECT_STREQ(frameTable[0].labels[0]->text, "");
    EXPECT_EQ(frameTable[0].labels[1], nullptr);
}

TEST(HeaderLine, SearchForTheNextItemResumesWhereTheTextStopped)
{
    startTwoFrames();
    // the quoted " TEXT " is part of the first label's text, not an item of its own
    parseHeaderLine("OFF TEXT 0 0 0 \"a TEXT b\" TEXT 1 1 1 \"c\"\n", 0);
    EXPECT_STREQ(frameTable[0].labels[0]->text, "a TEXT b");
    ASSERT_NE(frameTable[0].labels[1], nullptr);
    EXPECT_STREQ(frameTable[0].labels[1]->text, "c");
    EXPECT_EQ(frameTable[0].labels[2], nullptr);

    // after 200 stored characters the search goes on from the 201st
    const std::string text = std::string(200, 'x') + " TEXT 7 7 7 \"tail\"";
    parseHeaderLine(("OFF TEXT 0 0 0 \"" + text + "\n").c_str(), 0);
    ASSERT_NE(frameTable[0].labels[1], nullptr);
    EXPECT_EQ(frameTable[0].labels[1]->x, 7);
    EXPECT_STREQ(frameTable[0].labels[1]->text, "tail");
}

TEST(HeaderLine, AtMostTenLabelsAndEachParseReplacesThem)
{
    startTwoFrames();
    std::string line = "OFF";
    // Eleven items, one more than the table holds. Each has its index as x, so the loop below also
    // checks that the first ten are kept in order.
    for (int i = 0; i < 11; ++i) line += " TEXT " + std::to_string(i) + " 0 0 \"" + std::to_string(i) + "\"";
    parseHeaderLine((line + "\n").c_str(), 1);
    for (int i = 0; i < MAX_LABELS; ++i) {
        ASSERT_NE(frameTable[1].labels[i], nullptr);
        EXPECT_EQ(frameTable[1].labels[i]->x, i);
    }
    // One item replaces ten labels, and the nine entries it does not fill must go back to null.
    parseHeaderLine("OFF TEXT 0.5 0.5 0.1 \"new\"\n", 1);
    EXPECT_STREQ(frameTable[1].labels[0]->text, "new");
    for (int i = 1; i < MAX_LABELS; ++i) EXPECT_EQ(frameTable[1].labels[i], nullptr);
}

TEST(HeaderLine, LegendIsReadFromFrameZeroOnly)
{
    startTwoFrames();
    // The legend is found between other keywords, and the TEXT after the map name is read as a
    // label item, not as part of the legend.
    EXPECT_EQ(stderrOfParse("OFF BINARY TRUECOLOR LEGEND -2.5 1e3 \"wall shear\" coolwarm TEXT 0 0 0.05 \"t = 1\"\n", 0), "");
    EXPECT_TRUE(viewer.scene.legendGiven);
    EXPECT_EQ(viewer.scene.legendLow, -2.5);
    EXPECT_EQ(viewer.scene.legendHigh, 1000);
    EXPECT_EQ(viewer.scene.legendTitle, "wall shear");
    EXPECT_EQ(viewer.scene.legendColorMap, COLOR_MAP_COOLWARM);
    EXPECT_FALSE(viewer.scene.legendLogScale);
    // another frame's item changes nothing; frame 0 parsed again without one drops it
    parseHeaderLine("OFF LEGEND 0 1 \"other\" grey\n", 1);
    EXPECT_EQ(viewer.scene.legendTitle, "wall shear");
    parseHeaderLine("OFF\n", 0);
    EXPECT_FALSE(viewer.scene.legendGiven);
    // The word log after the map name is optional and turns on the logarithmic scale. An empty
    // title is accepted as long as its quotes are there.
    parseHeaderLine("OFF LEGEND 0.1 100 \"\" inferno log\n", 0);
    EXPECT_TRUE(viewer.scene.legendGiven);
    EXPECT_TRUE(viewer.scene.legendLogScale);
    EXPECT_EQ(viewer.scene.legendTitle, "");
}

TEST(HeaderLine, NanAfterTheLegendsMapOrScaleAsksForTheUndefinedSwatch)
{
    const struct {
        const char* line;
        bool undefined, logScale;
    } cases[] = {
        {"OFF LEGEND 0 1 \"t\" viridis nan\n", true, false},
        {"OFF LEGEND 1 10 \"t\" viridis log nan TEXT 0 0 0.05 \"t = 1\"\n", true, true},
        {"OFF LEGEND 1 10 \"t\" viridis log\n", false, true},
        {"OFF LEGEND 0 1 \"nan\" viridis\n", false, false},
        {"OFF LEGEND 0 1 \"t\" viridis TEXT 0 0 0.05 \"nan\"\n", false, false},
    };
    for (const auto& c : cases) {
        startTwoFrames();
        parseHeaderLine(c.line, 0);
        EXPECT_TRUE(viewer.scene.legendGiven) << c.line;
        EXPECT_EQ(viewer.scene.legendUndefined, c.undefined) << c.line;
        EXPECT_EQ(viewer.scene.legendLogScale, c.logScale) << c.line;
    }
}

TEST(HeaderLine, MalformedLegendIsReportedAndTheRunGoesOnWithout)
{
    // Each line breaks one rule: nothing given, one number only, low above high, unknown map, no
    // closing quote, no quotes, a log scale starting at 0, which has no logarithm, and a bound
    // that is not a number.
    for (const char* line : {"OFF LEGEND\n", "OFF LEGEND 1 \"t\" viridis\n", "OFF LEGEND 2 1 \"t\" viridis\n",
                             "OFF LEGEND 0 1 \"t\" jet\n", "OFF LEGEND 0 1 \"t viridis\n", "OFF LEGEND 0 1 t viridis\n",
                             "OFF LEGEND 0 1 \"t\" grey log\n", "OFF LEGEND 0 nan \"t\" grey\n"}) {
        startTwoFrames();
        EXPECT_EQ(stderrOfParse(line, 0), "\nmeshreel error: need LOW HIGH \"TITLE\" MAP after 'LEGEND' in first.off\n\n")
            << line;
        EXPECT_FALSE(viewer.scene.legendGiven) << line;
    }
}
