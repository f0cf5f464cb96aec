// Every format and dialect the importer reads: the triangles and colours each fixture file
// gives, and the message and the empty output folder of each broken one.
#include "import/import.h"
#include "import_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const std::string SQUARE_OFF_VERTICES = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
const std::string SQUARE_OFF_FACES = "3 0 1 2\n3 0 2 3\n";
const std::vector<std::string> NOTHING_IGNORED;

// Vertex colours red, green, blue and white make the two triangles' corner means these.
const std::vector<uint32_t> CORNER_MEANS = {0x555555FF, 0xAA55AAFF};

struct ReaderCase {
    const char* name;
    std::string fileName;
    std::string content;
    std::vector<float> vertices;
    std::vector<int> triangles;
    std::vector<uint32_t> colors;  // one a triangle; empty when the file gives none
    int64_t droppedFaces;
    std::vector<std::string> ignored;
    std::vector<std::pair<std::string, std::string>> besideFiles;  // such as an OBJ's material file
};

// gtest names the case instead of dumping its bytes
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string binaryFaceColouredPly(bool bigEndian)
{
    ByteWriter writer;
    writer.bigEndian = bigEndian;
    writer.bytes = plyHeader(bigEndian ? "binary_big_endian" : "binary_little_endian", "", 1,
                             "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n");
    for (float coordinate : squareVertices()) writer.f32(coordinate);
    writer.u8(4).i32(0).i32(1).i32(2).i32(3).u8(255).u8(128).u8(0).u8(64);
    return writer.bytes;
}

// Doubles, normals, vertex colours and unsigned corner numbers, as some libraries write PLY.
std::string binaryDoublePly()
{
    ByteWriter writer;
    writer.bytes = "ply\nformat binary_little_endian 1.0\ncomment written by a library\nelement vertex 4\n"
                   "property double x\nproperty double y\nproperty double z\nproperty double nx\n"
                   "property double ny\nproperty double nz\nproperty uchar red\nproperty uchar green\n"
                   "property uchar blue\nelement face 2\nproperty list uchar uint vertex_indices\nend_header\n";
    const std::vector<float> square = squareVertices();
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int v = 0; v < 4; ++v) {
        for (double value : {double(square[3 * v]), double(square[3 * v + 1]), double(square[3 * v + 2]), 0.0, 0.0, 1.0})
            writer.put(&value, 8);
        for (uint8_t channel : colours[v]) writer.u8(channel);
    }
    for (const std::vector<uint32_t>& face : {std::vector<uint32_t>{0, 1, 2}, std::vector<uint32_t>{0, 2, 3}}) {
        writer.u8(3);
        for (uint32_t corner : face) writer.u32(corner);
    }
    return writer.bytes;
}

std::string withWindowsLineEnds(const std::string& text)
{
    std::string converted;
    for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return converted;
}

std::vector<ReaderCase> readerCases()
{
    const std::vector<float> square = squareVertices();
    const std::vector<int> two = squareTriangles();
    return {
        {"PlainOff", "plain.off", "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES, square, two, {}, 0,
         NOTHING_IGNORED, {}},
        {"OffWithCommentsAndBlankLines", "commented.off",
         "# written by hand\n\nOFF\n# counts next\n4 2 0\n\n0 0 0\n1 0 0  # to the right\n\n1 1 0\n0 1 0\n"
         "# the faces\n3 0 1 2\n\n   \n3 0 2 3\n",
         square, two, {}, 0, NOTHING_IGNORED, {}},
        {"OffWithCountsOnTheHeaderLine", "counts.off", "OFF 4 2 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES, square,
         two, {}, 0, NOTHING_IGNORED, {}},
        {"OffWordsAfterTheKeywordAreSkipped", "words.off",
         "OFF SMOOTH LOOP\n4 2 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES, square, two, {}, 0, NOTHING_IGNORED, {}},
        {"OffQuadIsFanned", "quad.off", "OFF\n4 1 0\n" + SQUARE_OFF_VERTICES + "4 0 1 2 3\n", square, two, {}, 0,
         NOTHING_IGNORED, {}},
        {"OffPentagonIsThreeTriangles", "pentagon.off",
         "OFF\n5 1 0\n0 0 0\n1 0 0\n1 1 0\n0.5 1.5 0\n0 1 0\n5 0 1 2 3 4\n",
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 1.5f, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {}, 0, NOTHING_IGNORED, {}},
        {"OffFaceColoursAsBytes", "bytes.off",
         "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2 255 0 0\n3 0 2 3 0 0 255 128\n", square, two,
         {0xFF0000FF, 0x0000FF80}, 0, NOTHING_IGNORED, {}},
        {"OffFaceColoursAsFractions", "fractions.off",
         "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2 1.0 0.5 0\n3 0 2 3 0 0 1 0.25\n", square, two,
         {0xFF8000FF, 0x0000FF40}, 0, NOTHING_IGNORED, {}},
        {"OffFaceWithoutColourAmongColouredOnesIsGrey", "some.off",
         "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2 255 0 0\n3 0 2 3\n", square, two, {0xFF0000FF, 0x999999FF},
         0, NOTHING_IGNORED, {}},
        {"CoffVertexColoursAsFractions", "coff.off",
         "COFF\n4 2 0\n0 0 0 1 0 0 1\n1 0 0 0 1 0 1\n1 1 0 0 0 1 1\n0 1 0 1 1 1 1\n" + SQUARE_OFF_FACES, square, two,
         CORNER_MEANS, 0, NOTHING_IGNORED, {}},
        {"CoffVertexColoursAsBytes", "coffbytes.off",
         "COFF\n4 2 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n1 1 0 0 0 255 255\n0 1 0 255 255 255 255\n" +
             SQUARE_OFF_FACES,
         square, two, CORNER_MEANS, 0, NOTHING_IGNORED, {}},
        {"NoffNormalsAreIgnored", "noff.off",
         "NOFF\n4 2 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n1 1 0 0 0 1\n0 1 0 0 0 1\n" + SQUARE_OFF_FACES, square, two, {}, 0,
         {"vertex normals"}, {}},
        {"FourOffDividesByTheWeight", "4off.off",
         "4OFF\n4 2 0\n0 0 0 2\n2 0 0 2\n2 2 0 2\n0 2 0 2\n" + SQUARE_OFF_FACES, square, two, {}, 0, NOTHING_IGNORED,
         {}},
        {"NOffInTwoDimensions", "plane.off", "nOFF 2\n4 2 0\n0 0\n1 0\n1 1\n0 1\n" + SQUARE_OFF_FACES, square, two, {},
         0, NOTHING_IGNORED, {}},
        {"StoffTextureIsIgnored", "stoff.off",
         "STOFF\n4 2 0\n0 0 0 0 0\n1 0 0 1 0\n1 1 0 1 1\n0 1 0 0 1\n" + SQUARE_OFF_FACES, square, two, {}, 0,
         {"texture coordinates"}, {}},
        {"OffColourMapIndexIsIgnored", "mapped.off", "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2 5\n3 0 2 3 6\n",
         square, two, {}, 0, {"colour-map indices"}, {}},
        {"OffFaceOfTwoCornersIsDropped", "short.off", "OFF\n4 3 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2\n2 0 2\n3 0 2 3\n",
         square, two, {}, 1, NOTHING_IGNORED, {}},
        {"OffWithWindowsLineEnds", "crlf.off", "OFF\r\n4 2 0\r\n0 0 0\r\n1 0 0\r\n1 1 0\r\n0 1 0\r\n3 0 1 2\r\n3 0 2 3\r\n",
         square, two, {}, 0, NOTHING_IGNORED, {}},
        {"AsciiPlyDoublesNormalsAndVertexIndex", "ascii-doubles.ply",
         "ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\nproperty double z\n"
         "property float nx\nproperty float ny\nproperty float nz\nelement face 2\n"
         "property list int int vertex_index\nend_header\n"
         "0 0 0 0 0 1\n1 0 0 0 0 1\n1 1 0 0 0 1\n0 1 0 0 0 1\n" + SQUARE_OFF_FACES,
         square, two, {}, 0, {"vertex normals"}, {}},
        {"BinaryPlyDoublesNormalsAndUnsignedCorners", "doubles.ply", binaryDoublePly(), square, two, CORNER_MEANS, 0,
         {"vertex normals"}, {}},
        {"AsciiPlyVertexColours", "vertex.ply",
         plyHeader("ascii", "property uchar red\nproperty uchar green\nproperty uchar blue\n", 2, "") +
             "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 255 255 255\n" + SQUARE_OFF_FACES,
         square, two, CORNER_MEANS, 0, NOTHING_IGNORED, {}},
        {"AsciiPlyFloatFaceColours", "float.ply",
         plyHeader("ascii", "", 2, "property float red\nproperty float green\nproperty float blue\n") +
             SQUARE_OFF_VERTICES + "3 0 1 2 1 0.2 0\n3 0 2 3 0 0 1\n",
         square, two, {0xFF3300FF, 0x0000FFFF}, 0, NOTHING_IGNORED, {}},
        {"BinaryLittleEndianPlyFaceColours", "little.ply", binaryFaceColouredPly(false), square, two,
         {0xFF800040, 0xFF800040}, 0, NOTHING_IGNORED, {}},
        {"BinaryBigEndianPlyFaceColours", "big.ply", binaryFaceColouredPly(true), square, two,
         {0xFF800040, 0xFF800040}, 0, NOTHING_IGNORED, {}},
        {"ObjMaterialColours", "materials.obj",
         "mtllib colours.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3\nusemtl glass\nf 1 3 4\n", square,
         two, {0xFF0000FF, 0x0080FF40}, 0, NOTHING_IGNORED,
         {{"colours.mtl", "newmtl red\nKd 1 0 0\nnewmtl glass\nKd 0 0.5 1\nd 0.25\n"}}},
        {"ObjQuadWithRelativeIndices", "quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf -4 -3 -2 -1\n", square, two,
         {}, 0, NOTHING_IGNORED, {}},
        {"ObjNormalsAndTextureAreIgnored", "textured.obj",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 3/1/1 4/1/1\n", square,
         two, {}, 0, {"vertex normals", "texture coordinates"}, {}},
        {"ObjGroupsCommentsAndSmoothing", "groups.obj",
         "# exported\no square\ng left\ns off\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\ng right\ns 1\nf 1 3 4\n",
         square, two, {}, 0, NOTHING_IGNORED, {}},
        {"AsciiStlCornersAreShared", "ascii.stl", asciiSquareStl(), square, two, {}, 0, NOTHING_IGNORED, {}},
        {"AsciiStlWithWindowsLineEnds", "crlf.stl", withWindowsLineEnds(asciiSquareStl()), square, two, {}, 0,
         NOTHING_IGNORED, {}},
        {"BinaryStlCornersAreShared", "binary.stl", binarySquareStl(), square, two, {}, 0, NOTHING_IGNORED, {}},
        {"BinaryStlWhoseHeaderSaysSolid", "cad.stl", binarySquareStl("solid exported by a CAD program"), square, two,
         {}, 0, NOTHING_IGNORED, {}},
    };
}

class ImportReader : public testing::TestWithParam<ReaderCase> {};

TEST_P(ImportReader, GivesTheFilesTrianglesAndColours)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, content] : c.besideFiles) dir.write(name, content);
    ImportedMesh mesh;
    readSurfaceFile(dir.write(c.fileName, c.content), mesh);
    triangulateFaces(mesh);
    EXPECT_EQ(mesh.vertices, c.vertices);
    EXPECT_EQ(mesh.triangles, c.triangles);
    EXPECT_EQ(mesh.triangleColors, c.colors);
    EXPECT_EQ(mesh.droppedFaces, c.droppedFaces);
    EXPECT_EQ(mesh.ignored, c.ignored);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportReader, testing::ValuesIn(readerCases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

struct BrokenCase {
    const char* name;
    std::string fileName;
    std::string content;
    std::string reason;  // after "meshreel-import error: PATH: "; empty for the reading library's own words
};

void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string truncatedBinaryPly()
{
    const std::string whole = binaryFaceColouredPly(false);
    return whole.substr(0, whole.size() - 10);
}

std::vector<BrokenCase> brokenCases()
{
    return {
        {"OffCutShort", "cut.off", "OFF\n4 2 0\n0 0 0\n1 0 0\n", "ends after 2 of its 4 vertices"},
        {"OffFacesCutShort", "cutfaces.off", "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2\n",
         "ends after 1 of its 2 faces"},
        {"OffCornerOutside", "outside.off", "OFF\n4 1 0\n" + SQUARE_OFF_VERTICES + "3 0 1 4\n",
         "a face has a corner outside its 4 vertices"},
        {"OffWithoutKeyword", "nokeyword.off", "4 2 0\n" + SQUARE_OFF_VERTICES, "not an OFF file: its first line has no OFF keyword"},
        {"OffWordForANumber", "word.off", "OFF\n4 2 0\n0 0 0\n1 zero 0\n", "line 4: not a number"},
        {"OffMissingCounts", "nocounts.off", "OFF\n", "line 1: the counts are missing"},
        {"OffFaceShortOfItsCount", "fewcorners.off", "OFF\n4 1 0\n" + SQUARE_OFF_VERTICES + "4 0 1 2\n",
         "line 7: a face with fewer corners than its count"},
        {"OffEmpty", "empty.off", "", "an empty file"},
        {"PlyBinaryCutShort", "cut.ply", truncatedBinaryPly(), "not a readable PLY file"},
        {"PlyCornerOutside", "outside.ply", plyHeader("ascii", "", 1, "") + SQUARE_OFF_VERTICES + "3 0 1 9\n",
         "a face has a corner outside its 4 vertices"},
        {"PlyNotPly", "text.ply", "solid nothing\n", "not a readable PLY file"},
        {"ObjCornerOutside", "outside.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
         "a face has a corner outside its 3 vertices"},
        {"ObjWordForAnIndex", "word.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n",
         ""},
        {"StlAsciiCutShort", "cut.stl", asciiSquareStl().substr(0, 60), "no faces of 3 or more corners"},
        {"StlBinaryCutShort", "cutbinary.stl", binarySquareStl().substr(0, 120), "no faces of 3 or more corners"},
        {"UnknownExtension", "surface.vtk", "# vtk DataFile Version 2.0\n", "not a .off, .ply, .obj or .stl file"},
    };
}

class ImportBrokenFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(ImportBrokenFile, IsNamedInTheMessageAndLeavesNothingBehind)
{
    const BrokenCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.write("in/" + c.fileName, c.content);
    const std::string output = dir.makeDirectory("out") + "/frame_0001.off";
    const ImportResult result = convertFile(input, output, false);
    EXPECT_FALSE(result.converted);
    const std::string named = "meshreel-import error: " + input + ": ";
    if (c.reason.empty()) {
        // a library's message is its own to word: only that there is one is ours
        EXPECT_EQ(result.line.substr(0, named.size()), named);
        EXPECT_GT(result.line.size(), named.size());
        EXPECT_EQ(result.line.find('\n'), std::string::npos) << result.line;
    } else {
        EXPECT_EQ(result.line, named + c.reason);
    }
    EXPECT_EQ(listFolder(dir.path() + "/out"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportBrokenFile, testing::ValuesIn(brokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

}  // namespace
