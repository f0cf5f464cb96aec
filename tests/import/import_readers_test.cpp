// Every format and dialect the importer reads: the triangles and colours each fixture file
// gives, and the message and the empty output folder of each broken one.
#include "import/import.h"
#include "import_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The unit square, counter-clockwise in the z = 0 plane. A header placed in front of it must
// declare 4 vertices, unless a broken case wants the mismatch.
const std::string SQUARE_OFF_VERTICES = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";
// The square cut from corner 0, which is also what fanning the face "4 0 1 2 3" gives. ASCII PLY
// lists a face the same way, a count and then the corners, so the PLY cases append these lines
// too.
const std::string SQUARE_OFF_FACES = "3 0 1 2\n3 0 2 3\n";
const std::vector<std::string> NOTHING_IGNORED;

// Vertex colours red, green, blue and white make the two triangles' corner means these.
const std::vector<uint32_t> CORNER_MEANS = {0x555555FF, 0xAA55AAFF};

// One input file and everything the mesh must hold once it is read and triangulated. The cases are
// filled in by position, so a new field belongs at the end with a default, as `notes` has, or
// every row has to change.
struct ReaderCase {
    // Becomes the last part of the gtest name, so it must be unique in the suite and made of
    // letters, digits and underscores.
    const char* name;
    std::string fileName;
    std::string content;
    // Flat x, y, z triples, compared for exact equality. Coordinates in the fixtures therefore
    // stay at values a float holds exactly, such as 0.5 and 1.5.
    std::vector<float> vertices;
    // Three zero-based corner numbers a triangle, in order: a different but equally valid cut of
    // the same square would fail.
    std::vector<int> triangles;
    std::vector<uint32_t> colors;  // one a triangle; empty when the file gives none
    // Faces of fewer than three corners, which are left out without failing the file.
    int64_t droppedFaces;
    // Labels of the data that was present but not used. Their order counts, as the vectors are
    // compared whole.
    std::vector<std::string> ignored;
    std::vector<std::pair<std::string, std::string>> besideFiles;  // such as an OBJ's material file
    // Remarks on how the file was interpreted, such as a missing material library. Expected empty
    // unless a case says otherwise, so an unexpected note fails the test.
    std::vector<std::string> notes = {};
};

// gtest names the case instead of dumping its bytes
void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

// One quad with one colour, so the reader must give the same colour to both triangles it is cut
// into.
std::string binaryFaceColouredPly(bool bigEndian)
{
    ByteWriter writer;
    writer.bigEndian = bigEndian;
    // The format word and the writer's byte order come from the same flag; if they disagreed, the
    // numbers would be read with their bytes reversed. The header itself is text and has no byte
    // order.
    writer.bytes = plyHeader(bigEndian ? "binary_big_endian" : "binary_little_endian", "", 1,
                             "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n");
    for (float coordinate : squareVertices()) writer.f32(coordinate);
    // The face record: the corner count, four 4-byte corners, then red, green, blue and alpha, 21
    // bytes in all. The colour 255, 128, 0, 64 is expected back as 0xFF800040.
    writer.u8(4).i32(0).i32(1).i32(2).i32(3).u8(255).u8(128).u8(0).u8(64);
    return writer.bytes;
}

// Doubles, normals, vertex colours and unsigned corner numbers, as some libraries write PLY.
std::string binaryDoublePly()
{
    // The writer's byte order is left at its default here, and the header written next says little
    // endian.
    ByteWriter writer;
    writer.bytes = "ply\nformat binary_little_endian 1.0\ncomment written by a library\nelement vertex 4\n"
                   "property double x\nproperty double y\nproperty double z\nproperty double nx\n"
                   "property double ny\nproperty double nz\nproperty uchar red\nproperty uchar green\n"
                   "property uchar blue\nelement face 2\nproperty list uchar uint vertex_indices\nend_header\n";
    const std::vector<float> square = squareVertices();
    // Red, green, blue and white at corners 0 to 3, the colours CORNER_MEANS is worked out from.
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int v = 0; v < 4; ++v) {
        // Position, then the normal 0 0 1, in the order the header declares them. With the three
        // colour bytes a vertex takes 6 * 8 + 3 = 51 bytes, with no padding: a stray or missing
        // byte would shift everything after it.
        for (double value : {double(square[3 * v]), double(square[3 * v + 1]), double(square[3 * v + 2]), 0.0, 0.0, 1.0})
            writer.put(&value, 8);
        for (uint8_t channel : colours[v]) writer.u8(channel);
    }
    // The corners go out as unsigned 32-bit numbers behind a one-byte count, matching "list uchar
    // uint" in the header.
    for (const std::vector<uint32_t>& face : {std::vector<uint32_t>{0, 1, 2}, std::vector<uint32_t>{0, 2, 3}}) {
        writer.u8(3);
        for (uint32_t corner : face) writer.u32(corner);
    }
    return writer.bytes;
}

std::string asciiVertexColouredPly()
{
    return plyHeader("ascii", "property uchar red\nproperty uchar green\nproperty uchar blue\n", 2, "") +
           "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 1 0 255 255 255\n" + SQUARE_OFF_FACES;
}

// The square's two triangles with one of two corners in the same place before, between and after them.
std::string squareStlWithTrianglesWithoutArea()
{
    const std::string square = binarySquareStl();
    ByteWriter flat;
    flat.f32(0).f32(0).f32(1);
    for (float coordinate : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 0.f}) flat.f32(coordinate);
    flat.u16(0);
    std::string bytes = square.substr(0, 80) + std::string("\x05\0\0\0", 4) + flat.bytes + square.substr(84, 50) +
                        flat.bytes + square.substr(134, 50) + flat.bytes;
    return bytes;
}

// Expects text with bare \n line ends; a \r\n already there would come out as \r\r\n.
std::string withWindowsLineEnds(const std::string& text)
{
    std::string converted;
    // Both arms have to be std::string for the conditional to have one type, hence the
    // one-character string for an ordinary character.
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
        // whether colours are fractions or bytes is the colours' own numbers' business
        {"CoffByteColoursWithDecimalCoordinates", "coffdecimal.off",
         "COFF\n4 2 0\n0.0 0 0 255 0 0 255\n1.0 0 0 0 255 0 255\n1 1.0 0 0 0 255 255\n0 1 0.0 255 255 255 255\n" +
             SQUARE_OFF_FACES,
         square, two, CORNER_MEANS, 0, NOTHING_IGNORED, {}},
        {"CoffFractionColoursWithDecimalCoordinates", "cofffractions.off",
         "COFF\n4 2 0\n0.0 0 0 1.0 0 0 1\n1.0 0 0 0 1 0 1\n1 1.0 0 0 0 1 1\n0 1 0.0 1 1 1 1\n" + SQUARE_OFF_FACES,
         square, two, CORNER_MEANS, 0, NOTHING_IGNORED, {}},
        {"CoffByteColoursAndFractionFaceColours", "coffboth.off",
         "COFF\n4 2 0\n0.5 0 0 255 0 0 255\n1 0 0 0 255 0 255\n1 1 0 0 0 255 255\n0 1 0 255 255 255 255\n"
         "3 0 1 2 1.0 0.5 0\n3 0 2 3 0 0 1 0.25\n",
         {0.5f, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, two, {0xFF8000FF, 0x0000FF40}, 0, NOTHING_IGNORED, {}},
        // as FreeCAD writes a coloured mesh: bytes, decimal coordinates, alpha 0
        {"CoffAlphaZeroEverywhereIsOpaque", "alpha0.off",
         "COFF\n4 2 0\n0.0 0 0 255 0 0 0\n1.0 0 0 0 255 0 0\n1 1.0 0 0 0 255 0\n0 1 0.0 255 255 255 0\n" +
             SQUARE_OFF_FACES,
         square, two, CORNER_MEANS, 0, NOTHING_IGNORED, {}, {"alpha 0 on every face, taken as opaque"}},
        {"OffAlphaZeroOnSomeFacesStays", "somealpha0.off",
         "OFF\n4 2 0\n" + SQUARE_OFF_VERTICES + "3 0 1 2 255 0 0 0\n3 0 2 3 0 0 255 255\n", square, two,
         {0xFF000000, 0x0000FFFF}, 0, NOTHING_IGNORED, {}},
        {"OffWithoutItsHeaderLine", "noheader.off", "4 2 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES, square, two, {},
         0, NOTHING_IGNORED, {}, {"no OFF line: read from the counts on its first line"}},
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
        {"AsciiPlyVertexColours", "vertex.ply", asciiVertexColouredPly(), square, two, CORNER_MEANS, 0,
         NOTHING_IGNORED, {}},
        // an element of no properties takes no bytes, however many its records
        {"PlyElementWithoutPropertiesIsSkipped", "skipped.ply",
         "ply\nformat binary_little_endian 1.0\nelement n 4000000000\n" +
             binaryFaceColouredPly(false).substr(std::strlen("ply\nformat binary_little_endian 1.0\n")),
         square, two, {0xFF800040, 0xFF800040}, 0, NOTHING_IGNORED, {}},
        {"AsciiPlyElementWithoutPropertiesIsSkipped", "skipped-ascii.ply",
         "ply\nformat ascii 1.0\nelement n 4000000000\n" +
             asciiVertexColouredPly().substr(std::strlen("ply\nformat ascii 1.0\n")),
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
        // MeshLab writes Tr 1 and no d for an opaque material
        {"ObjTrOneWithoutDissolveIsOpaque", "meshlab.obj",
         "mtllib meshlab.obj.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl material_0\nf 1 2 3\nf 1 3 4\n", square,
         two, {0xFFFFFFFF, 0xFFFFFFFF}, 0, NOTHING_IGNORED,
         {{"meshlab.obj.mtl", "newmtl material_0\nKa 0.2 0.2 0.2\nKd 1 1 1\nTr 1.000000\nillum 2\n"}},
         {"Tr 1 (fully clear) on every material, taken as opaque"}},
        {"ObjDissolveIsTheOpacity", "dissolve.obj",
         "mtllib glass.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl glass\nf 1 2 3\nf 1 3 4\n", square, two,
         {0x00FF0066, 0x00FF0066}, 0, NOTHING_IGNORED, {{"glass.mtl", "newmtl glass\nKd 0 1 0\nd 0.4\nTr 1\n"}}},
        {"ObjTrBelowOneIsTheTransparency", "tr.obj",
         "mtllib tr.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n", square,
         two, {0xFF0000BF, 0x0000FF00}, 0, NOTHING_IGNORED,
         {{"tr.mtl", "newmtl a\nKd 1 0 0\nTr 0.25\nnewmtl b\nKd 0 0 1\nTr 1\n"}}},
        {"ObjVertexColours", "vertexcolours.obj",
         "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\nf 1 2 3\nf 1 3 4\n", square, two, CORNER_MEANS,
         0, NOTHING_IGNORED, {}},
        {"ObjMissingMaterialLibrary", "lost.obj",
         "mtllib lost.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3\nf 1 3 4\n", square, two, {}, 0,
         NOTHING_IGNORED, {}, {"material library lost.mtl not found"}},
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
        {"BinaryStlTrianglesWithoutAreaAreLeftOut", "degenerate.stl", squareStlWithTrianglesWithoutArea(), square, two,
         {}, 0, NOTHING_IGNORED, {}},
        {"BinaryStlWhoseHeaderSaysSolid", "cad.stl", binarySquareStl("solid exported by a CAD program"), square, two,
         {}, 0, NOTHING_IGNORED, {}},
    };
}

class ImportReader : public testing::TestWithParam<ReaderCase> {};

// Checks the reader and the triangulation together, below the level of convertFile, so that the
// mesh itself can be compared and not just a report line.
TEST_P(ImportReader, GivesTheFilesTrianglesAndColours)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    // Written before the surface file is read, because an OBJ's mtllib line names a file that must
    // already lie beside it.
    for (const auto& [name, content] : c.besideFiles) dir.write(name, content);
    ImportedMesh mesh;
    readSurfaceFile(dir.write(c.fileName, c.content), mesh);
    // The reader keeps faces with as many corners as the file gives them; `triangles` is ready to
    // compare after this call, so it has to come before the checks.
    triangulateFaces(mesh);
    // Expectations that don't stop the test, so one run shows every part of the mesh that is
    // wrong.
    EXPECT_EQ(mesh.vertices, c.vertices);
    EXPECT_EQ(mesh.triangles, c.triangles);
    EXPECT_EQ(mesh.triangleColors, c.colors);
    EXPECT_EQ(mesh.droppedFaces, c.droppedFaces);
    EXPECT_EQ(mesh.ignored, c.ignored);
    EXPECT_EQ(mesh.notes, c.notes);
}

// The lambda puts the case's name in the test name, as in
// Formats/ImportReader.GivesTheFilesTrianglesAndColours/PlainOff. Without it gtest would number
// the cases, and the numbers would shift whenever one was inserted.
INSTANTIATE_TEST_SUITE_P(Formats, ImportReader, testing::ValuesIn(readerCases()),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// A file that must be refused, and the reason the user is to be told. The message is compared word
// for word, so rewording one in the importer means changing it here.
struct BrokenCase {
    const char* name;
    std::string fileName;
    std::string content;
    std::string reason;  // after "meshreel-import error: PATH: "; empty for the reading library's own words
};

// Has to stay in the same namespace as BrokenCase, since gtest finds it by argument-dependent
// lookup.
void PrintTo(const BrokenCase& c, std::ostream* out)
{
    *out << c.name;
}

// 4 billion vertices of three floats claimed, in 186 bytes.
std::string fourBillionVertexPly()
{
    const std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\nproperty float x\n"
                               "property float y\nproperty float z\nelement face 0\n"
                               "property list uchar int vertex_indices\nend_header\n";
    return header + std::string(186 - header.size(), '\0');
}

// A binary STL of `count` triangles whose corners all lie at the origin, as a file of zero
// bytes with a count makes it.
std::string zeroStl(uint32_t count)
{
    ByteWriter writer;
    writer.bytes.resize(80, '\0');
    writer.u32(count);
    writer.bytes.resize(writer.bytes.size() + 50 * size_t(count), '\0');
    return writer.bytes;
}

std::string truncatedBinaryPly()
{
    const std::string whole = binaryFaceColouredPly(false);
    // The last 10 bytes are the four colour bytes and 6 bytes of corner numbers. What remains of
    // the 21-byte face record is its count, corners 0 and 1 and half of corner 2, so the cut falls
    // inside a number while the header and vertices stay whole.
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
        {"PlyBinaryCutShort", "cut.ply", truncatedBinaryPly(), "a PLY file cut short: it ends in face 1 of its 1"},
        {"PlyAsciiCutInHalf", "half.ply", asciiVertexColouredPly().substr(0, asciiVertexColouredPly().find("1 1 0 0 0 255") + 5),
         "a PLY file cut short, or with counts it cannot hold: its header's elements need at least 51 bytes, and "
         "33 follow it"},
        {"PlyAsciiLastFaceMissing", "lastface.ply", asciiVertexColouredPly().substr(0, asciiVertexColouredPly().size() - 8),
         "a PLY file cut short: it ends in face 2 of its 2"},
        {"PlyBinaryCutInHalf", "halfbinary.ply", binaryDoublePly().substr(0, binaryDoublePly().size() / 2 + 80),
         "a PLY file cut short, or with counts it cannot hold: its header's elements need at least 206 bytes, and "
         "35 follow it"},
        // 186 bytes, as a byte flipped in a count makes it
        {"PlyClaimingFourBillionVertices", "billions.ply", fourBillionVertexPly(),
         "a PLY file cut short, or with counts it cannot hold: its header's elements need at least 48000000000 "
         "bytes, and 8 follow it"},
        {"PlyPropertyBeforeAnyElement", "property.ply", "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
         "line 3 of the PLY header: a property before any element"},
        {"PlyFacesWithoutCornerList", "nocorners.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
         "element face 1\nproperty uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n255 0 0\n",
         "the PLY faces have no vertex_indices list"},
        {"PlyHeaderCutShort", "cuthead.ply", "ply\nformat ascii 1", "a PLY header cut short: it ends before its end_header line"},
        {"PlyCountNotANumber", "word.ply", "ply\nformat ascii 1.0\nelement vertex four\nproperty float x\nend_header\n",
         "line 3 of the PLY header: the count of element vertex, four, is not a whole number below 4294967296"},
        {"PlyCountOf2To32", "huge.ply", "ply\nformat ascii 1.0\nelement vertex 4294967296\nproperty float x\nend_header\n",
         "line 3 of the PLY header: the count of element vertex, 4294967296, is not a whole number below 4294967296"},
        {"PlyNegativeCount", "negative.ply", "ply\nformat binary_little_endian 1.0\nelement face -1\nend_header\n",
         "line 3 of the PLY header: the count of element face, -1, is not a whole number below 4294967296"},
        {"PlyHugeCountOfAnElementWithoutProperties", "empty-element.ply",
         "ply\nformat ascii 1.0\nelement n 4444444444\nelement face T\nproperty float quality\nend_header\n",
         "line 3 of the PLY header: the count of element n, 4444444444, is not a whole number below 4294967296"},
        {"PlyElementWithoutCount", "nocount.ply", "ply\nformat ascii 1.0\nelement vertex\nproperty float x\nend_header\n",
         "line 3 of the PLY header: an element line without a name and a count"},
        {"PlyPropertyLineOfFiveWordsNotAList", "fivewords.ply",
         "ply\nformat ascii 1.0\nelement face 1\nproperty uchar uchar int vertex_indices\nend_header\n",
         "line 4 of the PLY header: a property line of 5 words"},
        {"PlyWithoutFormat", "noformat.ply", "ply\nelement vertex 0\nend_header\n", "the PLY header has no format line"},
        {"PlyUnknownFormat", "format.ply", "ply\nformat utf8 1.0\nend_header\n",
         "line 2 of the PLY header: the format utf8 is not ascii, binary_little_endian or binary_big_endian"},
        {"PlyUnknownType", "type.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float128 x\nend_header\n",
         "line 4 of the PLY header: float128 is not a PLY type"},
        {"PlyUnknownKeyword", "keyword.ply", "ply\nformat ascii 1.0\nelements vertex 1\nend_header\n",
         "line 3 of the PLY header: elements is not a PLY header keyword"},
        {"PlyVerticesWithoutZ", "flat.ply",
         "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\nend_header\n0 0\n",
         "the PLY vertices have no z coordinate"},
        {"PlyWordForANumber", "wordvalue.ply", plyHeader("ascii", "", 1, "") + "0 0 0\n1 zero 0\n1 1 0\n0 1 0\n3 0 1 2\n",
         "line 12: not a number"},
        {"PlyCornerListLongerThanTheFile", "longlist.ply", plyHeader("ascii", "", 1, "") + SQUARE_OFF_VERTICES +
         "4000000000 0 1 2\n", "a PLY file cut short: it ends in face 1 of its 1"},
        // past what 64-bit integers hold
        {"PlyCornerListLongerThanAnyFile", "longerlist.ply", plyHeader("ascii", "", 1, "") + SQUARE_OFF_VERTICES +
         "1.1e19 0 1 2\n", "a PLY file cut short: it ends in face 1 of its 1"},
        {"PlyEmpty", "empty.ply", "", "not a PLY file: its first line is not ply"},
        {"PlyNegativeCornerListLength", "negativelist.ply", plyHeader("ascii", "", 1, "") + SQUARE_OFF_VERTICES +
         "-1 0 1 2\n", "face 1 of its 1 has a list of -1 entries"},
        {"PlyCornerOutside", "outside.ply", plyHeader("ascii", "", 1, "") + SQUARE_OFF_VERTICES + "3 0 1 9\n",
         "a face has a corner outside its 4 vertices"},
        {"PlyNotPly", "text.ply", "solid nothing\n", "not a PLY file: its first line is not ply"},
        {"ObjCornerOutside", "outside.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
         "a face has a corner outside its 3 vertices"},
        {"ObjWordForAnIndex", "word.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n",
         ""},
        {"StlAsciiCutShort", "cut.stl", asciiSquareStl().substr(0, 60), "no faces of 3 or more corners"},
        {"StlBinaryCutShort", "cutbinary.stl", binarySquareStl().substr(0, 120),
         "a binary STL cut short: it ends in triangle 1 of its 2"},
        {"StlBinaryCutInItsLastTriangle", "cutlast.stl", binarySquareStl().substr(0, 150),
         "a binary STL cut short: it ends in triangle 2 of its 2"},
        {"StlBinaryOfTrianglesWithoutArea", "flat.stl", zeroStl(1000),
         "none of its 1000 triangles has three corners apart: each has no area"},
        {"StlBinaryCutInItsHeader", "cuthead.stl", binarySquareStl().substr(0, 40),
         "a binary STL cut short in its 84-byte header"},
        {"OffWithoutHeaderLineAndLinesPastItsFaces", "noheader.off",
         "4 1 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES, "not an OFF file: its first line has no OFF keyword"},
        {"OffStartingWithAnAppearanceBlock", "appearance.off",
         "appearance { +edge }\nOFF\n4 2 0\n" + SQUARE_OFF_VERTICES + SQUARE_OFF_FACES,
         "starts with an appearance block, which is not read; the file must start with its OFF line"},
        {"UnknownExtension", "surface.dat", "# vtk DataFile Version 2.0\n", "not a .off, .ply, .obj, .stl, .vtk, .vtp, .vtu, .pvtp or .pvtu file"},
    };
}

class ImportBrokenFile : public testing::TestWithParam<BrokenCase> {};

// Goes through convertFile, which reports a failure in its result, so both the user's message and
// the state of the disk can be checked.
TEST_P(ImportBrokenFile, IsNamedInTheMessageAndLeavesNothingBehind)
{
    const BrokenCase& c = GetParam();
    TempDir dir;
    // Input and output get separate folders, so that whatever is found in "out" afterwards was
    // left by the conversion.
    const std::string input = dir.write("in/" + c.fileName, c.content);
    const std::string output = dir.makeDirectory("out") + "/frame_0001.off";
    const ImportResult result = convertFile(input, output, false);
    EXPECT_FALSE(result.converted);
    // The full input path belongs to the message, which tells the user which file of many was
    // refused.
    const std::string named = "meshreel-import error: " + input + ": ";
    if (c.reason.empty()) {
        // a library's message is its own to word: only that there is one is ours
        EXPECT_EQ(result.line.substr(0, named.size()), named);
        // Longer than the prefix means that some reason follows it; an empty one would otherwise
        // pass.
        EXPECT_GT(result.line.size(), named.size());
        // The report is one line a file, so a library message of several lines must not get
        // through as it is.
        EXPECT_EQ(result.line.find('\n'), std::string::npos) << result.line;
    } else {
        EXPECT_EQ(result.line, named + c.reason);
    }
    // The folder must be completely empty: a half-written frame or a leftover temporary file fails
    // here too.
    EXPECT_EQ(listFolder(dir.path() + "/out"), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportBrokenFile, testing::ValuesIn(brokenCases()),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Polygons of more than three corners: a concave one is cut into triangles that cover exactly
// its area, turned as it is; one that crosses itself has no inside and is fanned with a note.
struct PolygonCase {
    const char* name;
    std::string fileName;
    std::string content;  // empty: `fileName` is a fixture written by another program
    // A polygon of n corners gives n - 2 triangles whether it is cut or fanned, summed over the
    // file's faces: two pentagrams give 2 * 3 = 6.
    int64_t triangleCount;
    // When set, the triangles are compared exactly and the area check is skipped. When empty, any
    // cut that covers the polygon passes, so the cutting method may change without touching the
    // cases.
    std::vector<int> fan;  // the expected triangles when the polygon is fanned; empty when cut
    std::vector<std::string> notes;
};

void PrintTo(const PolygonCase& c, std::ostream* out)
{
    *out << c.name;
}

using Point = std::array<double, 3>;

Point pointOf(const ImportedMesh& mesh, int vertex)
{
    // The index is widened before it is multiplied, so that 3 * vertex can't overflow an int.
    const float* p = &mesh.vertices[3 * size_t(vertex)];
    return {p[0], p[1], p[2]};
}

// The cross product of the edges from a to b and from a to c. Its length is twice the triangle's
// area, and its direction follows the order of the corners: swapping two of them reverses it.
Point crossOf(const Point& a, const Point& b, const Point& c)
{
    const Point u = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double lengthOf(const Point& p)
{
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

// Twice the polygon's area along its normal, from the corners of the one face of the file.
Point newellNormal(const ImportedMesh& mesh, const std::vector<int>& corners)
{
    Point normal = {0, 0, 0};
    // Newell's sum over the edges, with % closing the loop from the last corner to the first. It
    // holds for concave polygons, where a cross product at a single corner could point the wrong
    // way. For the unit square the one nonzero term is the edge from (1, 1) to (0, 1), (1 - 0) *
    // (1 + 1) = 2 in z: twice the area 1.
    for (size_t k = 0; k < corners.size(); ++k) {
        const Point a = pointOf(mesh, corners[k]), b = pointOf(mesh, corners[(k + 1) % corners.size()]);
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return normal;
}

// An OFF file of one face through the points (x, y) in the plane z = 0, in their order.
std::string polygonOff(const std::vector<std::array<double, 2>>& points)
{
    std::string text = "OFF\n" + std::to_string(points.size()) + " 1 0\n";
    char line[64];
    for (const auto& p : points) {
        std::snprintf(line, sizeof line, "%.9g %.9g 0\n", p[0], p[1]);
        text += line;
    }
    text += std::to_string(points.size());
    for (size_t k = 0; k < points.size(); ++k) text += " " + std::to_string(k);
    return text + "\n";
}

// A back from (0, 0) to (teeth, 0) and `teeth` spikes up to y = 2, their gaps down to 0.5:
// 2 teeth + 2 corners.
std::string combOff(int teeth)
{
    std::vector<std::array<double, 2>> points = {{0, 0}, {double(teeth), 0}, {double(teeth), 2}};
    for (int k = teeth - 1; k >= 1; --k) points.insert(points.end(), {{k + 0.5, 2}, {double(k), 0.5}});
    points.push_back({0, 2});
    return polygonOff(points);
}

// `points` points at radius 1 between corners at radius 0.5: 2 points corners.
std::string starOff(int points)
{
    std::vector<std::array<double, 2>> corners;
    for (int k = 0; k < 2 * points; ++k) {
        const double angle = M_PI * k / points, radius = k % 2 ? 0.5 : 1;
        corners.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return polygonOff(corners);
}

// An arm 0.5 wide winding `turns` times outwards, a turn apart, `steps` corners a turn on each
// of its walls: out along the outer wall, back along the inner one.
std::string spiralOff(int turns, int steps)
{
    std::vector<std::array<double, 2>> corners;
    const int last = turns * steps;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k <= last; ++k) {
            const int i = side ? last - k : k;
            const double angle = 2 * M_PI * i / steps, radius = 1 + double(i) / steps + (side ? 0 : 0.5);
            corners.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        }
    return polygonOff(corners);
}

std::vector<PolygonCase> polygonCases()
{
    return {
        {"CombWithFiftyTeeth", "comb50.off", combOff(50), 100, {}, {}},
        {"StarOfTwelvePoints", "star12.off", starOff(12), 22, {}, {}},
        {"SpiralOfThreeTurns", "spiral.off", spiralOff(3, 24), 144, {}, {}},
        // the sizes the ears' grid and the sweep are for
        {"CombOf65536Corners", "comb64k.off", combOff(32767), 65534, {}, {}},
        {"StarOf65536Corners", "star64k.off", starOff(32768), 65534, {}, {}},
        {"SpiralOf65536Corners", "spiral64k.off", spiralOff(7, 4681), 65534, {}, {}},
        // the fan from corner 0 would cover the notch between corners 1 and 3
        {"ArrowWithItsNotchNextToTheFirstCorner", "arrow.off",
         "OFF\n5 1 0\n0 0 0\n2 1 0\n4 0 0\n4 3 0\n0 3 0\n5 0 1 2 3 4\n", 3, {}, {}},
        {"ConcaveQuad", "dart.off", "OFF\n4 1 0\n0 0 0\n1 0.4 0\n2 0 0\n1 2 0\n4 0 1 2 3\n", 2, {}, {}},
        {"LShapeClockwiseInATiltedPlane", "tilted.off",
         "OFF\n6 1 0\n0 0 0\n0 2 2\n1 2 2\n1 1 1\n2 1 1\n2 0 0\n6 0 1 2 3 4 5\n", 4, {}, {}},
        {"CombWithFourTeeth", "comb.off",
         "OFF\n10 1 0\n0 0 0\n4 0 0\n4 2 0\n3.5 2 0\n3 0.5 0\n2.5 2 0\n2 0.5 0\n1.5 2 0\n1 0.5 0\n0 2 0\n"
         "10 0 1 2 3 4 5 6 7 8 9\n",
         8, {}, {}},
        {"BlendersLetterC", "blender_letter_c.obj", "", 65, {}, {}},
        {"ConvexHexagonIsFanned", "hexagon.off",
         "OFF\n6 1 0\n1 0 0\n2 0 0\n3 1 0\n2 2 0\n1 2 0\n0 1 0\n6 0 1 2 3 4 5\n", 4,
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}, {}},
        {"BowTieCrossesItself", "bowtie.off", "OFF\n4 1 0\n0 0 0\n1 1 0\n1 0 0\n0 1 0\n4 0 1 2 3\n", 2,
         {0, 1, 2, 0, 2, 3}, {"1 self-intersecting polygon fanned from its first corner"}},
        // a corner beyond float's range: no order to sweep the sides in, and no inside
        {"ACornerAtInfinityIsFanned", "far.off", "OFF\n5 1 0\n0 0 0\n2 1 0\n4 0 0\n4 3 0\n1e39 3 0\n5 0 1 2 3 4\n", 3,
         {0, 1, 2, 0, 2, 3, 0, 3, 4}, {"1 self-intersecting polygon fanned from its first corner"}},
        {"PentagramGoesRoundTwice", "star.off",
         "OFF\n5 2 0\n0 1 0\n0.59 -0.81 0\n-0.95 0.31 0\n0.95 0.31 0\n-0.59 -0.81 0\n5 0 1 2 3 4\n5 0 1 2 3 4\n", 6,
         {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 1, 2, 0, 2, 3, 0, 3, 4},
         {"2 self-intersecting polygons fanned from their first corners"}},
    };
}

using PlanePoint = std::array<double, 2>;

// The polygon's corners seen along the largest axis of its normal.
std::vector<PlanePoint> flattened(const ImportedMesh& mesh, const std::vector<int>& corners, const Point& normal)
{
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(normal[k]) > std::fabs(normal[axis])) axis = k;
    std::vector<PlanePoint> points;
    for (int corner : corners) {
        const Point p = pointOf(mesh, corner);
        points.push_back({p[(axis + 1) % 3], p[(axis + 2) % 3]});
    }
    return points;
}

double side(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Whether p lies inside the polygon: a ray to the right crosses its sides an odd number of times.
bool isInside(const std::vector<PlanePoint>& polygon, const PlanePoint& p)
{
    bool inside = false;
    for (size_t k = 0, j = polygon.size() - 1; k < polygon.size(); j = k++) {
        const PlanePoint &a = polygon[k], &b = polygon[j];
        if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]))
            inside = !inside;
    }
    return inside;
}

bool crossProperly(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c, const PlanePoint& d)
{
    const double abc = side(a, b, c), abd = side(a, b, d), cda = side(c, d, a), cdb = side(c, d, b);
    return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

// Each triangle's centre lies inside the polygon and none of its sides crosses the polygon's.
void expectTrianglesInside(const ImportedMesh& mesh, const std::vector<int>& corners, const Point& normal)
{
    const std::vector<PlanePoint> polygon = flattened(mesh, corners, normal);
    const std::vector<PlanePoint> all = flattened(mesh, mesh.triangles, normal);
    for (size_t t = 0; t < all.size(); t += 3) {
        const PlanePoint centre = {(all[t][0] + all[t + 1][0] + all[t + 2][0]) / 3,
                                   (all[t][1] + all[t + 1][1] + all[t + 2][1]) / 3};
        EXPECT_TRUE(isInside(polygon, centre)) << "triangle " << t / 3;
        for (int e = 0; e < 3; ++e)
            for (size_t k = 0; k < polygon.size(); ++k)
                EXPECT_FALSE(crossProperly(all[t + size_t(e)], all[t + size_t(e + 1) % 3], polygon[k],
                                           polygon[(k + 1) % polygon.size()]))
                    << "triangle " << t / 3 << ", side " << k;
    }
}

class ImportPolygon : public testing::TestWithParam<PolygonCase> {};

TEST_P(ImportPolygon, CoversThePolygonsAreaTurnedAsItIs)
{
    const PolygonCase& c = GetParam();
    TempDir dir;
    const std::string path = c.content.empty() ? std::string(FIXTURE_DIR) + "/" + c.fileName : dir.write(c.fileName, c.content);
    ImportedMesh mesh;
    readSurfaceFile(path, mesh);
    const std::vector<int> corners(mesh.corners.begin(), mesh.corners.begin() + mesh.faceEnds[0]);
    triangulateFaces(mesh);
    ASSERT_EQ(int64_t(mesh.triangles.size() / 3), c.triangleCount);
    EXPECT_EQ(mesh.notes, c.notes);
    if (!c.fan.empty()) {
        EXPECT_EQ(mesh.triangles, c.fan);
        return;
    }
    const Point normal = newellNormal(mesh, corners);
    double area = 0;
    for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
        const Point n = crossOf(pointOf(mesh, mesh.triangles[t]), pointOf(mesh, mesh.triangles[t + 1]),
                                pointOf(mesh, mesh.triangles[t + 2]));
        EXPECT_GE(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2], 0) << "triangle " << t / 3;
        area += lengthOf(n);
    }
    EXPECT_NEAR(area / 2, lengthOf(normal) / 2, 1e-5 * lengthOf(normal));
    // triangle against side, for the polygons small enough
    if (corners.size() < 1000) expectTrianglesInside(mesh, corners, normal);
}

INSTANTIATE_TEST_SUITE_P(Polygons, ImportPolygon, testing::ValuesIn(polygonCases()),
                         [](const testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

}  // namespace

namespace {

// Files written by the programs themselves (tests/import/fixtures/make_fixtures.sh): each
// converts with the report line its content deserves and, where it has colours, with the
// colours its writer meant.
struct WrittenCase {
    const char* name;
    std::string fileName;
    // Compared whole, so it fixes the triangle count, the colour wording and the order of the
    // ignored data and notes behind it.
    std::string report;  // after "INPUT -> FRAME: "
    // Packed as 0xRRGGBBAA. Fully transparent black would also be 0, so a fixture whose first
    // triangle has that colour could not be told from one without colours.
    uint32_t firstColor;  // of triangle 0; 0 when the file has no colours
};

void PrintTo(const WrittenCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<WrittenCase> writtenCases()
{
    return {
        // 0..255 colours beside decimal coordinates, alpha 0 for "no transparency"
        {"FreeCadCoff", "freecad_box.off", "12 triangles, true colours; alpha 0 on every face, taken as opaque",
         0x555555FF},
        {"MeshLabCoffOfFreeCadsBox", "meshlab_box.off", "12 triangles, true colours; alpha 0 on every face, taken as opaque",
         0x555555FF},
        {"MeshLabObjVertexColours", "meshlab_grid_vc.obj", "12 triangles, true colours", 0x392AC6FF},
        {"MeshLabObjMaterialTrOne", "meshlab_box_fc.obj",
         "12 triangles, true colours; Tr 1 (fully clear) on every material, taken as opaque", 0xFFFFFFFF},
        {"BlenderLetterC", "blender_letter_c.obj", "65 triangles, no colours", 0},
        {"BlenderPlaneWithMaterial", "blender_plane.obj", "2 triangles, true colours", 0xFF8000FF},
        {"BlenderPlaneWithoutItsLibrary", "blender_plane_no_mtl.obj",
         "2 triangles, no colours; material library missing_library.mtl not found", 0},
        {"BlenderBinaryStl", "blender_plane.stl", "2 triangles, no colours", 0},
        {"FreeCadObj", "freecad_box.obj", "12 triangles, no colours; ignored vertex normals", 0},
        {"VtkPlyVertexColours", "vtk_grid.ply", "12 triangles, true colours; ignored texture coordinates", 0x392AC6FF},
        {"VtkBinaryStl", "vtk_grid.stl", "12 triangles, no colours", 0},
        {"GmshAsciiStl", "gmsh_square.stl", "14 triangles, no colours", 0},
    };
}

class ImportWrittenFile : public testing::TestWithParam<WrittenCase> {};

// Converts the file for its report line, then reads it again into a mesh, because the line says
// that there are colours but not which.
TEST_P(ImportWrittenFile, ConvertsAsItsWriterMeantIt)
{
    const WrittenCase& c = GetParam();
    TempDir dir;
    const std::string input = std::string(FIXTURE_DIR) + "/" + c.fileName;
    const std::string output = dir.makeDirectory("out") + "/frame_0001.off";
    const ImportResult result = convertFile(input, output, false);
    // An exact match of the whole line, so an extra note or ignored item fails even when the
    // conversion itself worked.
    EXPECT_EQ(result.line, input + " -> " + output + ": " + c.report);
    ImportedMesh mesh;
    readSurfaceFile(input, mesh);
    triangulateFaces(mesh);
    // Tests for empty first, as there is no element 0 to read in a file without colours.
    EXPECT_EQ(mesh.triangleColors.empty() ? 0 : mesh.triangleColors[0], c.firstColor);
}

INSTANTIATE_TEST_SUITE_P(Programs, ImportWrittenFile, testing::ValuesIn(writtenCases()),
                         [](const testing::TestParamInfo<WrittenCase>& info) { return info.param.name; });

}  // namespace
