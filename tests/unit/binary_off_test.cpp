// The binary OFF reader: the length test in either byte order with its messages and exit
// codes, the words of a full load, and files that changed after the prescan.
#include "movie_fixture.h"

namespace {

int64_t lengthOf(const std::string& firstLine, int64_t v, int64_t f, int64_t e, int wordsPerFacet)
{
    return int64_t(firstLine.size()) + 12 + 4 * (3 * v + wordsPerFacet * f + 4 * e);
}

int reversedInt(int value)
{
    uint32_t word = intWord(value);
    reverseWordBytes(&word);
    int result;
    std::memcpy(&result, &word, 4);
    return result;
}

std::string ownOrderLengthMessage(const std::string& path, int64_t expected, int64_t actual, int v, int e, int f)
{
    return "\n meshreel error: File " + path + " should be length " + std::to_string(expected) + " but is " +
           std::to_string(actual) + "\nClaims to have " + std::to_string(v) + " vertices, " + std::to_string(e) +
           " edges, " + std::to_string(f) + " facets.\n" +
           (expected > actual ? "Maybe OPACITY option on but facets don't have opacity values?\n"
                              : "Maybe OPACITY option off but facets have opacity values?\n\n");
}

// Eight corners of a unit cube, one facet on the bottom in colour 4 and one edge in colour 2.
std::vector<uint32_t> cubeWords()
{
    std::vector<uint32_t> words = {intWord(8), intWord(1), intWord(1)};
    for (int k = 0; k < 8; ++k)
        for (int axis = 0; axis < 3; ++axis) words.push_back(floatWord(float((k >> axis) & 1)));
    for (int value : {3, 0, 1, 2, 4}) words.push_back(intWord(value));
    for (int value : {2, 0, 7, 2}) words.push_back(intWord(value));
    return words;
}

void prescanOnly(const std::string& path)
{
    startMovie({path});
    prescanBinaryOff(path.c_str(), 0);
}

}  // namespace

TEST(BinaryOff, ReverseWordBytesTurnsFourBytesRound)
{
    unsigned char word[4] = {1, 2, 3, 4};
    reverseWordBytes(word);
    EXPECT_EQ(word[0], 4);
    EXPECT_EQ(word[1], 3);
    EXPECT_EQ(word[2], 2);
    EXPECT_EQ(word[3], 1);
}

TEST(BinaryOff, OwnByteOrderFileIsReadWordForWord)
{
    TempDir dir;
    const std::string path = dir.write("a.off", binaryOff("OFF\n", triangleWords(false)));
    openMovie({path}, 1);
    FrameRecord& record = frameTable[0];
    EXPECT_EQ(record.fileLength, lengthOf("OFF\n", 3, 1, 1, 5));
    EXPECT_EQ(record.swapBytes, 0);
    EXPECT_EQ(viewer.maxFileLength, record.fileLength);
    makeFrameResident(0);
    EXPECT_EQ(record.vertexCount, 3);
    EXPECT_EQ(record.vertices[3], 1.0f);
    EXPECT_EQ(record.vertices[7], 1.0f);
    EXPECT_EQ(record.facets[2], 2);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(record.facetColors[c], palette[4][c]);
    EXPECT_EQ(record.facetColors[3], 1.0f);
    EXPECT_EQ(record.edges[0], 0);
    EXPECT_EQ(record.edges[1], 1);
    EXPECT_EQ(record.edgesPerColor[2], 1);
    EXPECT_EQ(record.normals[2], 1.0f);
}

TEST(BinaryOff, OpacityHeaderAndSixWordFacetsGiveTheFacetsAlpha)
{
    TempDir dir;
    const std::string path = dir.write("a.off", binaryOff("OFF BINARY OPACITY LOOP\n", triangleWords(true)));
    openMovie({path});
    EXPECT_EQ(frameTable[0].hasOpacity, 1);
    EXPECT_EQ(viewer.playMode, PLAY_LOOP);
    EXPECT_EQ(viewer.movieState, MOVIE_RUNNING);
    makeFrameResident(0);
    EXPECT_EQ(frameTable[0].facetColors[3], 0.25f);
    EXPECT_EQ(frameTable[0].edgesPerColor[2], 1);
}

TEST(BinaryOff, OpacityKeywordAndFacetWordsThatDisagreeFailWithCodeTen)
{
    struct Case {
        const char* firstLine;
        bool withOpacity;
        int expectedWordsPerFacet;
    } cases[] = {
        {"OFF\n", true, 5},          // expected below the real length: OPACITY may be off
        {"OFF OPACITY\n", false, 6}, // expected above it: OPACITY may be on
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.off", binaryOff(c.firstLine, triangleWords(c.withOpacity)));
        const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
        EXPECT_EQ(fatal.exitCode, 10) << c.firstLine;
        const int64_t actual = lengthOf(c.firstLine, 3, 1, 1, c.withOpacity ? 6 : 5);
        EXPECT_EQ(fatal.message,
                  ownOrderLengthMessage(path, lengthOf(c.firstLine, 3, 1, 1, c.expectedWordsPerFacet), actual, 3, 1, 1))
            << c.firstLine;
    }
}

TEST(BinaryOff, ReversedFileIsFoundAndReadInTheRightOrder)
{
    TempDir dir;
    for (const char* firstLine : {"OFF\n", "OFF OPACITY\n"}) {
        std::vector<uint32_t> words = cubeWords();
        if (std::string(firstLine) != "OFF\n") words.insert(words.begin() + 3 + 24 + 5, floatWord(0.5f));
        const std::string path = dir.write("big.off", binaryOff(firstLine, words, true));
        openMovie({path}, 1);
        FrameRecord& record = frameTable[0];
        EXPECT_EQ(record.swapBytes, 1) << firstLine;
        EXPECT_EQ(record.vertexCount, 8) << firstLine;
        makeFrameResident(0);
        EXPECT_EQ(record.vertices[3 * 7 + 2], 1.0f) << firstLine;
        EXPECT_EQ(record.facets[1], 1) << firstLine;
        EXPECT_EQ(record.facetColors[3], record.hasOpacity ? 0.5f : 1.0f) << firstLine;
        EXPECT_EQ(record.edges[1], 7) << firstLine;
        EXPECT_EQ(record.edgesPerColor[2], 1) << firstLine;
    }
}

TEST(BinaryOff, ReversedSmallCountReadsNegativeAndIsNotRetried)
{
    TempDir dir;
    std::vector<uint32_t> words = {intWord(200), intWord(0), intWord(0)};
    for (int k = 0; k < 600; ++k) words.push_back(floatWord(0));
    const std::string path = dir.write("a.off", binaryOff("OFF\n", words, true));
    const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
    EXPECT_EQ(fatal.exitCode, 10);
    const int v = reversedInt(200);
    ASSERT_LT(v, 0);
    EXPECT_EQ(fatal.message, ownOrderLengthMessage(path, lengthOf("OFF\n", v, 0, 0, 5),
                                                   lengthOf("OFF\n", 200, 0, 0, 5), v, 0, 0));
}

TEST(BinaryOff, LargeCountWithWrongLengthInBothOrdersFailsWithCodeOne)
{
    TempDir dir;
    const std::string path = dir.write("a.off", binaryOff("OFF\n", {intWord(100000), intWord(1), intWord(2)}));
    const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
    EXPECT_EQ(fatal.exitCode, 1);
    const int v = reversedInt(100000), f = reversedInt(1), e = reversedInt(2);
    EXPECT_EQ(fatal.message, "File " + path + " should be length " + std::to_string(lengthOf("OFF\n", v, f, e, 5)) +
                                 " but is 16\nClaims to have " + std::to_string(v) + " vertices, " +
                                 std::to_string(e) + " edges, " + std::to_string(f) + " facets.\n");
}

TEST(BinaryOff, NegativeCountsThatAddUpToTheLengthAreRefused)
{
    TempDir dir;
    // 3 * -4 + 4 * 3 = 0 words after the counts: the length fits, the counts do not
    const std::string path = dir.write("a.off", binaryOff("OFF\n", {intWord(-4), intWord(0), intWord(3)}));
    const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
    EXPECT_EQ(fatal.exitCode, 10);
    EXPECT_EQ(fatal.message, path + " is not an OFF file; negative counts: -4 vertices, 0 facets, 3 edges.\n");
}

TEST(BinaryOff, TextFileReadAsBinaryFailsTheLengthTest)
{
    TempDir dir;
    const std::string path = dir.write("a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n");
    const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
    // "3 1 " reads as a count far above 100000, so the reversed order is tried as well
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_EQ(fatal.message.rfind("File " + path + " should be length ", 0), 0u) << fatal.message;
}

TEST(BinaryOff, EveryTruncationFailsThePrescan)
{
    TempDir dir;
    const std::string whole = binaryOff("OFF\n", triangleWords(false));
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string path = dir.write("cut.off", whole.substr(0, length));
        const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
        EXPECT_EQ(fatal.exitCode, length < 3 ? 2 : 10) << "length " << length;
    }
}

TEST(BinaryOff, FileCutAfterThePrescanIsRefusedAtEveryLength)
{
    TempDir dir;
    const std::string whole = binaryOff("OFF\n", triangleWords(false));
    const std::string path = dir.write("cut.off", whole);
    for (size_t length = 0; length < whole.size(); ++length) {
        openMovie({path}, 1);
        dir.write("cut.off", whole.substr(0, length));
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, length < 3 ? 2 : 10) << "length " << length;
        dir.write("cut.off", whole);
    }
}

TEST(BinaryOff, FileChangedAfterThePrescanIsRefused)
{
    std::vector<uint32_t> longer = triangleWords(false);
    longer.insert(longer.end(), {0, 0});
    std::vector<uint32_t> recounted = triangleWords(false);
    recounted[0] = intWord(4);
    // the same 18 words after the counts as six vertices: 144 bytes of slot instead of 112
    std::vector<uint32_t> regrown = {intWord(6), intWord(0), intWord(0)};
    regrown.resize(21, floatWord(0));
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        int exitCode;
        std::string message;  // after the path
    } cases[] = {
        {"longer than the file buffer", longer, 1,
         " has changed since start-up: it is longer than the file buffer of 88 bytes\n\n"},
        {"counts that no longer fit the length", recounted, 10, ""},
        {"counts that fit the length but not the slot", regrown, 1,
         " has changed since start-up: it needs 144 bytes, but a frame slot holds 112\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.write("a.off", binaryOff("OFF\n", triangleWords(false)));
        openMovie({path}, 1);
        dir.write("a.off", binaryOff("OFF\n", c.words));
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, c.exitCode) << c.name;
        const std::string expected = c.message.empty() ? ownOrderLengthMessage(path, 100, 88, 4, 1, 1)
                                                       : "\nmeshreel error: " + path + c.message;
        EXPECT_EQ(fatal.message, expected) << c.name;
    }
}

TEST(BinaryOff, BadFacetsEndTheFullLoad)
{
    struct Case {
        int corner;
        int colour;
        std::string message;
    } cases[] = {
        {3, 4, "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n"},
        {-1, 4, "\n\nmeshreel FATAL ERROR: A vertex of a facet has a negative index.\n\n"},
        {2, 16, "\n\nmeshreel FATAL ERROR: A facet in %s has colour number 16; colour numbers run from 0 to 15.\n\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<uint32_t> words = triangleWords(false);
        words[3 + 9 + 3] = intWord(c.corner);
        words[3 + 9 + 4] = intWord(c.colour);
        const std::string path = dir.write("a.off", binaryOff("OFF BINARY\n", words));
        openMovie({path});
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, 1);
        std::string expected = c.message;
        if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(fatal.message, expected);
    }
}
