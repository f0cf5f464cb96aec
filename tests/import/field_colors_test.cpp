// --color-by over real files: facet colours from the colour map by point means and cell
// values, one range measured over the whole movie, NaN grey and counted, the LEGEND item, the
// fields listed when the one asked for is missing, and the option errors.
#include "import/import.h"
#include "import_fixtures.h"
#include "published_colors.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

// Checks how values stored in a surface file become facet colours, first by direct calls and then
// through the importer binary. The direct tests name the field in an ImportedMesh, read a fixture
// into it, colour its triangles with triangulateByField and compare them with colours sampled from
// the same maps. The range is either set by the test or measured by measureFieldRange, which
// writes it into the FieldColoring it is given. The tests of the binary compare its messages, its
// exit code and the first line of the frames it writes.
const std::string FIXTURES = MESHREEL_VTK_FIXTURES;

// The colour of a facet at that place on the map, as the map's authors published it.
uint32_t publishedFacetColor(int map, double position)
{
    const double* rgb = publishedColor(map, position).rgb;
    return packFloatColor(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1);
}

// Grey runs from black to white: its colour at a place is the place itself.
uint32_t greyFacetColor(double position)
{
    return packFloatColor(float(position), float(position), float(position), 1);
}

// Takes a fixture through the steps in the order they depend on each other: the wanted field is
// named before the read, the read fills mesh.field, and only then can the field be checked and
// turned into colours.
ImportedMesh colouredFixture(const std::string& name, const FieldColoring& coloring)
{
    ImportedMesh mesh;
    mesh.field.wanted = coloring.field;
    readSurfaceFile(FIXTURES + "/" + name, mesh);
    checkFieldFound(mesh, name.c_str());
    triangulateByField(mesh, coloring);
    return mesh;
}

// A request with a fixed range, so the expected positions in a test follow from its own numbers
// and not from a measurement. The scale stays as FieldColoring sets it unless the test changes
// logScale.
FieldColoring coloringBy(const std::string& field, double low, double high, const std::string& map = "viridis")
{
    FieldColoring coloring;
    coloring.field = field;
    coloring.rangeGiven = true;
    coloring.low = low;
    coloring.high = high;
    coloring.colorMap = map;
    return coloring;
}

TEST(FieldColors, PointValuesColourATriangleByTheMeanOfItsCorners)
{
    const ImportedMesh mesh = colouredFixture("polygons_appended_zlib.vtp", coloringBy("temperature", 0, 90));
    ASSERT_EQ(mesh.triangleColors.size(), 6u);
    EXPECT_EQ(mesh.headerItems, " LEGEND 0 90 \"temperature\" viridis");
    for (size_t t = 0; t < 6; ++t) {
        // the temperature of point k is 10 k; a range of 255 about the mean puts the mean on
        // the map's entry 128, 128 / 255 of the way, and each corner entries away from it
        const double mean = 10.0 * (mesh.triangles[3 * t] + mesh.triangles[3 * t + 1] + mesh.triangles[3 * t + 2]) / 3;
        const ImportedMesh centred =
            colouredFixture("polygons_appended_zlib.vtp", coloringBy("temperature", mean - 128, mean + 127));
        EXPECT_EQ(centred.triangleColors[t], publishedFacetColor(COLOR_MAP_VIRIDIS, 128 / 255.0)) << t;
    }
    // and each vertex its place on the map, which the viewer interpolates across the triangles
    ASSERT_EQ(mesh.vertexPlaces.size(), mesh.vertices.size() / 3);
    for (size_t v = 0; v < mesh.vertexPlaces.size(); ++v) EXPECT_FLOAT_EQ(mesh.vertexPlaces[v], 10.0f * v / 90) << v;
    EXPECT_EQ(mesh.placeMap, "viridis");
}

TEST(FieldColors, CellValuesColourTheirFacesTrianglesAndVectorsByTheirLength)
{
    // the cells' speeds 10, 15, 20 and, for the strip's two triangles, 25; beyond the range is its end
    const ImportedMesh mesh = colouredFixture("polygons_binary.vtk", coloringBy("velocity", 10, 20, "coolwarm"));
    const double expected[6] = {0, 0, 0.5, 1, 1, 1};
    for (size_t t = 0; t < 6; ++t) EXPECT_EQ(mesh.triangleColors[t], publishedFacetColor(COLOR_MAP_COOLWARM, expected[t])) << t;
    EXPECT_EQ(mesh.headerItems, " LEGEND 10 20 \"velocity\" coolwarm");
    EXPECT_TRUE(mesh.vertexPlaces.empty());  // a cell's colour is the facet's
}

TEST(FieldColors, LogScalePlacesValuesByTheirLogarithm)
{
    FieldColoring coloring = coloringBy("pressure", 1, 100, "grey");
    coloring.logScale = true;
    // pressures 1, 2.5, 4, 5.5, 5.5: log10 of each over log10(100) = 2
    const ImportedMesh mesh = colouredFixture("polygons_ascii.vtp", coloring);
    const double values[6] = {1, 1, 2.5, 4, 5.5, 5.5};
    for (size_t t = 0; t < 6; ++t)
        EXPECT_EQ(mesh.triangleColors[t], greyFacetColor(std::log10(values[t]) / 2)) << t;
    EXPECT_EQ(mesh.headerItems, " LEGEND 1 100 \"pressure\" grey log");
}

TEST(FieldColors, EachTriangleOfACellFieldHasItsFacesValue)
{
    // the quad's two triangles, then a triangle each, then the strip's two
    ImportedMesh mesh;
    readFrameMesh(FIXTURES + "/polygons_ascii.vtp", coloringBy("pressure", 1, 100), "", mesh);
    EXPECT_EQ(findTriangleFieldValues(mesh), (std::vector<float>{1, 1, 2.5, 4, 5.5, 5.5}));
}

TEST(FieldColors, PointPlacesFollowTheScaleAndStopAtTheRangesEnds)
{
    // the temperature of point k is 10 k: on a log scale from 10 to 50, point 0 has no place,
    // point 3 lies at log(3)/log(5), and points from 5 on at the high end
    FieldColoring coloring = coloringBy("temperature", 10, 50);
    coloring.logScale = true;
    const ImportedMesh mesh = colouredFixture("polygons_appended_zlib.vtp", coloring);
    ASSERT_GE(mesh.vertexPlaces.size(), 7u);
    EXPECT_TRUE(std::isnan(mesh.vertexPlaces[0]));
    EXPECT_FLOAT_EQ(mesh.vertexPlaces[1], 0);
    EXPECT_FLOAT_EQ(mesh.vertexPlaces[3], float(std::log(3.0) / std::log(5.0)));
    EXPECT_FLOAT_EQ(mesh.vertexPlaces[6], 1);
}

TEST(FieldColors, UndefinedValuesAreGreyAndCounted)
{
    // point 9, the strip's last corner, is NaN: its one triangle is grey
    const ImportedMesh mesh = colouredFixture("polygons_nan.vtp", coloringBy("temperature", 0, 90));
    const uint32_t grey = packFloatColor(UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, 1);
    EXPECT_EQ(std::count(mesh.triangleColors.begin(), mesh.triangleColors.end(), grey), 1);
    EXPECT_EQ(mesh.triangleColors[5], grey);
    EXPECT_TRUE(std::isnan(mesh.vertexPlaces[9]));
    // and the legend has a swatch for them
    EXPECT_EQ(mesh.headerItems, " LEGEND 0 90 \"temperature\" viridis nan");
    EXPECT_EQ(mesh.notes, std::vector<std::string>({"1 triangle with undefined values (NaN) drawn grey"}));
}

TEST(FieldColors, TheRangeIsTheWholeMoviesLeavingNaNAndFailuresOut)
{
    TempDir dir;
    const std::string broken = dir.write("broken.vtp", "<VTKFile");
    FieldColoring coloring;
    coloring.field = "temperature";
    const std::vector<std::string> inputs = {FIXTURES + "/polygons_nan.vtp", broken,
                                             FIXTURES + "/tetrahedra_base64.vtu", FIXTURES + "/series_1.vtp"};
    ASSERT_TRUE(measureFieldRange(inputs, coloring, 3, nullptr));
    EXPECT_EQ(coloring.low, 0);
    EXPECT_EQ(coloring.high, 90);
    // the NaN of one file gives every frame's legend its swatch
    EXPECT_TRUE(coloring.undefinedFound);
    EXPECT_EQ(makeLegendItem(coloring), " LEGEND 0 90 \"temperature\" viridis nan");
    const std::vector<std::string> defined = {FIXTURES + "/tetrahedra_base64.vtu", FIXTURES + "/series_1.vtp"};
    ASSERT_TRUE(measureFieldRange(defined, coloring, 2, nullptr));
    EXPECT_FALSE(coloring.undefinedFound);
    // the logarithmic scale starts at the least value above 0
    coloring.logScale = true;
    coloring.rangeGiven = false;
    ASSERT_TRUE(measureFieldRange(inputs, coloring, 1, nullptr));
    EXPECT_EQ(coloring.low, 10);
    coloring.field = "nowhere";
    EXPECT_FALSE(measureFieldRange(inputs, coloring, 2, nullptr));
}

TEST(FieldColors, APlyElementOfNoPropertiesHoldsNoData)
{
    // 4e9 records of nothing before the vertices: nothing to read, not 4e9 steps
    TempDir dir;
    const std::string path =
        dir.write("a.ply", "ply\nformat ascii 1.0\nelement nothing 4000000000\nelement vertex 3\n"
                           "property float x\nproperty float y\nproperty float z\nproperty float quality\n"
                           "end_header\n0 0 0 1\n0 1 0 2\n0 0 1 3\n");
    ImportedMesh mesh;
    mesh.field.wanted = "quality";
    readPlyFile(path.c_str(), mesh);
    ASSERT_TRUE(mesh.field.found);
    EXPECT_EQ(mesh.field.pointValues, std::vector<float>({1, 2, 3}));
}

TEST(FieldColors, PlyVertexQualityFromMeshLab)
{
    ImportedMesh mesh;
    mesh.field.wanted = "quality";
    readSurfaceFile(FIXTURES + "/sphere_quality.ply", mesh);
    ASSERT_TRUE(mesh.field.found);
    EXPECT_TRUE(mesh.field.onPoints);
    // The vertices are stored as three coordinates each, so a third of their number is one value
    // per vertex.
    ASSERT_EQ(mesh.field.pointValues.size(), mesh.vertices.size() / 3);
    // the mean curvature of a sphere of radius 0.5 is about 2 everywhere
    for (float value : mesh.field.pointValues) EXPECT_NEAR(value, 2, 0.1);
    // The coordinates are listed as properties like any other, and an element without properties
    // reads "none".
    EXPECT_EQ(mesh.field.available, "vertex properties: x, y, z, quality; face properties: none");
}

// The header is a text line even in a BINARY frame, so reading up to the first newline is enough.
// A file that cannot be opened gives an empty string, which fails the comparison.
std::string firstLineOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    return line;
}

RunResult runImporter(std::vector<std::string> args)
{
    args.insert(args.begin(), MESHREEL_IMPORT_BINARY);
    return runProgram(args, "", 60);
}

TEST(FieldColors, TheProgramPrintsTheRangeAndWritesTheLegendOnEveryFrame)
{
    TempDir dir;
    const RunResult run = runImporter({"--color-by", "temperature", FIXTURES + "/series.pvd", dir.path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "meshreel-import: colouring by temperature from 0 to 90, the range of all files");
    EXPECT_EQ(firstLineOf(dir.path() + "/out/frame_0002.off"),
              "OFF BINARY TRUECOLOR VERTEX_PLACES viridis LEGEND 0 90 \"temperature\" viridis TEXT 0.03 0.03 0.04 "
              "\"t = 0.25\"");
    const RunResult given = runImporter({"--color-by", "pressure", "--range", "-5:5.5", "--colormap", "cividis",
                                         FIXTURES + "/polygons_v42.vtk", dir.path() + "/given"});
    ASSERT_EQ(given.exitCode, 0) << given.err;
    EXPECT_EQ(given.out.substr(0, given.out.find('\n')), "meshreel-import: colouring by pressure from -5 to 5.5");
    EXPECT_EQ(firstLineOf(dir.path() + "/given/frame_0001.off"),
              "OFF BINARY TRUECOLOR LEGEND -5 5.5 \"pressure\" cividis");
}

TEST(FieldColors, AMissingFieldListsTheFieldsTheFileHas)
{
    TempDir dir;
    const std::string off = dir.write("in/a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const struct {
        std::string input;
        std::string reason;
    } cases[] = {
        {FIXTURES + "/polygons_binary.vtk",
         "no field speed; the file has point data: temperature; cell data: velocity, pressure"},
        {FIXTURES + "/mixed_appended_zlib.vtu", "no field speed; the file has point data: none; cell data: cell_id"},
        {FIXTURES + "/sphere_quality.ply",
         "no field speed; the file has vertex properties: x, y, z, quality; face properties: none"},
        {off, "no field speed; only VTK and PLY files have fields"},
    };
    for (const auto& c : cases) {
        const RunResult run = runImporter({"--color-by", "speed", c.input, dir.path() + "/out"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "meshreel-import error: " + c.input + ": " + c.reason +
                               "\nmeshreel-import: 1 of 1 files could not be converted\n");
        // The four cases share one output folder, so a frame left by an earlier case would show up
        // here too. listFolder also gives an empty list when the folder does not exist.
        EXPECT_EQ(listFolder(dir.path() + "/out"), std::vector<std::string>());
    }
}

TEST(FieldColors, KeywordsInTheTitleAreWrittenInSmallLetters)
{
    TempDir dir;
    const std::string input = dir.write(
        "a.vtk",
        "# vtk DataFile Version 3.0\nt\nASCII\nDATASET POLYDATA\nPOINTS 3 float\n0 0 0 1 0 0 0 1 0\n"
        "POLYGONS 1 4\n3 0 1 2\nPOINT_DATA 3\nSCALARS DISPLAY_CLIP%20\"TEXT\" float\nLOOKUP_TABLE default\n1 2 3\n");
    const RunResult run = runImporter({"--color-by", "DISPLAY_CLIP \"TEXT\"", input, dir.path() + "/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(firstLineOf(dir.path() + "/out/frame_0001.off"),
              "OFF BINARY TRUECOLOR VERTEX_PLACES viridis LEGEND 1 3 \"DISplay_clip 'text'\" viridis");
}

TEST(FieldColors, BadColouringOptionsEndWithCode100)
{
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--color-by", "t", "--colormap", "jet"}, "--colormap: one of viridis, cividis, inferno, coolwarm, grey"},
        {{"--color-by", "t", "--range", "3:1"}, "--range: LOW:HIGH with LOW below HIGH"},
        {{"--color-by", "t", "--range", "3"}, "--range: LOW:HIGH, two numbers"},
        {{"--color-by", "t", "--range", "a:b"}, "--range: LOW:HIGH, two numbers"},
        {{"--range", "0:1"}, "--range requires --color-by"},
        {{"--log"}, "--log requires --color-by"},
        {{"--color-by", "t", "--log", "--range", "0:1"}, "--range: with --log, LOW must be above 0"},
        {{"-p", "--color-by", "t"}, "--palette excludes --color-by"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // The same two paths end every command, so the cases differ in their options only. The
        // output folder could not be used, yet code 100 is expected: the options are judged first.
        args.insert(args.end(), {FIXTURES + "/polygons_ascii.vtk", "/nonexistent/out"});
        const RunResult run = runImporter(args);
        EXPECT_EQ(run.exitCode, 100) << c.reason;
        EXPECT_EQ(run.err, "meshreel-import error: " + c.reason + "\nRun meshreel-import --help for the options.\n");
    }
}

}  // namespace
