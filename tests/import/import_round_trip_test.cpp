// A frame the importer writes, read back by the viewer's own reader, holds the source file's
// vertices, triangles and colours: true colours, palette colours and opacities.
#include "import/import.h"
#include "import_fixtures.h"
#include "movie_fixture.h"

#include <gtest/gtest.h>

namespace {

// Each case is written to a fresh folder, converted with convertFile and opened again through
// openTestMovie, and the record in frameTable[0] is compared with the numbers held in the case.
// The geometry expected is the same square of two facets throughout, so the cases differ just in
// source format, colours, flags and the files beside the source. Those companion files are written
// before the conversion, and makeFrameResident(0) is called before the record is looked at.
struct RoundTripCase {
    const char* name;
    std::string fileName;
    std::string content;
    bool paletteColors;
    int trueColor;  // the frame's TRUECOLOR and OPACITY flags as the viewer reads them
    int opacity;
    std::vector<float> facetColors;  // F (r, g, b, a) as the viewer draws them
    std::vector<std::pair<std::string, std::string>> besideFiles;
};

// gtest names the case instead of dumping its bytes
void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

// The colours are compared as exact floats, so the expected value is made by the same division:
// level(128) is about 0.50196, not 0.5.
float level(int byte)
{
    return float(byte) / 255;
}

std::string faceColouredPly()
{
    ByteWriter writer;
    writer.bytes = plyHeader("binary_little_endian", "", 2,
                             "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n");
    for (float coordinate : squareVertices()) writer.f32(coordinate);
    // A face is its corner count, three indices and then the four colour bytes in the header's
    // order, so 255 128 0 255 should come back as 1, level(128), 0, 1.
    writer.u8(3).i32(0).i32(1).i32(2).u8(255).u8(128).u8(0).u8(255);
    writer.u8(3).i32(0).i32(2).i32(3).u8(32).u8(96).u8(255).u8(128);
    return writer.bytes;
}

const std::string SQUARE_OBJ = "mtllib square.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n";

// The palette cases expect changed colours: 255 128 0 becomes 1, 0.5, 0 and 32 96 255 becomes 0,
// 0, 1, while the opacity byte 128 stays level(128). In VertexColourMeans the second facet has the
// vertices 0, 2 and 3, so its red is (255 + 0 + 255) / 3 = 170 and its green (0 + 0 + 255) / 3 =
// 85.
std::vector<RoundTripCase> roundTripCases()
{
    const std::string squareMaterials = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
    return {
        {"TrueColoursWithOpacity", "square.ply", faceColouredPly(), false, 1, 1,
         {1, level(128), 0, 1, level(32), level(96), 1, level(128)}, {}},
        {"PaletteColoursKeepTheOpacity", "square.ply", faceColouredPly(), true, 0, 1,
         {1, 0.5f, 0, 1, 0, 0, 1, level(128)}, {}},
        {"OpaqueTrueColours", "square.obj", SQUARE_OBJ, false, 1, 0, {1, 0, 0, 1, 0, 0, 1, 1},
         {{"square.mtl", squareMaterials}}},
        {"PaletteColoursOfPaletteEntries", "square.obj", SQUARE_OBJ, true, 0, 0, {1, 0, 0, 1, 0, 0, 1, 1},
         {{"square.mtl", squareMaterials}}},
        {"NoColoursIsTheLightGrey", "square.stl", binarySquareStl(), false, 0, 0,
         {0.6f, 0.6f, 0.6f, 1, 0.6f, 0.6f, 0.6f, 1}, {}},
        {"VertexColourMeans", "square.off",
         "COFF\n4 2 0\n0 0 0 255 0 0 255\n1 0 0 0 255 0 255\n1 1 0 0 0 255 255\n0 1 0 255 255 255 255\n"
         "3 0 1 2\n3 0 2 3\n",
         false, 1, 0, {level(85), level(85), level(85), 1, level(170), level(85), level(170), 1}, {}},
    };
}

class ImportRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ImportRoundTrip, ViewerReadsTheSourcesRecords)
{
    const RoundTripCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, content] : c.besideFiles) dir.write(name, content);
    const std::string source = dir.write(c.fileName, c.content);
    const std::string frame = dir.makeDirectory("frames") + "/frame_0001.off";
    const ImportResult result = convertFile(source, frame, c.paletteColors);
    ASSERT_TRUE(result.converted) << result.line;

    openTestMovie({frame});
    makeFrameResident(0);
    const FrameRecord& record = frameTable[0];
    // The counts are asserted first because the pointer ranges below rely on them: 4 vertices of 3
    // floats, 2 facets of 3 indices and 2 facets of 4 colour floats.
    ASSERT_EQ(record.vertexCount, 4);
    ASSERT_EQ(record.facetCount, 2);
    EXPECT_EQ(record.edgeCount, 0);
    EXPECT_EQ(std::vector<float>(record.vertices, record.vertices + 12), squareVertices());
    EXPECT_EQ(std::vector<int>(record.facets, record.facets + 6), squareTriangles());
    EXPECT_EQ(std::vector<float>(record.facetColors, record.facetColors + 8), c.facetColors);
    EXPECT_EQ(record.hasTrueColor, c.trueColor);
    EXPECT_EQ(record.hasOpacity, c.opacity);
    closeMovie();
}

INSTANTIATE_TEST_SUITE_P(Frames, ImportRoundTrip, testing::ValuesIn(roundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
