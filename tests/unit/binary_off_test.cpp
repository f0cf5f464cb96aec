// The binary OFF reader: the length test in either byte order with its messages and exit
// codes, the words of a full load, and files that changed after the prescan.
#include "movie_fixture.h"

#include <cmath>
#include <cstdio>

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
    openTestMovie({path}, 1);
    FrameRecord& record = frameTable[0];
    EXPECT_EQ(record.fileLength, lengthOf("OFF\n", 3, 1, 1, 5));
    EXPECT_EQ(record.swapBytes, 0);
    EXPECT_EQ(viewer.sizes.maxFileLength, record.fileLength);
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
    openTestMovie({path});
    EXPECT_EQ(frameTable[0].hasOpacity, 1);
    EXPECT_EQ(viewer.movie.playMode, PLAY_LOOP);
    EXPECT_EQ(viewer.movie.movieState, MOVIE_RUNNING);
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
        openTestMovie({path}, 1);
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

// Vertex counts that, read in this machine's order, come out negative (200, 3000), small
// (256 reads 65536) or large (1 reads 16777216): the length in reverse finds the order.
TEST(BinaryOff, ReversedFileIsFoundWhateverItsCountReadsAsInThisOrder)
{
    TempDir dir;
    for (int vertexCount : {200, 3000, 256, 1}) {
        std::vector<uint32_t> words = {intWord(vertexCount), intWord(1), intWord(0)};
        for (int k = 0; k < 3 * vertexCount; ++k) words.push_back(floatWord(float(k)));
        for (int value : {3, 0, vertexCount / 2, vertexCount - 1, 6}) words.push_back(intWord(value));
        const std::string path = dir.write("big.off", binaryOff("OFF\n", words, true));
        openTestMovie({path}, 1);
        FrameRecord& record = frameTable[0];
        EXPECT_EQ(record.swapBytes, 1) << vertexCount;
        EXPECT_EQ(record.vertexCount, vertexCount);
        EXPECT_EQ(record.facetCount, 1) << vertexCount;
        makeFrameResident(0);
        EXPECT_EQ(record.vertices[3 * vertexCount - 1], float(3 * vertexCount - 1)) << vertexCount;
        EXPECT_EQ(record.facets[2], vertexCount - 1) << vertexCount;
    }
}

TEST(BinaryOff, SmallCountWithWrongLengthInBothOrdersGetsTheOpacityHint)
{
    TempDir dir;
    // 200 reversed reads negative; the length fits the counts in neither order
    std::vector<uint32_t> words = {intWord(200), intWord(0), intWord(0)};
    for (int k = 0; k < 601; ++k) words.push_back(floatWord(0));
    const std::string path = dir.write("a.off", binaryOff("OFF\n", words, true));
    const FatalExit fatal = fatalExitOf([&] { prescanOnly(path); });
    EXPECT_EQ(fatal.exitCode, 10);
    const int v = reversedInt(200);
    ASSERT_LT(v, 0);
    EXPECT_EQ(fatal.message, ownOrderLengthMessage(path, lengthOf("OFF\n", v, 0, 0, 5),
                                                   lengthOf("OFF\n", 200, 0, 0, 5) + 4, v, 0, 0));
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
        openTestMovie({path}, 1);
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
        openTestMovie({path}, 1);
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
        openTestMovie({path});
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, 1);
        std::string expected = c.message;
        if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(fatal.message, expected);
    }
}

namespace {

// One frame's numbers, written out as text and as binary OFF.
struct FrameNumbers {
    std::vector<float> vertices;
    std::vector<int> facets;  // i, j, k, colour
    std::vector<float> alphas;
    std::vector<uint32_t> trueColors;  // 0xRRGGBBAA, in place of the colour with TRUECOLOR
    std::vector<int> edges;   // a, b, colour
};

// A strip of facets over vertices with awkward coordinates: signed zeros, subnormals, the
// largest floats, whose cross products overflow, infinities and NaN; some facets name a
// vertex twice. Enough facets and edges to cross several pieces of a buffered read.
FrameNumbers awkwardFrame(int vertexCount, int facetCount, int edgeCount)
{
    const float awkward[] = {-0.0f, 0.0f, 1e-45f, 3e-39f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN, 0.1f};
    FrameNumbers frame;
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % range);
    };
    for (int v = 0; v < vertexCount; ++v)
        for (int axis = 0; axis < 3; ++axis) {
            const float value = v % 97 == 5 ? awkward[(v / 97 + axis) % 10]
                                            : float(v % 300 + 1) / 7.0f - float(axis) * float(v / 300);
            frame.vertices.push_back(axis == 0 ? std::fabs(value) : value);
        }
    // the lowest finite x is zero, first as -0 in one vector lane and then as +0 in another
    for (int v : {1, 4}) frame.vertices[3 * size_t(v)] = v == 1 ? -0.0f : 0.0f;
    for (int f = 0; f < facetCount; ++f) {
        const int base = f / 2 % (vertexCount - 2);
        const int third = f % 53 == 0 ? base : base + 2;  // now and then a vertex twice
        for (int value : {base, base + 1, third, next(PALETTE_SIZE)}) frame.facets.push_back(value);
        frame.alphas.push_back(float(next(1000)) / 999.0f);
        // every other colour opaque, so that a piece may hold only opaque ones or not
        const uint32_t mixed = uint32_t(f) * 2654435761u;
        frame.trueColors.push_back(f % 2 ? mixed | 0xFFu : mixed);
    }
    for (int e = 0; e < edgeCount; ++e)
        for (int value : {next(uint32_t(vertexCount)), next(uint32_t(vertexCount)), next(PALETTE_SIZE)})
            frame.edges.push_back(value);
    return frame;
}

std::string hexFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", double(value));
    return text;
}

std::string trueColorText(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(word));
    return text;
}

std::string textFrame(const FrameNumbers& frame, bool withOpacity, bool trueColor = false)
{
    std::string text = std::string("OFF") + (withOpacity ? " OPACITY" : "") + (trueColor ? " TRUECOLOR" : "") + "\n";
    text += std::to_string(frame.vertices.size() / 3) + " " + std::to_string(frame.alphas.size()) + " " +
            std::to_string(frame.edges.size() / 3) + "\n";
    for (size_t k = 0; k < frame.vertices.size(); k += 3)
        text += hexFloat(frame.vertices[k]) + " " + hexFloat(frame.vertices[k + 1]) + " " +
                hexFloat(frame.vertices[k + 2]) + "\n";
    for (size_t f = 0; f < frame.alphas.size(); ++f) {
        text += "3";
        for (int place = 0; place < 3; ++place) text += " " + std::to_string(frame.facets[4 * f + size_t(place)]);
        text += " " + (trueColor ? trueColorText(frame.trueColors[f]) : std::to_string(frame.facets[4 * f + 3]));
        text += withOpacity ? " " + hexFloat(frame.alphas[f]) + "\n" : "\n";
    }
    for (size_t k = 0; k < frame.edges.size(); k += 3)
        text += "2 " + std::to_string(frame.edges[k]) + " " + std::to_string(frame.edges[k + 1]) + " " +
                std::to_string(frame.edges[k + 2]) + "\n";
    return text;
}

std::vector<uint32_t> binaryWords(const FrameNumbers& frame, bool withOpacity, bool trueColor = false)
{
    std::vector<uint32_t> words = {intWord(int(frame.vertices.size() / 3)), intWord(int(frame.alphas.size())),
                                   intWord(int(frame.edges.size() / 3))};
    for (float coordinate : frame.vertices) words.push_back(floatWord(coordinate));
    for (size_t f = 0; f < frame.alphas.size(); ++f) {
        words.push_back(intWord(3));
        for (int place = 0; place < 3; ++place) words.push_back(intWord(frame.facets[4 * f + size_t(place)]));
        words.push_back(trueColor ? frame.trueColors[f] : intWord(frame.facets[4 * f + 3]));
        if (withOpacity) words.push_back(floatWord(frame.alphas[f]));
    }
    for (size_t k = 0; k < frame.edges.size(); k += 3) {
        words.push_back(intWord(2));
        for (size_t place = 0; place < 3; ++place) words.push_back(intWord(frame.edges[k + place]));
    }
    return words;
}

// The vertex normals as a plain loop computes them, facet after facet, for the frame's
// drawing facets: the readers share that step, so it is compared with its own reference.
std::vector<float> plainNormals(const FrameNumbers& frame)
{
    const std::vector<float>& p = frame.vertices;
    std::vector<float> normals(p.size(), 0.0f);
    for (size_t f = 0; f < frame.alphas.size(); ++f) {
        const size_t c[3] = {3 * size_t(frame.facets[4 * f]), 3 * size_t(frame.facets[4 * f + 1]),
                             3 * size_t(frame.facets[4 * f + 2])};
        float e1[3], e2[3];
        for (int axis = 0; axis < 3; ++axis) {
            e1[axis] = p[c[1] + size_t(axis)] - p[c[0] + size_t(axis)];
            e2[axis] = p[c[2] + size_t(axis)] - p[c[0] + size_t(axis)];
        }
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        for (size_t corner : c)
            for (size_t axis = 0; axis < 3; ++axis) normals[corner + axis] += n[axis];
    }
    for (size_t v = 0; v < normals.size(); v += 3) {
        float* n = &normals[v];
        const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        const bool direction = length > 0 && std::isfinite(length);
        for (int axis = 0; axis < 3; ++axis)
            n[axis] = direction ? float(n[axis] * (1.0 / length)) : (axis == 2 ? 1.0f : 0.0f);
    }
    return normals;
}

// The bounding box of the first load as a plain loop finds it: each end moves only to a
// coordinate strictly beyond it, so a zero end keeps the sign of the first zero.
std::vector<double> plainBox(const FrameNumbers& frame)
{
    std::vector<double> box = {1e30, 1e30, 1e30, -1e30, -1e30, -1e30};
    for (size_t k = 0; k < frame.vertices.size(); ++k) {
        const float value = frame.vertices[k];
        if (!std::isfinite(value)) continue;
        if (value < box[k % 3]) box[k % 3] = value;
        if (value > box[3 + k % 3]) box[3 + k % 3] = value;
    }
    return box;
}

template <typename T>
void appendBytesOf(std::vector<unsigned char>& bytes, const T* values, size_t count)
{
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(values);
    bytes.insert(bytes.end(), begin, begin + count * sizeof(T));
}

// What a full load leaves for the drawing: the slot's used bytes, the batch counts, whether
// it is blended for its colours, and the bounding box, which the first load of a movie sets.
std::vector<unsigned char> loadedBytes(const std::string& path, int binaryInput)
{
    openTestMovie({path}, binaryInput);
    makeFrameResident(0);
    const FrameRecord& record = frameTable[0];
    std::vector<unsigned char> bytes;
    appendBytesOf(bytes, reinterpret_cast<const unsigned char*>(record.vertices),
                  size_t(frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount)));
    appendBytesOf(bytes, record.edgesPerColor, PALETTE_SIZE);
    appendBytesOf(bytes, &record.hasTranslucentColor, 1);
    appendBytesOf(bytes, viewer.scene.bboxMin, 3);
    appendBytesOf(bytes, viewer.scene.bboxMax, 3);
    return bytes;
}

}  // namespace

// The index of the first byte where two loads differ; their size when they do not.
static size_t firstDifference(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected)
{
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return at;
}

TEST(BinaryOff, FullLoadGivesTheTextReadersSlotByteForByte)
{
    struct Case {
        const char* name;
        int vertices, facets, edges;
    } sizes[] = {
        // vertex counts that read reversed as 100000 or more, so that the prescan finds the order
        {"small", 300, 500, 40},  // the buffer is smaller than one piece
        {"several pieces", 3073, 40000, 40000},
    };
    TempDir dir;
    for (const Case& size : sizes) {
        const FrameNumbers frame = awkwardFrame(size.vertices, size.facets, size.edges);
        for (int mode = 0; mode < 4; ++mode) {
            const bool withOpacity = mode & 1, trueColor = mode & 2;
            const std::vector<unsigned char> expected =
                loadedBytes(dir.write("text.off", textFrame(frame, withOpacity, trueColor)), 0);
            // the normals and the box, which both readers compute alike, against plain loops
            std::vector<unsigned char> plain;
            const std::vector<float> normals = plainNormals(frame);
            const std::vector<double> box = plainBox(frame);
            appendBytesOf(plain, normals.data(), normals.size());
            appendBytesOf(plain, box.data(), box.size());
            const size_t normalsAt = frame.vertices.size() * sizeof(float);
            std::vector<unsigned char> computed(expected.begin() + normalsAt, expected.begin() + 2 * normalsAt);
            computed.insert(computed.end(), expected.end() - 6 * sizeof(double), expected.end());
            EXPECT_EQ(firstDifference(computed, plain), plain.size()) << size.name;
            const std::string firstLine =
                std::string("OFF BINARY") + (withOpacity ? " OPACITY" : "") + (trueColor ? " TRUECOLOR" : "") + "\n";
            for (bool reversed : {false, true}) {
                const std::string path =
                    dir.write("binary.off", binaryOff(firstLine, binaryWords(frame, withOpacity, trueColor), reversed));
                const std::vector<unsigned char> actual = loadedBytes(path, 1);
                ASSERT_EQ(actual.size(), expected.size()) << size.name;
                EXPECT_EQ(firstDifference(actual, expected), expected.size())
                    << size.name << firstLine << (reversed ? ", reversed" : "");
            }
        }
    }
}

TEST(BinaryOff, TrueColorWordIsReadInTheFilesByteOrder)
{
    // the triangle with the colour word 0x2060ff80 in place of its colour number
    std::vector<uint32_t> words = triangleWords(false);
    words[3 + 9 + 4] = 0x2060ff80u;
    const float blue[3] = {0x20 / 255.0f, 0x60 / 255.0f, 1};
    TempDir dir;
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "big-endian" : "little-endian");
        // a big-endian file's words are stored the other way round, the colour word too
        openTestMovie({dir.write("a.off", binaryOff("OFF BINARY TRUECOLOR\n", words, reversed))});
        makeFrameResident(0);
        const FrameRecord& record = frameTable[0];
        for (int c = 0; c < 3; ++c) EXPECT_EQ(record.facetColors[c], blue[c]);
        EXPECT_EQ(record.facetColors[3], 0x80 / 255.0f);
        EXPECT_TRUE(record.hasTranslucentColor);
        EXPECT_EQ(record.edgesPerColor[2], 1);  // edges keep their colour numbers
    }
    // on disk, a little-endian file (this machine's order) holds the colour's bytes from alpha to red
    const std::string file = binaryOff("OFF\n", words);
    const size_t at = 4 + 4 * (3 + 9 + 4);
    EXPECT_EQ(file.substr(at, 4), std::string("\x80\xff\x60\x20", 4));

    // with OPACITY the sixth word is the alpha, and every colour word is a colour
    std::vector<uint32_t> withOpacity = triangleWords(true);
    withOpacity[3 + 9 + 4] = 0xffffff00u;
    openTestMovie({dir.write("a.off", binaryOff("OFF TRUECOLOR OPACITY\n", withOpacity))}, 1);
    makeFrameResident(0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(frameTable[0].facetColors[c], 1.0f);
    EXPECT_EQ(frameTable[0].facetColors[3], 0.25f);
    EXPECT_FALSE(frameTable[0].hasTranslucentColor);
}

TEST(BinaryOff, PolygonCornerCountIsToldOncePerLoad)
{
    // two facets of four corners among triangles, across more than one piece of the read
    const int facetCount = 30000;
    std::vector<uint32_t> words = {intWord(3), intWord(facetCount), intWord(0)};
    for (float coordinate : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) words.push_back(floatWord(coordinate));
    for (int f = 0; f < facetCount; ++f) {
        const int corners = f == 20000 || f == 29999 ? 4 : 3;
        for (int value : {corners, 0, 1, 2, 4}) words.push_back(intWord(value));
    }
    TempDir dir;
    const std::string path = dir.write("a.off", binaryOff("OFF\n", words));
    openTestMovie({path}, 1);
    testing::internal::CaptureStderr();
    makeFrameResident(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "meshreel: " + path +
                  " has facets with 4 corners; only triangles are drawn, from the first three numbers after the count; "
                  "meshreel-import triangulates such a file.\n");
}

TEST(BinaryOff, HeaderLineAfterCommentLinesCountsThemInTheLength)
{
    TempDir dir;
    const std::string firstLines = "# written by a simulation\n\nOFF BINARY\n";
    const std::string path = dir.write("a.off", binaryOff(firstLines, triangleWords(false)));
    openTestMovie({path});
    EXPECT_EQ(frameTable[0].fileLength, lengthOf(firstLines, 3, 1, 1, 5));
    makeFrameResident(0);
    EXPECT_EQ(frameTable[0].vertices[3], 1.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(frameTable[0].facetColors[c], palette[4][c]);
}
