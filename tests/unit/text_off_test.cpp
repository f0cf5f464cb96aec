// The text OFF reader: prescan of the first two lines, records one per line as fgets cuts
// them, opacity, the index and colour checks, short files and files changed after the prescan.
#include "movie_fixture.h"
#include "render/render.h"

#include <cmath>

namespace {

//  2
//  | \      one facet in colour 4, its line ending in opacity 0.25
//  0---1
const char* const TRIANGLE_RECORDS =
    "0 0 0\n"
    "1 0 0\n"
    "0 1 0\n"
    "3 0 1 2 4 0.25\n";

// Vertices lie in one flat array, three floats each, so vertex k starts at 3 * k. The comparison
// is exact, which suits coordinates such as 1 or 0.5 that a float holds without rounding. A
// mismatch is reported and the test goes on, so the caller must have loaded a frame with more than
// k vertices before it calls this.
void expectVertex(const FrameRecord& record, int k, float x, float y, float z)
{
    EXPECT_EQ(record.vertices[3 * k], x) << "vertex " << k;
    EXPECT_EQ(record.vertices[3 * k + 1], y) << "vertex " << k;
    EXPECT_EQ(record.vertices[3 * k + 2], z) << "vertex " << k;
}

void expectFacet(const FrameRecord& record, int k, int i, int j, int l)
{
    EXPECT_EQ(record.facets[3 * k], i) << "facet " << k;
    EXPECT_EQ(record.facets[3 * k + 1], j) << "facet " << k;
    EXPECT_EQ(record.facets[3 * k + 2], l) << "facet " << k;
}

// A facet's colour takes four floats, so facet k starts at 4 * k and its alpha sits at 4 * k + 3.
// The red, green and blue come from the caller, usually a palette row, while alpha is passed on
// its own because the reader sets it apart from the colour.
void expectColor(const FrameRecord& record, int k, const float* rgb, float alpha)
{
    for (int c = 0; c < 3; ++c) EXPECT_EQ(record.facetColors[4 * k + c], rgb[c]) << "facet " << k;
    EXPECT_EQ(record.facetColors[4 * k + 3], alpha) << "facet " << k;
}

// What a load says of a file with facets of four corners; "%s" stands for the file's path.
const std::string CORNERS_TOLD =
    "meshreel: %s has facets with 4 corners; only triangles are drawn, from the first three numbers after "
    "the count; meshreel-import triangulates such a file.\n";

// One file that must end the program, shared by the tests of the first two lines and of the
// records. Both the exit code and the whole message are compared, so any change to the wording,
// the leading newlines or the final newline shows up here.
struct FailureCase {
    const char* name;
    std::string content;
    int exitCode;
    std::string message;  // "%s" stands for the file's path
};

// Only the first "%s" is replaced, and a message without one comes back unchanged. The index
// messages for facets rely on that, as they name no file. A text that names the path twice needs a
// loop instead.
std::string withPath(std::string message, const std::string& path)
{
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, path);
    return message;
}

}  // namespace

// The third line would be a poor vertex record, so passing shows that the prescan stops after the
// counts. The counts line opens with blanks, mixes a tab with spaces and ends in a word: the three
// numbers are still taken, and what follows them is ignored.
TEST(TextOff, PrescanTakesOptionsAndCountsAndReadsNoFurther)
{
    TempDir dir;
    startMovie({dir.write("a.off", "OFF OPACITY TEXT 0.1 0.2 0.3 \"t\"\n  4\t2 1 extra\nnot a vertex\n")});
    prescanTextOff(viewer.options.fileNames[0].c_str(), 0);
    const FrameRecord& record = frameTable[0];
    EXPECT_EQ(record.vertexCount, 4);
    EXPECT_EQ(record.facetCount, 2);
    EXPECT_EQ(record.edgeCount, 1);
    EXPECT_EQ(record.hasOpacity, 1);
    // A text file leaves the length at 0. The binary case further down gets its true size here.
    EXPECT_EQ(record.fileLength, 0);
    // An assertion that leaves the test, since the next line reads through this pointer.
    ASSERT_NE(record.labels[0], nullptr);
    EXPECT_STREQ(record.labels[0]->text, "t");
}

// These failures end with code 2, while a file that can't be opened or a bad record ends with 1.
// The prescan is called directly, so no memory for frames is involved.
TEST(TextOff, BadFirstTwoLinesEndTheProgram)
{
    const std::string noOff = "%s is not an OFF file; bad first line, no OFF.\n";
    const std::string noCounts = "%s is not an OFF file; missing counts on line 2.\n";
    const FailureCase cases[] = {
        {"empty file", "", 2, noOff},
        {"lower case", "off\n3 1 0\n", 2, noOff},
        {"no second line", "OFF\n", 2, noCounts},
        {"two counts", "OFF\n3 1\n", 2, noCounts},
        {"a word among counts", "OFF\n3 x 1\n", 2, noCounts},
        {"comments only", "# no header\n\n  # nor counts\n", 2, noOff},
        // the header is the first line that is not a comment, whatever the comment holds
        {"OFF in a comment", "# OFF\n3 1 0\n", 2, noOff},
        {"counts in a comment", "OFF\n# 3 1 0\n", 2, noCounts},
        // the first 1999 characters are line 1, the rest of it is line 2
        {"header of 2001 characters", "OFF" + std::string(1996, 'x') + "yz\n3 1 0\n", 2, noCounts},
        {"negative vertices", "OFF\n-1 0 0\n", 2,
         "%s is not an OFF file; negative counts: -1 vertices, 0 facets, 0 edges.\n"},
        {"negative edges", "OFF\n3 1 -2\n", 2,
         "%s is not an OFF file; negative counts: 3 vertices, 1 facets, -2 edges.\n"},
    };
    for (const FailureCase& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.off", c.content);
        startMovie({path});
        const FatalExit fatal = fatalExitOf([&] { prescanTextOff(path.c_str(), 0); });
        EXPECT_EQ(fatal.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(fatal.message, withPath(c.message, path)) << c.name;
    }
}

TEST(TextOff, HeaderAndCountsAreTheFirstLinesThatAreNotBlankOrComments)
{
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"header of 1998 characters", "OFF" + std::string(1995, 'x') + "\n3 1 0\n"},
        // the newline alone makes a blank line after the first 1999 characters
        {"header of 1999 characters", "OFF" + std::string(1996, 'x') + "\n3 1 0\n"},
        {"blank line before the counts", "OFF OPACITY\n\n \t\r\n3 1 0\n"},
        {"comments before the header and the counts", "# written by hand\n\n  #OFF SMOOTH\nOFF OPACITY\n# V F E\n3 1 0\n"},
        {"a comment longer than a line buffer", "#" + std::string(2500, 'c') + " 9 9 9\nOFF OPACITY\n3 1 0\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.off", c.content);
        startMovie({path});
        prescanTextOff(path.c_str(), 0);
        EXPECT_EQ(frameTable[0].vertexCount, 3) << c.name;
        EXPECT_EQ(frameTable[0].facetCount, 1) << c.name;
        // The expected flag is worked out from the text itself. This holds because in these cases
        // the word OPACITY stands only in a header line, never in a comment; a new case with it in
        // a comment would need its own expectation.
        EXPECT_EQ(frameTable[0].hasOpacity, c.content.find("OPACITY") != std::string::npos) << c.name;
        // One case hides SMOOTH in a comment that looks like a header. The switch must stay unset,
        // which shows that options are taken from the real header alone.
        EXPECT_EQ(viewer.display.smoothShading, SWITCH_UNSET) << c.name;
    }
}

// Here the message is the path followed by the system's own text for a file that does not exist,
// with no program name in front, and the exit code is 1 instead of the 2 given for a malformed
// header.
TEST(TextOff, MissingFileGivesTheSystemReport)
{
    TempDir dir;
    const std::string path = dir.path() + "/gone.off";
    startMovie({path});
    const FatalExit fatal = fatalExitOf([&] { prescanTextOff(path.c_str(), 0); });
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_EQ(fatal.message, path + ": No such file or directory\n");
}

// A small frame read in full: its third vertex, its facet, the facet's colour and opacity, and
// what the load says.
TEST(TextOff, SmallFramesReadAsTheirRecordsSay)
{
    // Only the third vertex varies between the cases, since the quadrilateral's lies at (1, 1, 0).
    // The colour is a pointer to a palette row, so the expectation follows the palette if its
    // values change.
    const struct Case {
        const char* name;
        std::string content;
        float thirdVertex[3];
        const float* color;
        float alpha;
        int hasOpacity;
        std::string told;  // "%s" stands for the file's path
    } cases[] = {
        {"opaque without OPACITY", std::string("OFF\n3 1 0\n") + TRIANGLE_RECORDS, {0, 1, 0}, palette[4], 1, 0, ""},
        {"the facet's opacity with OPACITY", std::string("OFF OPACITY\n3 1 0\n") + TRIANGLE_RECORDS, {0, 1, 0},
         palette[4], 0.25f, 1, ""},
        // the count is told, and the picture stays: the first three corners, the fourth as colour
        {"quadrilateral as its first triangle", "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3 5\n", {1, 1, 0},
         palette[3], 1, 0, CORNERS_TOLD},
        {"carriage returns as white space", "OFF\r\n3 1 0\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n3 0 1 2 4\r\n", {0, 1, 0},
         palette[4], 1, 0, ""},
        {"records after the last edge never read",
         std::string("OFF\n3 1 0\n") + TRIANGLE_RECORDS + "3 0 1 99 99\nrubbish\n", {0, 1, 0}, palette[4], 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The capture must start before the load, as the notes on corners are written while the
        // records are read. It must also be ended by fetching the text before the next round,
        // because the test library allows one capture of a stream at a time.
        testing::internal::CaptureStderr();
        const FrameRecord& record = loadOneFrame(dir, c.content);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), withPath(c.told, dir.path() + "/frame.off"));
        EXPECT_EQ(record.facetCount, 1);
        expectVertex(record, 1, 1, 0, 0);
        expectVertex(record, 2, c.thirdVertex[0], c.thirdVertex[1], c.thirdVertex[2]);
        expectFacet(record, 0, 0, 1, 2);
        expectColor(record, 0, c.color, c.alpha);
        EXPECT_EQ(record.hasOpacity, c.hasOpacity);
    }
}

// With 3 vertices, 1 facet and 1 edge the offsets in four-byte steps are: vertices at 0, normals
// at 9, corners at 18, colours at 21 and edge ends at 25. The corner and edge arrays are integers,
// and the casts to float pointers only bring their addresses to the same unit for comparison.
TEST(TextOff, LoadLaysTheArraysOutBackToBack)
{
    TempDir dir;
    const FrameRecord& record = loadOneFrame(dir, std::string("OFF\n3 1 1\n") + TRIANGLE_RECORDS + "2 1 2 7\n");
    const float* slot = record.vertices;
    EXPECT_EQ(record.normals, slot + 9);
    EXPECT_EQ(reinterpret_cast<const float*>(record.facets), slot + 18);
    EXPECT_EQ(record.facetColors, slot + 21);
    EXPECT_EQ(reinterpret_cast<const float*>(record.edges), slot + 25);
    expectVertex(record, 1, 1, 0, 0);
    expectFacet(record, 0, 0, 1, 2);
    EXPECT_EQ(record.edges[0], 1);
    EXPECT_EQ(record.edges[1], 2);
    // The edge line "2 1 2 7" holds a count, two ends and colour 7. The ends go into the slot, and
    // the colour is seen here as one more edge in the batch for number 7.
    EXPECT_EQ(record.edgesPerColor[7], 1);
    EXPECT_EQ(record.normals[2], 1.0f);  // the triangle faces +z
}

// A number that is missing from a present line reads as 0, and reading does not run on into the
// next line to find it: the vertex "1" becomes (1, 0, 0) although "2 2" follows. Words after the
// third coordinate, here "junk 9", do no harm.
TEST(TextOff, MissingNumbersLeaveZeros)
{
    TempDir dir;
    // a vertex with one coordinate, a facet without its last corner, colour and opacity,
    // which is grey and opaque
    const FrameRecord& record = loadOneFrame(dir, "OFF OPACITY\n3 1 1\n1\n2 2\n3 3 3 junk 9\n3 1 2\n2 1\n");
    expectVertex(record, 0, 1, 0, 0);
    expectVertex(record, 1, 2, 2, 0);
    expectVertex(record, 2, 3, 3, 3);
    expectFacet(record, 0, 1, 2, 0);
    expectColor(record, 0, palette[7], 1.0f);
    // The edge line "2 1" lacks its second end and its colour, and both read as 0. This differs
    // from a facet, whose missing colour becomes palette entry 7.
    EXPECT_EQ(record.edges[0], 1);
    EXPECT_EQ(record.edges[1], 0);
    EXPECT_EQ(record.edgesPerColor[0], 1);
}

// The slot's bytes, the counts and the edge batches of a loaded frame.
std::string loadedBytes(const FrameRecord& record)
{
    // The arrays lie back to back from the vertices on, so this many bytes from there take in the
    // normals, corners, colours and edge ends too. The text is a copy and stays valid when another
    // frame is loaded.
    const int64_t need = frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount);
    std::string bytes(reinterpret_cast<const char*>(record.vertices), size_t(need));
    bytes.append(reinterpret_cast<const char*>(record.edgesPerColor), sizeof record.edgesPerColor);
    // The flag is converted so that the list has one element type. The blank after each number
    // keeps counts apart, so that 1 and 12 can't give the same text as 11 and 2.
    for (int count : {record.vertexCount, record.facetCount, record.edgeCount, int(record.hasOpacity)})
        bytes += std::to_string(count) + " ";
    return bytes;
}

TEST(TextOff, BlankAndCommentLinesAmongTheRecordsAreSkipped)
{
    //  3---2
    //  | / |    two facets with opacity and one edge
    //  0---1
    const std::string clean =
        "OFF OPACITY\n4 2 1\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 4 0.5\n3 0 2 3 1 0.25\n2 0 2 5\n";
    // Each content is the clean file with lines put in that must not count. The commented facet
    // with colour 9 is a good check: if it were read, it would take the place of the second facet
    // and the bytes would differ.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"blank line after the counts", "OFF OPACITY\n4 2 1\n\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 4 0.5\n3 0 2 3 1 0.25\n2 0 2 5\n"},
        {"comments and blank lines everywhere",
         "# a square\nOFF OPACITY\n\n# V F E\n4 2 1\n\n# vertices\n0 0 0\n  \t\n1 0 0\n#\n1 1 0\n0 1 0\n"
         "\n# facets\n3 0 1 2 4 0.5\n   # 3 0 1 2 9 0.1\n3 0 2 3 1 0.25\n\r\n# edges\n2 0 2 5\n"},
        {"CR LF blank lines", "OFF OPACITY\r\n4 2 1\r\n\r\n0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n\r\n3 0 1 2 4 0.5\r\n"
         "3 0 2 3 1 0.25\r\n\r\n2 0 2 5\r\n"},
        // the comment's tail past the 1999th character is no record
        {"a comment longer than a line buffer", "OFF OPACITY\n4 2 1\n0 0 0\n#" + std::string(2100, '#') + " 7 7 7\n"
         "1 0 0\n1 1 0\n0 1 0\n3 0 1 2 4 0.5\n3 0 2 3 1 0.25\n2 0 2 5\n"},
    };
    TempDir dir;
    const std::string expected = loadedBytes(loadOneFrame(dir, clean));
    // The box is kept as well as the bytes, because it is not part of the slot. A comment's tail
    // of "7 7 7" taken as a vertex would push the upper corner from (1, 1, 0) out to 7.
    const double low[3] = {viewer.scene.bboxMin[0], viewer.scene.bboxMin[1], viewer.scene.bboxMin[2]};
    const double high[3] = {viewer.scene.bboxMax[0], viewer.scene.bboxMax[1], viewer.scene.bboxMax[2]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRecord& record = loadOneFrame(dir, c.content);
        // Comparing inside EXPECT_TRUE keeps the raw bytes out of the failure text. Equality of
        // bytes is stricter than equality of floats, as it also tells 0 from -0.
        EXPECT_TRUE(loadedBytes(record) == expected);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(viewer.scene.bboxMin[axis], low[axis]);
            EXPECT_EQ(viewer.scene.bboxMax[axis], high[axis]);
        }
    }
}

// Each file announces two vertices, so the second one shows where the reader cut. If the long line
// leaves "4 5 6" behind, that becomes vertex 1 and "9 9 9" is never read; if it leaves only blanks
// or a newline, "9 9 9" is vertex 1.
TEST(TextOff, LinesLongerThanNineteenNinetyNineCharactersSplit)
{
    TempDir dir;
    struct Case {
        const char* name;
        size_t lineLength;  // characters before the tail
        const char* tail;   // ends the line
        float secondVertexX;
    } cases[] = {
        {"1998 characters are one record", 1998, "", 9},
        {"1999 characters leave the newline, a blank line", 1999, "", 9},
        {"the rest of a longer line is the next record", 1999, "4 5 6", 4},
        {"2500 characters split", 2495, "4 5 6", 4},
        {"a blank rest is skipped", 2500, "", 9},
    };
    for (const Case& c : cases) {
        std::string longLine = "1 2 3";
        // Padding with blanks fixes the length without adding numbers. In the 2500 character case
        // 2495 characters and the five of the tail are cut after 1999, so the rest is 496 blanks
        // and then "4 5 6".
        longLine.resize(c.lineLength, ' ');
        const FrameRecord& record = loadOneFrame(dir, "OFF\n2 0 0\n" + longLine + c.tail + "\n9 9 9\n");
        expectVertex(record, 0, 1, 2, 3);
        EXPECT_EQ(record.vertices[3], c.secondVertexX) << c.name;
    }
    // a number cut by the split reads as two
    std::string cut = std::string(1997, ' ') + "12345\n";
    const FrameRecord& record = loadOneFrame(dir, "OFF\n2 0 0\n" + cut);
    EXPECT_EQ(record.vertices[0], 12);
    EXPECT_EQ(record.vertices[3], 345);
}

// The run of blanks grows from 1 to 47 and starts again, and the numbers themselves gain digits,
// so the line lengths keep shifting. At roughly 40 characters a line the whole file is about 8
// megabytes.
TEST(TextOff, RecordsOfAFileOfSeveralMegabytesReadAsLines)
{
    TempDir dir;
    // lines of many lengths, so that records fall across the reader's blocks at every offset
    const int vertexCount = 200000;
    std::string file = "OFF\n" + std::to_string(vertexCount) + " 0 0\n";
    for (int k = 0; k < vertexCount; ++k)
        file += std::to_string(k) + std::string(size_t(1 + k % 47), ' ') + "0.5 " + std::to_string(-k) + "\n";
    const FrameRecord& record = loadOneFrame(dir, file);
    for (int k = 0; k < vertexCount; ++k) {
        const float* vertex = record.vertices + 3 * k;
        // The comparison can be exact because whole numbers below 200000 and the value 0.5 fit a
        // float without rounding.
        if (vertex[0] != float(k) || vertex[1] != 0.5f || vertex[2] != float(-k)) {
            ADD_FAILURE() << "vertex " << k << " reads " << vertex[0] << " " << vertex[1] << " " << vertex[2];
            // One wrong record tends to shift those after it, so the loop stops at the first
            // instead of reporting up to 200000 failures.
            break;
        }
    }
}

TEST(TextOff, FileEndingEarlyLeavesTheMissingRecordsZero)
{
    TempDir dir;
    // two facets and two edges announced, one facet and nothing after it present
    const FrameRecord& record = loadOneFrame(dir, "OFF\n3 2 2\n1 1 1\n2 2 2\n3 3 3\n3 0 1 2 4");
    // The last line has no newline at its end, and still counts as a full record.
    expectFacet(record, 0, 0, 1, 2);
    expectColor(record, 0, palette[4], 1.0f);
    // A facet record that is absent altogether is all zeros, with a black colour and alpha 0. That
    // is not the same as a facet line without its colour, which is grey and opaque. Its corners 0,
    // 0, 0 pass the index check only because the file has vertices.
    expectFacet(record, 1, 0, 0, 0);
    const float none[3] = {0, 0, 0};
    expectColor(record, 1, none, 0.0f);
    // The file stops among its facets, and in that case the two absent edges are still counted,
    // both under colour 0.
    EXPECT_EQ(record.edgesPerColor[0], 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record.edges[i], 0);

    // missing vertices neither move nor widen the box
    const FrameRecord& shortVertices = loadOneFrame(dir, "OFF\n3 0 0\n1 1 1\n");
    expectVertex(shortVertices, 1, 0, 0, 0);
    // The lower corner stays at 1, the x of the one vertex present. Had the two zero vertices been
    // taken in, it would be 0.
    EXPECT_EQ(viewer.scene.bboxMin[0], 1);
}

// The note belongs to the full load and not to the prescan, which never reaches the records. It is
// therefore given again each time the frame has to be read anew.
TEST(TextOff, FileEndingEarlySaysSoAtEveryFullLoad)
{
    TempDir dir;
    const std::string cut = dir.write("0.off", "OFF\n3 2 2\n1 1 1\n2 2 2\n3 3 3\n3 0 1 2 4");
    const std::string whole = dir.write("1.off", std::string("OFF\n3 1 0\n") + TRIANGLE_RECORDS);
    startMovie({cut, whole});
    prescanMovie();
    testing::internal::CaptureStdout();
    sizeFrameCache();
    // The memory figure is replaced after the sizing and before the allocation, so that the
    // allocation works with room for a single slot.
    frameCache.availableMemory = memoryForSlots(1);
    allocateMovieMemory();
    testing::internal::GetCapturedStdout();
    // one slot, so frame 0 is read in full again after frame 1
    testing::internal::CaptureStderr();
    for (int frame : {0, 1, 0}) makeFrameResident(frame);
    // The header announces 3 + 2 + 2 = 7 records, and the file holds 3 vertices and 1 facet, which
    // makes 4. Loading frames 0, 1, 0 gives the line twice, and the complete frame 1 adds nothing
    // between.
    const std::string line = "meshreel: " + cut + " ends after 4 of its 7 vertex, facet and edge records\n";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line + line);
}

TEST(TextOff, FileEndingEarlyCountsOnlyItsDataRecords)
{
    // blank and comment lines are no records: they neither hide the missing ones nor add to
    // the count the line gives
    struct Case {
        const char* text;
        const char* line;
    };
    // Which line is given depends on where the data stops. If a vertex or facet is missing, the
    // line gives present and announced records, as in 2 of 3 + 1 + 0 = 4. If only the edges are
    // missing, and all of them, the file is taken as standard OFF and drawn without edges. The
    // last case has no vertices, so edges read as zeros there would have failed the index check.
    const Case cases[] = {
        {"OFF\n3 2 2\n# the vertices\n1 1 1\n\n2 2 2\n3 3 3\n# the facets\n3 0 1 2 4",
         " ends after 4 of its 7 vertex, facet and edge records\n"},
        {"OFF\n3 1 0\n# one\n# two\n1 1 1\n2 2 2\n", " ends after 2 of its 4 vertex, facet and edge records\n"},
        {"OFF\n3 1 0\n# one\n1 1 1\n\n2 2 2\n3 3 3\n# two\n3 0 1 2 4\n", ""},
        // standard OFF's edge count, with no edge records after the facets
        {"OFF\n3 1 2\n# one\n1 1 1\n2 2 2\n3 3 3\n3 0 1 2 4\n\n",
         " gives 2 edges but no edge records (standard OFF counts edges without listing them); drawn without edges\n"},
        {"OFF\n0 0 1\n", " gives 1 edges but no edge records (standard OFF counts edges without listing them); drawn without edges\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        testing::internal::CaptureStderr();
        loadOneFrame(dir, c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        // An empty line marks a complete file, for which the load must say nothing at all.
        if (*c.line)
            EXPECT_EQ(err, "meshreel: " + dir.path() + "/frame.off" + c.line);
        else
            EXPECT_EQ(err, "");
    }
}

TEST(TextOff, EmptyFrameLoads)
{
    TempDir dir;
    const FrameRecord& record = loadOneFrame(dir, "OFF\n0 0 0\n");
    EXPECT_EQ(record.vertexCount, 0);
    // With all counts at 0 each array has no length, so the later arrays start at the same address
    // as the first.
    EXPECT_EQ(record.normals, record.vertices);
    EXPECT_EQ(reinterpret_cast<float*>(record.edges), record.vertices);
    for (int count : record.edgesPerColor) EXPECT_EQ(count, 0);
}

// With 3 vertices the valid indices are 0 to 2, so an index equal to the count is already refused.
// In "3 -1 3 0 0" the corners are -1, 3 and 0, and the message speaks of the large one although
// the negative one comes first. An absent facet has corners 0, which is too large when there are
// no vertices.
TEST(TextOff, BadFacetsAndEdgesEndTheFullLoad)
{
    const std::string tooLarge =
        "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n";
    const std::string negative = "\n\nmeshreel FATAL ERROR: A vertex of a facet has a negative index.\n\n";
    const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
    const FailureCase cases[] = {
        {"corner equal to V", "OFF\n3 1 0\n" + vertices + "3 0 1 3 0\n", 1, tooLarge},
        {"too large is reported before negative", "OFF\n3 1 0\n" + vertices + "3 -1 3 0 0\n", 1, tooLarge},
        {"negative corner", "OFF\n3 1 0\n" + vertices + "3 0 -1 2 0\n", 1, negative},
        {"no vertices, a missing facet", "OFF\n0 1 0\n", 1, tooLarge},
        {"facet colour 16", "OFF\n3 1 0\n" + vertices + "3 0 1 2 16\n", 1,
         "\n\nmeshreel FATAL ERROR: A facet in %s has colour number 16; colour numbers run from 0 to 15.\n\n"},
        {"facet colour -1", "OFF\n3 1 0\n" + vertices + "3 0 1 2 -1\n", 1,
         "\n\nmeshreel FATAL ERROR: A facet in %s has colour number -1; colour numbers run from 0 to 15.\n\n"},
        {"edge colour 16", "OFF\n3 0 1\n" + vertices + "2 0 1 16\n", 1,
         "\n\nmeshreel FATAL ERROR: An edge in %s has colour number 16; colour numbers run from 0 to 15.\n\n"},
        {"edge end equal to V", "OFF\n3 0 1\n" + vertices + "2 0 3 1\n", 1,
         "\n\nmeshreel FATAL ERROR: An edge in %s has vertex index 3, but the file has 3 vertices.\n\n"},
        {"negative edge end", "OFF\n3 0 1\n" + vertices + "2 -1 0 1\n", 1,
         "\n\nmeshreel FATAL ERROR: An edge in %s has vertex index -1, but the file has 3 vertices.\n\n"},
        // a missing edge record is no edge (standard OFF lists none); a line without its ends reads zeros
        {"no vertices, an edge line without its ends", "OFF\n0 0 1\n2\n", 1,
         "\n\nmeshreel FATAL ERROR: An edge in %s has vertex index 0, but the file has 0 vertices.\n\n"},
    };
    for (const FailureCase& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.off", c.content);
        // Opening the movie happens outside the guarded call, so the failure must come from the
        // full load below. The prescan accepts these files because their first two lines are in
        // order.
        openTestMovie({path});
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(fatal.message, withPath(c.message, path)) << c.name;
    }
}

// The slots are sized from the counts seen at start-up, at 24 bytes a vertex and 28 a facet. The
// first file needs 3 * 24 + 28 = 100 bytes, the changed one 4 * 24 + 28 = 124. Without this check
// the extra vertex would be written past the slot's end.
TEST(TextOff, FileChangedAfterThePrescanIsRefused)
{
    TempDir dir;
    const std::string path = dir.write("a.off", std::string("OFF\n3 1 0\n") + TRIANGLE_RECORDS);
    openTestMovie({path});
    dir.write("a.off", std::string("OFF\n4 1 0\n") + TRIANGLE_RECORDS + "5 5 5\n");
    FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_EQ(fatal.message, "\nmeshreel error: " + path +
                                 " has changed since start-up: it needs 124 bytes, but a frame slot holds 100\n\n");

    // Opening again takes the counts of the file as it now stands, so the next change is measured
    // against those. The load reads the header anew and applies the same count check as the
    // prescan, which is why this ends with code 2 and the prescan's wording.
    openTestMovie({path});
    dir.write("a.off", "OFF\n-3 1 0\n");
    fatal = fatalExitOf([] { makeFrameResident(0); });
    EXPECT_EQ(fatal.exitCode, 2);
    EXPECT_EQ(fatal.message, path + " is not an OFF file; negative counts: -3 vertices, 1 facets, 0 edges.\n");
}

// The slot size is not the only limit. Nine vertices and one facet give 9 * 24 + 28 = 244 bytes,
// and three of each need only 3 * 24 + 3 * 28 = 156, so the size check lets the new file through.
// The drawing buffers, however, were made for one facet, and that second check refuses it.
TEST(TextOff, FileWithMoreFacetsAfterThePrescanIsRefusedEvenWhenItFitsTheSlot)
{
    TempDir dir;
    // Nine blank lines stand in for the vertices. This is enough because opening reads only the
    // header and the counts, and the file is replaced before its records are wanted.
    const std::string path = dir.write("a.off", "OFF\n9 1 0\n" + std::string(9, '\n') + "3 0 1 2 1\n");
    openTestMovie({path});
    // 3 vertices and 3 facets need 156 bytes of the slot's 244
    dir.write("a.off", std::string("OFF\n3 3 0\n") + TRIANGLE_RECORDS + "3 0 1 2 1\n3 0 1 2 1\n");
    const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_EQ(fatal.message, "\nmeshreel error: " + path +
                                 " has changed since start-up: it has 3 facets, but the drawing buffers hold 1\n\n");
}

// The movie is opened in the usual way, without naming a reader, so the word BINARY in the first
// line must make the choice. The other options on that line still take effect, as LOOP does here.
TEST(TextOff, BinaryFirstLineHandsTheFileToTheBinaryReader)
{
    TempDir dir;
    const std::string path = dir.write("a.off", binaryOff("OFF BINARY LOOP\n", triangleWords(false)));
    openTestMovie({path});
    // The header line has 16 characters with its newline, and 3 + 9 + 5 + 4 = 21 words of four
    // bytes follow, which gives 100 bytes.
    EXPECT_EQ(frameTable[0].fileLength, int64_t(16 + 4 * (3 + 9 + 5 + 4)));
    EXPECT_EQ(viewer.movie.playMode, PLAY_LOOP);
    makeFrameResident(0);
    expectVertex(frameTable[0], 1, 1, 0, 0);
    expectColor(frameTable[0], 0, palette[4], 1.0f);
}

// The box is the union of both frames, taken axis by axis. A NaN leaves out only its own
// coordinate: the vertex "-1 0.5 nan" still moves the lower x to -1, while both z limits come from
// frame 0.
TEST(TextOff, BoundingBoxGrowsOverEveryFullLoad)
{
    TempDir dir;
    openTestMovie({dir.write("0.off", "OFF\n2 0 0\n0 0 0\n1 1 1\n"), dir.write("1.off", "OFF\n2 0 0\n-1 0.5 nan\n2 0 0\n")});
    makeFrameResident(0);
    makeFrameResident(1);
    const double low[3] = {-1, 0, 0}, high[3] = {2, 1, 1};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(viewer.scene.bboxMin[axis], low[axis]);
        EXPECT_EQ(viewer.scene.bboxMax[axis], high[axis]);
    }
}

TEST(TextOff, InfiniteCoordinatesLeaveTheBoundingBoxAndTheFittedViewFinite)
{
    TempDir dir;
    // a fuzzer's find: the -inf once made the box infinite and the fitted view NaN
    openTestMovie({dir.write("0.off", "OFF\n2 0 0\n0e38 -inf C5 +"), dir.write("1.off", "OFF\n2 0 0\n-1 inf 1e38\n2 -inf -1\n")});
    makeFrameResident(0);
    makeFrameResident(1);
    // Each y that is present is infinite and is passed over, so that axis keeps its start values,
    // the minimum above the maximum. The other axes of the same vertices do count. The upper z is
    // written as a float turned into a double, because 1e38 is rounded when it is stored as a
    // float.
    const double low[3] = {-1, 1e30, -1}, high[3] = {2, -1e30, double(1e38f)};
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(viewer.scene.bboxMin[axis], low[axis]) << "axis " << axis;
        EXPECT_EQ(viewer.scene.bboxMax[axis], high[axis]) << "axis " << axis;
    }
    // The fit has to cope with one inverted side of -2e30 and one of about 1e38 at once.
    fitView();
    for (double element : viewer.view.viewMatrix) EXPECT_TRUE(std::isfinite(element));
    EXPECT_TRUE(std::isfinite(viewer.view.clipPlane[3]));
}

// A colour of 0 that is written out must stay 0 and must not be mistaken for a missing one, which
// gives 7. In the last case "0xff0000" is read as the number 0, and reading stops at the x.
TEST(TextOff, FacetWithoutItsColourIsGreyAndOpaque)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        int colour;
        float alpha;
    } cases[] = {
        {"plain triangle", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 7, 1.0f},
        {"no opacity with OPACITY", "OFF OPACITY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n", 4, 1.0f},
        {"nothing after the colour line's corners", "OFF OPACITY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2   \r\n", 7, 1.0f},
        {"colour given", "OFF OPACITY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0 0.5\n", 0, 0.5f},
        // without the keyword a true colour is a colour number and whatever follows it
        {"hexadecimal without TRUECOLOR", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 0xff0000\n", 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRecord& record = loadOneFrame(dir, c.content);
        expectColor(record, 0, palette[c.colour], c.alpha);
        // This stays false even for the facet with opacity 0.5. The flag concerns alpha that comes
        // from a true colour, not the opacity switched on by the keyword.
        EXPECT_FALSE(record.hasTranslucentColor);
    }
}

TEST(TextOff, PolygonsAndFractionColoursAreToldOncePerLoad)
{
    const std::string square = "OFF\n5 2 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n";
    const std::string fractions =
        "meshreel: %s gives facet colours as fractions; a colour is a number from 0 to 15, or 0xRRGGBB with "
        "TRUECOLOR; meshreel-import converts such a file.\n";
    // The notes look at the corner count and at the way the colour field is written. "1.0" is a
    // fraction because of its point, whatever its value, while the 0.5 in "3 0 2 3 4 0.5" stands
    // after the colour and is not remarked on. A later facet with 5 corners adds nothing once 4
    // has been told.
    struct Case {
        const char* name;
        std::string facets;
        std::string told;
    } cases[] = {
        {"triangles", "3 0 1 2 4\n3 0 2 3 4 0.5\n", ""},
        {"quadrilaterals", "4 0 1 2 3\n4 0 1 2 3\n", CORNERS_TOLD},
        {"the first odd count is named", "3 0 1 2 4\n4 0 1 2 3\n5 0 1 2 3 4\n", CORNERS_TOLD},
        {"pentagon", "5 0 1 2 3 4\n3 0 1 2 4\n",
         "meshreel: %s has facets with 5 corners; only triangles are drawn, from the first three numbers after "
         "the count; meshreel-import triangulates such a file.\n"},
        {"fraction colours", "3 0 1 2 0.784 0.2 0.1 1\n3 0 1 2 1.0 0 0\n", fractions},
        {"fraction without its leading zero", "3 0 1 2 .5 .5 .5\n3 0 1 2 4\n", fractions},
        {"both, in the order found", "3 0 1 2 0.5 0.5 0.5\n4 0 1 2 3 0.5 0.5 0.5\n", fractions + CORNERS_TOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.write("a.off", square + c.facets);
        openTestMovie({path});
        testing::internal::CaptureStderr();
        makeFrameResident(0);
        std::string told = c.told;
        // One case joins two notes and so holds the path twice, which a single replacement would
        // not cover. The loop needs a path without "%s" in it, or it would never end.
        for (size_t at; (at = told.find("%s")) != std::string::npos;) told.replace(at, 2, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), told);
    }
}

TEST(TextOff, TrueColorFacetsTakeTheirHexadecimalColour)
{
    const std::string triangle = "3 4 1\n0 0 0\n1 0 0\n0 1 0\n";
    // Each pair of digits is divided by 255, so 0x80 is 128 / 255, about 0.502, and 0xff is
    // exactly 1.
    const float orange[3] = {1, 128 / 255.0f, 0}, blue[3] = {0x20 / 255.0f, 0x60 / 255.0f, 1}, black[3] = {0, 0, 0};
    TempDir dir;

    // alone, the word's alpha is the facet's, and a translucent one makes the frame blended
    const FrameRecord& own = loadOneFrame(dir, "OFF TRUECOLOR\n" + triangle +
                                                   "3 0 1 2 0xff8000\n3 0 1 2 0X2060Ff80 0.25\n3 0 1 2\n"
                                                   "3 0 1 2 0x000000 0.5\n2 0 1 3\n");
    EXPECT_TRUE(own.hasTrueColor);
    expectColor(own, 0, orange, 1.0f);
    // Both the prefix and the digits may be in either case. The 0.25 after the word is ignored
    // without OPACITY, and alpha is the word's last pair, 0x80.
    expectColor(own, 1, blue, 0x80 / 255.0f);
    expectColor(own, 2, palette[7], 1.0f);
    expectColor(own, 3, black, 1.0f);
    EXPECT_TRUE(own.hasTranslucentColor);
    EXPECT_EQ(own.edgesPerColor[3], 1);  // edges keep their colour numbers

    // with OPACITY, the opacity is the alpha, as for palette colours
    const FrameRecord& withOpacity = loadOneFrame(dir, "OFF OPACITY TRUECOLOR\n" + triangle +
                                                           "3 0 1 2 0xff8000 0.75\n3 0 1 2 0x2060ff80\n3 0 1 2\n"
                                                           "3 0 1 2 0x00000000 1\n2 0 1 3\n");
    expectColor(withOpacity, 0, orange, 0.75f);
    // Now the word's own alpha of 0x80 is dropped, and as no opacity follows, the facet is opaque.
    // Likewise the last facet's word ends in 00, yet its opacity of 1 is what counts.
    expectColor(withOpacity, 1, blue, 1.0f);
    expectColor(withOpacity, 2, palette[7], 1.0f);
    expectColor(withOpacity, 3, black, 1.0f);
    EXPECT_FALSE(withOpacity.hasTranslucentColor);

    const FrameRecord& opaque = loadOneFrame(dir, "OFF TRUECOLOR\n" + triangle +
                                                      "3 0 1 2 0xff8000\n3 0 1 2 0x2060ffFF\n3 0 1 2\n"
                                                      "3 0 1 2 0x000000\n2 0 1 3\n");
    // An eight digit word does not make a frame translucent by itself: the alpha FF is 255 / 255 =
    // 1.
    EXPECT_FALSE(opaque.hasTranslucentColor);
}

TEST(TextOff, TrueColorThatIsNotSixOrEightHexadecimalDigitsEndsTheFullLoad)
{
    // The digits number 0, 3, 7, 9 and 23 in the words of wrong length. A palette number is
    // refused as well, and "#ff8000" is taken as a bad colour because a # in the middle of a
    // record starts no comment.
    const char* const fields[] = {"12", "ff8000", "0x", "0xfff", "0x1234567", "0x123456789", "0xgg0000", "#ff8000",
                                  "0x12345678901234567890123"};
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        TempDir dir;
        const std::string path =
            dir.write("a.off", "OFF TRUECOLOR\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 " + std::string(field) + " 1\n");
        openTestMovie({path});
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, 1);
        // The message shows at most 20 characters of the word. The longest one here has 25 and
        // appears as "0x123456789012345678". The " 1" that follows each word in the file is not
        // part of it.
        const std::string shown = std::string(field).substr(0, 20);
        EXPECT_EQ(fatal.message, "\n\nmeshreel FATAL ERROR: A facet in " + path + " has colour " + shown +
                                     "; with TRUECOLOR a colour is 0xRRGGBB or 0xRRGGBBAA.\n\n");
    }
}
