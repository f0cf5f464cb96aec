// Full loads cut into pieces for the worker pool: the slot, box, flags, warnings and faults are
// the same to the byte as those of the load read as one piece, for text and binary frames of
// every kind, with blank and comment lines, long lines, faults and cut-short files wherever
// the pieces fall; and the one-piece load sums the normals in facet order.
#include "movie_fixture.h"

#include <cmath>
#include <cstdio>
#include <thread>

namespace {

// Bytes of a piece that make a frame one piece, and the small ones that cut it in many, with
// boundaries falling in every kind of line.
constexpr int64_t ONE_PIECE_BYTES = int64_t(1) << 40;
const int64_t SMALL_PIECE_BYTES[] = {16, 97, 1000, 4096};

// Cells along a side of the grid: 40 make 1681 vertices and 3200 facets; the read-ahead case
// takes more, so that a binary section passes through its buffer in several goes.
constexpr int USUAL_GRID_CELLS = 40;
int gridCells = USUAL_GRID_CELLS;

// Another grid for one case, and the usual one back however the case ends, a failed
// assertion included, so that the cases after it in the process see the usual grid.
struct GridCellsOfThisCase {
    explicit GridCellsOfThisCase(int cells) { gridCells = cells; }
    ~GridCellsOfThisCase() { gridCells = USUAL_GRID_CELLS; }
    GridCellsOfThisCase(const GridCellsOfThisCase&) = delete;
    GridCellsOfThisCase& operator=(const GridCellsOfThisCase&) = delete;
};

struct FrameKind {
    const char* name;
    bool binary;
    bool reversed;  // binary words byte-reversed
    bool opacity;
    bool trueColor;
};

const FrameKind FRAME_KINDS[] = {
    {"text", false, false, false, false},
    {"text OPACITY", false, false, true, false},
    {"text TRUECOLOR", false, false, false, true},
    {"text TRUECOLOR OPACITY", false, false, true, true},
    {"binary", true, false, false, false},
    {"binary reversed", true, true, false, false},
    {"binary OPACITY", true, false, true, false},
    {"binary reversed OPACITY TRUECOLOR", true, true, true, true},
    {"binary TRUECOLOR", true, false, false, true},
};

int vertexIndex(int row, int column)
{
    return row * (gridCells + 1) + column;
}

// A rippled height field: coordinates of many digits, and normals that sum six facets each.
float heightAt(int row, int column)
{
    return float(std::sin(0.37 * row) * std::cos(0.23 * column) * 3.1);
}

struct Facet {
    int corners[3];
    int colour;
    uint32_t trueColor;
    float opacity;
};

std::vector<Facet> gridFacets()
{
    std::vector<Facet> facets;
    for (int row = 0; row < gridCells; ++row)
        for (int column = 0; column < gridCells; ++column) {
            const int a = vertexIndex(row, column), b = a + 1, c = a + gridCells + 1, d = c + 1;
            const int k = int(facets.size());
            const uint32_t colour = 0x10305000u * uint32_t(k + 1) | uint32_t(k % 7 == 0 ? 0x80 : 0xFF);
            facets.push_back({{a, b, d}, k % 16, colour, float(k % 10) / 10.0f});
            facets.push_back({{a, d, c}, (k + 5) % 16, colour ^ 0x00FF0000u, 0.5f});
        }
    return facets;
}

std::string headerLine(const FrameKind& kind)
{
    return std::string("OFF") + (kind.opacity ? " OPACITY" : "") + (kind.trueColor ? " TRUECOLOR" : "") +
           (kind.binary ? " BINARY" : "") + "\n";
}

std::string facetColourText(const FrameKind& kind, const Facet& facet)
{
    char text[64];
    if (kind.trueColor)
        std::snprintf(text, sizeof text, " 0x%08X", unsigned(facet.trueColor));
    else
        std::snprintf(text, sizeof text, " %d", facet.colour);
    std::string colour = text;
    if (kind.opacity) colour += " " + std::to_string(facet.opacity);
    return colour;
}

// Lines the readers pass over, put between records: comments, blank lines of spaces and
// tabs, and lines longer than a record, which the readers cut.
std::string skippedLinesAfter(int record)
{
    if (record % 37 == 5) return "# a comment\n";
    if (record % 53 == 7) return " \t \n";
    if (record == 900) return "#" + std::string(5000, 'c') + "\n";
    if (record == 1500) return std::string(4500, ' ') + "\n";
    if (record % 61 == 11) return "\n";
    return "";
}

// The grid as a text file; `facetLine` may replace the line of a facet.
std::string textFrame(const FrameKind& kind, const std::vector<Facet>& facets,
                      const std::function<std::string(int, std::string)>& facetLine = nullptr)
{
    const int vertexCount = (gridCells + 1) * (gridCells + 1);
    std::string text = headerLine(kind) + "# made by the test\n" + std::to_string(vertexCount) + " " +
                       std::to_string(facets.size()) + " 3\n";
    int record = 0;
    for (int row = 0; row <= gridCells; ++row)
        for (int column = 0; column <= gridCells; ++column) {
            char line[96];
            std::snprintf(line, sizeof line, "%.9g %.9g %.9g", column * 0.1, row * 0.1, double(heightAt(row, column)));
            // a record cut at its full length leaves white space for the next, which is passed over
            text += line + std::string(record == 700 ? 2100 : 0, ' ') + "\n" + skippedLinesAfter(record);
            ++record;
        }
    for (size_t k = 0; k < facets.size(); ++k) {
        const Facet& facet = facets[k];
        std::string line = "3 " + std::to_string(facet.corners[0]) + " " + std::to_string(facet.corners[1]) + " " +
                           std::to_string(facet.corners[2]) + facetColourText(kind, facet);
        if (facetLine) line = facetLine(int(k), line);
        text += line + "\n" + skippedLinesAfter(record);
        ++record;
    }
    text += "2 0 1 3\n2 1 2 4\n# the last edge\n2 " + std::to_string(vertexCount - 1) + " 0 15\n";
    return text;
}

std::string binaryFrame(const FrameKind& kind, const std::vector<Facet>& facets)
{
    const int vertexCount = (gridCells + 1) * (gridCells + 1);
    std::vector<uint32_t> words = {intWord(vertexCount), intWord(int(facets.size())), intWord(3)};
    for (int row = 0; row <= gridCells; ++row)
        for (int column = 0; column <= gridCells; ++column)
            for (float coordinate : {float(column * 0.1), float(row * 0.1), heightAt(row, column)})
                words.push_back(floatWord(coordinate));
    for (const Facet& facet : facets) {
        words.push_back(intWord(3));
        for (int corner : facet.corners) words.push_back(intWord(corner));
        words.push_back(kind.trueColor ? facet.trueColor : intWord(facet.colour));
        if (kind.opacity) words.push_back(floatWord(facet.opacity));
    }
    for (int value : {2, 0, 1, 3, 2, 1, 2, 4, 2, vertexCount - 1, 0, 15}) words.push_back(intWord(value));
    return binaryOff(headerLine(kind), words, kind.reversed);
}

// Everything a full load leaves behind.
struct LoadResult {
    std::vector<unsigned char> slot;
    std::vector<int> edgesPerColor;
    double box[6];
    bool translucent;
    std::string warnings;
    int exitCode;  // -1 when the load succeeded
    std::string message;
};

// `beforeOpen` runs before the prescan, `beforeLoad` between it and the full load.
struct LoadSteps {
    std::function<void()> beforeOpen;
    std::function<void()> beforeLoad;
};

LoadResult loadInPieces(const std::string& path, bool binary, int64_t pieceBytes, const LoadSteps& steps = {})
{
    if (steps.beforeOpen) steps.beforeOpen();
    openTestMovie({path}, binary);
    viewer.sizes.loadPieceBytes = pieceBytes;
    if (steps.beforeLoad) steps.beforeLoad();
    LoadResult result = {};
    result.exitCode = -1;
    testing::internal::CaptureStderr();
    try {
        makeFrameResident(0);
    } catch (const FatalExit& fatal) {
        result.exitCode = fatal.exitCode;
        result.message = fatal.message;
    }
    result.warnings = testing::internal::GetCapturedStderr();
    if (result.exitCode >= 0) return result;
    const FrameRecord& record = frameTable[0];
    const unsigned char* slot = reinterpret_cast<const unsigned char*>(record.vertices);
    result.slot.assign(slot, slot + viewer.sizes.slotSize);
    result.edgesPerColor.assign(record.edgesPerColor, record.edgesPerColor + 16);
    for (int axis = 0; axis < 3; ++axis) {
        result.box[axis] = viewer.scene.bboxMin[axis];
        result.box[3 + axis] = viewer.scene.bboxMax[axis];
    }
    result.translucent = record.hasTranslucentColor;
    return result;
}

void expectSameLoad(const LoadResult& pieces, const LoadResult& whole, const std::string& what)
{
    EXPECT_EQ(pieces.exitCode, whole.exitCode) << what;
    EXPECT_EQ(pieces.message, whole.message) << what;
    EXPECT_EQ(pieces.warnings, whole.warnings) << what;
    if (whole.exitCode >= 0) return;
    ASSERT_EQ(pieces.slot.size(), whole.slot.size()) << what;
    EXPECT_TRUE(pieces.slot == whole.slot) << what << ": the slots differ";
    EXPECT_EQ(pieces.edgesPerColor, whole.edgesPerColor) << what;
    EXPECT_EQ(std::memcmp(pieces.box, whole.box, sizeof pieces.box), 0) << what << ": the boxes differ";
    EXPECT_EQ(pieces.translucent, whole.translucent) << what;
}

// Loads `path` as one piece and then in pieces of every small size, each to be the same.
LoadResult expectSameInEveryPieceSize(const std::string& path, bool binary, const std::string& what,
                                      const LoadSteps& steps = {})
{
    const LoadResult whole = loadInPieces(path, binary, ONE_PIECE_BYTES, steps);
    for (int64_t pieceBytes : SMALL_PIECE_BYTES)
        expectSameLoad(loadInPieces(path, binary, pieceBytes, steps), whole,
                       what + ", pieces of " + std::to_string(pieceBytes) + " bytes");
    return whole;
}

// `text` with every "%s" standing for `path`.
std::string naming(std::string text, const std::string& path)
{
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

std::string frameOfKind(const TempDir& dir, const FrameKind& kind, const std::vector<Facet>& facets)
{
    return dir.write("frame.off", kind.binary ? binaryFrame(kind, facets) : textFrame(kind, facets));
}

}  // namespace

TEST(LoadPieces, EveryKindOfFrameLoadsTheSameInPiecesAsInOne)
{
    TempDir dir;
    for (const FrameKind& kind : FRAME_KINDS) {
        const LoadResult whole = expectSameInEveryPieceSize(frameOfKind(dir, kind, gridFacets()), kind.binary, kind.name);
        // the frame is the grid it was written as
        ASSERT_EQ(whole.exitCode, -1) << kind.name << ": " << whole.message;
        EXPECT_EQ(whole.warnings, "") << kind.name;
        const FrameRecord& record = frameTable[0];
        EXPECT_EQ(record.vertices[3 * vertexIndex(40, 40) + 2], heightAt(40, 40)) << kind.name;
        EXPECT_EQ(record.facets[3 * 3199 + 2], vertexIndex(40, 39)) << kind.name;
        EXPECT_EQ(whole.box[3], 4.0) << kind.name;
        EXPECT_EQ(record.edgesPerColor[15], 1) << kind.name;
    }
}

TEST(LoadPieces, OnePieceSumsTheNormalsInFacetOrder)
{
    // vertex 0 takes +1, then +2^24, then -2^24 in z, then +1 in x: in facet order the 1 is
    // lost to rounding and the normal points along x; in any other order it would not
    const std::string frame = "OFF\n6 4 0\n0 0 0\n1 0 0\n0 1 0\n4096 0 0\n0 4096 0\n0 0 1\n"
                              "3 0 1 2\n3 0 3 4\n3 0 4 3\n3 0 2 5\n";
    TempDir dir;
    const std::string path = dir.write("frame.off", frame);
    for (int64_t pieceBytes : {ONE_PIECE_BYTES, int64_t(16)}) {
        loadInPieces(path, false, pieceBytes);
        const float* normal = frameTable[0].normals;
        EXPECT_EQ(normal[0], 1.0f) << pieceBytes;
        EXPECT_EQ(normal[1], 0.0f) << pieceBytes;
        EXPECT_EQ(normal[2], 0.0f) << pieceBytes;
    }
}

TEST(LoadPieces, TheFirstBadFacetInTheFileEndsTheLoadWhereverThePiecesFall)
{
    struct FaultCase {
        const char* name;
        std::vector<std::pair<int, std::string>> lines;  // facet number, its line
        std::string message;                              // "%s" is the path
        std::string warnings;
    };
    const std::string larger = "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n";
    const std::string negative = "\n\nmeshreel FATAL ERROR: A vertex of a facet has a negative index.\n\n";
    const std::string colour16 =
        "\n\nmeshreel FATAL ERROR: A facet in %s has colour number 16; colour numbers run from 0 to 15.\n\n";
    const std::string polygon = "meshreel: %s has facets with 4 corners; only triangles are drawn, from the first "
                                "three numbers after the count; meshreel-import triangulates such a file.\n";
    const std::string fraction = "meshreel: %s gives facet colours as fractions; a colour is a number from 0 to "
                                 "15, or 0xRRGGBB with TRUECOLOR; meshreel-import converts such a file.\n";
    const FaultCase cases[] = {
        {"bad corner in the first facet", {{0, "3 0 1 99999 2"}}, larger, ""},
        {"bad colour in a middle facet", {{1600, "3 0 1 2 16"}}, colour16, ""},
        {"negative corner in the last facet", {{3199, "3 0 -1 2 2"}}, negative, ""},
        {"two bad facets: the earlier wins", {{900, "3 0 1 2 16"}, {2500, "3 0 1 99999 2"}}, colour16, ""},
        {"two bad facets the other way", {{900, "3 0 1 99999 2"}, {2500, "3 0 1 2 16"}}, larger, ""},
        {"polygon and fraction before the fault are told",
         {{100, "4 0 1 2 3 2"}, {2000, "3 0 1 2 0.5"}, {3000, "3 0 1 99999 2"}},
         larger, polygon + fraction},
        {"fraction told before a later polygon", {{100, "3 0 1 2 .5"}, {2000, "5 0 1 2 3 4 2"}}, "",
         fraction + "meshreel: %s has facets with 5 corners; only triangles are drawn, from the first three "
                    "numbers after the count; meshreel-import triangulates such a file.\n"},
        {"polygon at the bad corner is told first", {{1234, "4 0 99999 2 3 2"}}, larger, polygon},
        {"fraction at the bad colour is told first", {{1234, "3 0 1 2 16.5"}}, colour16, fraction},
        {"polygon and fraction after the fault are not", {{10, "3 0 1 2 16"}, {11, "4 0 1 2 3 .5"}}, colour16, ""},
    };
    const FrameKind kind = FRAME_KINDS[0];
    TempDir dir;
    for (const FaultCase& c : cases) {
        const std::string path = dir.write("frame.off", textFrame(kind, gridFacets(), [&](int k, std::string line) {
            for (const auto& [facet, replacement] : c.lines)
                if (facet == k) return replacement;
            return line;
        }));
        const LoadResult whole = expectSameInEveryPieceSize(path, false, c.name);
        EXPECT_EQ(whole.message, naming(c.message, path)) << c.name;
        EXPECT_EQ(whole.exitCode, c.message.empty() ? -1 : 1) << c.name;
        EXPECT_EQ(whole.warnings, naming(c.warnings, path)) << c.name;
    }
}

TEST(LoadPieces, TrueColourFaultsNameTheFirstBadField)
{
    const FrameKind kind = FRAME_KINDS[2];
    TempDir dir;
    const std::string path = dir.write("frame.off", textFrame(kind, gridFacets(), [](int k, std::string line) {
        return k == 1700 ? "3 0 1 2 0x12345" : k == 2900 ? "3 0 1 2 red" : line;
    }));
    const LoadResult whole = expectSameInEveryPieceSize(path, false, "bad true colours");
    EXPECT_EQ(whole.message, "\n\nmeshreel FATAL ERROR: A facet in " + path +
                                 " has colour 0x12345; with TRUECOLOR a colour is 0xRRGGBB or 0xRRGGBBAA.\n\n");
}

TEST(LoadPieces, BinaryFaultsAreToldInFileOrder)
{
    struct FaultCase {
        const char* name;
        std::vector<std::pair<int, Facet>> facets;  // facet number, its record
        int exitCode;
        std::string message;
    };
    const std::string larger = "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n";
    const std::string colour16 =
        "\n\nmeshreel FATAL ERROR: A facet in %s has colour number 16; colour numbers run from 0 to 15.\n\n";
    const Facet badCorner = {{0, 1, 99999}, 2, 0, 1}, badColour = {{0, 1, 2}, 16, 0, 1};
    const FaultCase cases[] = {
        {"bad corner in the first facet", {{0, badCorner}}, 1, larger},
        {"bad colour in a middle facet", {{1600, badColour}}, 1, colour16},
        {"bad corner in the last facet", {{3199, badCorner}}, 1, larger},
        {"two bad facets: the earlier wins", {{1000, badColour}, {2000, badCorner}}, 1, colour16},
    };
    TempDir dir;
    for (const FrameKind& kind : {FRAME_KINDS[4], FRAME_KINDS[5]}) {
        for (const FaultCase& c : cases) {
            std::vector<Facet> facets = gridFacets();
            for (const auto& [k, facet] : c.facets) facets[size_t(k)] = facet;
            const std::string path = frameOfKind(dir, kind, facets);
            const std::string what = std::string(kind.name) + ", " + c.name;
            const LoadResult whole = expectSameInEveryPieceSize(path, true, what);
            EXPECT_EQ(whole.exitCode, c.exitCode) << what;
            EXPECT_EQ(whole.message, naming(c.message, path)) << what;
        }
    }
}

TEST(LoadPieces, CutShortFilesLoadTheSameInPieces)
{
    TempDir dir;
    for (const FrameKind& kind : FRAME_KINDS) {
        const std::string content = kind.binary ? binaryFrame(kind, gridFacets()) : textFrame(kind, gridFacets());
        for (double kept : {0.3, 0.61, 0.97}) {
            const std::string what = std::string(kind.name) + ", " + std::to_string(kept) + " of it";
            // a binary file is cut after the prescan, a text one before: the text reader takes
            // what there is
            const std::string path = dir.write("frame.off", content);
            const std::string cutShort = content.substr(0, size_t(double(content.size()) * kept));
            const auto write = [&](const std::string& text) { return [&dir, &text] { dir.write("frame.off", text); }; };
            const LoadSteps steps = kind.binary ? LoadSteps{write(content), write(cutShort)} : LoadSteps{write(cutShort), nullptr};
            const LoadResult whole = expectSameInEveryPieceSize(path, kind.binary, what, steps);
            // further on in a text file, its comment lines make up the count of records
            if (kind.binary) {
                EXPECT_EQ(whole.exitCode, 10) << what;
            } else if (kept < 0.9) {
                EXPECT_NE(whole.warnings.find("ends after"), std::string::npos) << what << ": " << whole.warnings;
            }
        }
    }
}

TEST(LoadPieces, AFrameReadAheadOnAThreadOfItsOwnIsTheSameAsOneLoadedOnThePool)
{
    // a load read ahead runs its pieces one after another through the journal's own buffers,
    // which hold a quarter of the binary sections of this grid
    const GridCellsOfThisCase largerGrid(160);
    TempDir dir;
    for (const FrameKind& kind : FRAME_KINDS) {
        const std::string path = frameOfKind(dir, kind, gridFacets());
        const LoadResult pooled = loadInPieces(path, kind.binary, 4096);
        ASSERT_EQ(pooled.exitCode, -1) << kind.name << ": " << pooled.message;
        for (int64_t pieceBytes : {int64_t(4096), ONE_PIECE_BYTES}) {
            openTestMovie({path}, kind.binary);
            viewer.sizes.loadPieceBytes = pieceBytes;
            std::vector<unsigned char> slot(size_t(viewer.sizes.slotSize) + 16, 0);
            float* const slotStart = reinterpret_cast<float*>(slot.data() + (16 - reinterpret_cast<uintptr_t>(slot.data()) % 16) % 16);
            LoadJournal* journal = createLoadJournal();
            std::thread([&] { loadFrameIntoJournal(0, slotStart, frameTable[0].swapBytes, *journal, nullptr); }).join();
            freeLoadJournal(journal);
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(slotStart);
            EXPECT_TRUE(std::equal(bytes, bytes + viewer.sizes.slotSize, pooled.slot.begin()))
                << kind.name << ", pieces of " << pieceBytes << " bytes: the slots differ";
        }
    }
}
