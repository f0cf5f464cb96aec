// VTK files as VTK's own writers make them (tests/import/vtk, made by make_vtk_fixtures.py,
// and the LZ4 and LZMA twins of some by make_compressed_fixtures.py with ParaView's writers):
// every variant gives the same surface, volume grids give the boundary VTK's geometry filter
// finds, arrays are read by name, a .pvd plays in timestep order, and each broken file is
// refused with its message, leaving no frame.
#include "import/import.h"
#include "import_fixtures.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

// The tests read VTK fixtures in two ways: in process, through readSurfaceFile into an
// ImportedMesh, and by running the importer binary and checking its exit code, output and files.
// In process, a mesh first holds faces with their field values, and triangulateFaces has to run
// before its triangles are compared or measured. The broken inputs are mostly made from good
// fixtures by replacing, cutting or changing bytes, so each one differs from a readable file in
// one place. Expected messages are compared in full, which ties the tests to the importer's
// wording.
const std::string FIXTURES = MESHREEL_VTK_FIXTURES;

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::string readFixture(const std::string& name)
{
    return readFile(FIXTURES + "/" + name);
}

// The wanted array is named in the mesh before the read, because readSurfaceFile takes it from
// there. The faces are left untriangulated, so a caller can still count them or match them with
// the face values.
ImportedMesh readFixtureMesh(const std::string& name, const std::string& field = "")
{
    ImportedMesh mesh;
    mesh.field.wanted = field;
    readSurfaceFile(FIXTURES + "/" + name, mesh);
    return mesh;
}

// Declared ahead of its definition because the piece file test needs it first.
std::string replaced(const std::string& name, const std::string& from, const std::string& to);

// Half the length of the cross product of two edges. Both arrays are flat, so triangle t has its
// indices at 3t to 3t + 2 and point p its coordinates at 3p to 3p + 2. The corners (0,0,0),
// (1,0,0), (0,1,0) give the normal (0,0,1) and the area 0.5.
double triangleArea(const ImportedMesh& mesh, size_t t)
{
    const float* a = &mesh.vertices[3 * size_t(mesh.triangles[3 * t])];
    const float* b = &mesh.vertices[3 * size_t(mesh.triangles[3 * t + 1])];
    const float* c = &mesh.vertices[3 * size_t(mesh.triangles[3 * t + 2])];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

// The volume the triangles enclose, by the divergence theorem: positive when they face outwards.
double enclosedVolume(const ImportedMesh& mesh)
{
    // Each triangle adds the signed volume of the tetrahedron it forms with the origin, a . (b x
    // c) / 6; the corners (1,0,0), (0,1,0), (0,0,1) add 1/6. What lies outside the body cancels
    // between triangles facing opposite ways, which holds only for a closed surface.
    double volume = 0;
    for (size_t t = 0; t < mesh.triangles.size() / 3; ++t) {
        const float* a = &mesh.vertices[3 * size_t(mesh.triangles[3 * t])];
        const float* b = &mesh.vertices[3 * size_t(mesh.triangles[3 * t + 1])];
        const float* c = &mesh.vertices[3 * size_t(mesh.triangles[3 * t + 2])];
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) /
                  6;
    }
    return volume;
}

TEST(VtkImport, EveryVariantOfTheSurfaceGivesTheSameTriangles)
{
    ImportedMesh reference = readFixtureMesh("polygons_ascii.vtk");
    triangulateFaces(reference);
    // the quad, two triangles and a strip of four points; the vertex and the line are skipped
    EXPECT_EQ(reference.triangles, std::vector<int>({0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2, 6, 7, 8, 8, 7, 9}));
    EXPECT_EQ(reference.ignored, std::vector<std::string>({"2 vertex and line cells"}));
    for (const char* name :
         {"polygons_binary.vtk", "polygons_v42.vtk", "polygons_ascii.vtp", "polygons_base64.vtp",
          "polygons_base64_zlib.vtp", "polygons_appended.vtp", "polygons_appended_zlib.vtp",
          "polygons_appended_zlib_u32.vtp", "polygons_appended_big.vtp", "polygons_base64_big_u32.vtp",
          "polygons_appended_lz4.vtp", "polygons_base64_lzma.vtp", "polygons_appended_lzma_blocks_u32.vtp",
          "polygons_base64_lz4_blocks_big.vtp"}) {
        ImportedMesh mesh = readFixtureMesh(name);
        triangulateFaces(mesh);
        EXPECT_EQ(mesh.vertices, reference.vertices) << name;
        EXPECT_EQ(mesh.triangles, reference.triangles) << name;
        EXPECT_EQ(mesh.ignored, reference.ignored) << name;
    }
}

// What make_vtk_fixtures.py wrote beside a grid: VTK's polygon and triangle counts and area.
struct SurfaceFigures {
    size_t polygons;
    size_t triangles;
    double area;
};

SurfaceFigures readSurfaceFigures(const std::string& name)
{
    std::istringstream text(readFixture(name));
    std::string comment;
    // The first line is a remark and has to be skipped, or the first number would fail to parse
    // and the figures would stay zero.
    std::getline(text, comment);
    SurfaceFigures figures{};
    text >> figures.polygons >> figures.triangles >> figures.area;
    return figures;
}

TEST(VtkImport, VolumeGridsGiveTheBoundaryVtkFinds)
{
    const struct {
        const char* file;
        const char* figures;
    } cases[] = {{"tetrahedra_ascii.vtk", "tetrahedra.surface"},
                 {"tetrahedra_v42.vtk", "tetrahedra.surface"},
                 {"tetrahedra_binary.vtk", "tetrahedra.surface"},
                 {"tetrahedra_appended_zlib.vtu", "tetrahedra.surface"},
                 {"tetrahedra_base64.vtu", "tetrahedra.surface"},
                 {"tetrahedra_appended_lz4_blocks.vtu", "tetrahedra.surface"},
                 {"mixed_binary.vtk", "mixed.surface"},
                 {"mixed_appended_zlib.vtu", "mixed.surface"},
                 {"mixed_base64_lzma.vtu", "mixed.surface"},
                 // three pieces, each with ghost copies of its neighbours' cells
                 {"tetrahedra_parallel.pvtu", "tetrahedra.surface"}};
    for (const auto& c : cases) {
        const SurfaceFigures expected = readSurfaceFigures(c.figures);
        ImportedMesh mesh = readFixtureMesh(c.file);
        EXPECT_EQ(mesh.faceEnds.size(), expected.polygons) << c.file;
        triangulateFaces(mesh);
        ASSERT_EQ(mesh.triangles.size() / 3, expected.triangles) << c.file;
        double area = 0;
        for (size_t t = 0; t < expected.triangles; ++t) area += triangleArea(mesh, t);
        EXPECT_NEAR(area, expected.area, 1e-6 * expected.area) << c.file;
    }
    // the block of tetrahedra is closed, and its faces look outwards: 1.5 by 1 by 0.5
    ImportedMesh block = readFixtureMesh("tetrahedra_appended_zlib.vtu");
    triangulateFaces(block);
    EXPECT_NEAR(enclosedVolume(block), 0.75, 1e-6);
}

TEST(VtkImport, QuadraticCellsAreDrawnByTheirCorners)
{
    ImportedMesh mesh = readFixtureMesh("quadratic_tetra.vtu");
    triangulateFaces(mesh);
    // Only the corner points 0 to 3 may appear, none of the points in the middle of the edges.
    // Neighbouring faces run along their shared edge in opposite directions: 0 2 1 goes from 1 to
    // 0, and 0 1 3 from 0 to 1.
    EXPECT_EQ(mesh.triangles, std::vector<int>({0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3}));
    // The cell is drawn in a simplified form, so it is reported in notes and not among the ignored
    // cells.
    EXPECT_EQ(mesh.notes, std::vector<std::string>({"1 quadratic cell drawn by its corners"}));
}

TEST(VtkImport, APieceFileGivesItsPiecesTogether)
{
    ImportedMesh mesh = readFixtureMesh("polygons_parallel.pvtp", "velocity");
    ASSERT_TRUE(mesh.field.found);
    std::vector<float> speeds = mesh.field.faceValues;
    // Sorted because the order of the faces depends on how the cells were divided among the
    // pieces, which is not what is tested. The value 25 is there twice since the strip counts as
    // two faces.
    std::sort(speeds.begin(), speeds.end());
    EXPECT_EQ(speeds, std::vector<float>({10, 15, 20, 25, 25}));
    triangulateFaces(mesh);
    // Five faces give six triangles: the quad is one face with one value until triangulateFaces
    // splits it.
    ASSERT_EQ(mesh.triangles.size() / 3, 6u);
    double area = 0;
    for (size_t t = 0; t < 6; ++t) area += triangleArea(mesh, t);
    EXPECT_NEAR(area, 1.5, 1e-6);
    EXPECT_EQ(mesh.ignored, std::vector<std::string>({"2 vertex and line cells"}));

    TempDir dir;
    // the first piece named by its full path, the second missing
    std::string text = replaced("tetrahedra_parallel.pvtu", "tetrahedra_parallel_1.vtu", "gone.vtu");
    // The index is moved to a temporary folder, and relative piece names are looked up beside it.
    // The first piece therefore needs its full path, or it would be the one reported missing. The
    // 25 is the length of the name being replaced.
    text.replace(text.find("tetrahedra_parallel_0.vtu"), 25, FIXTURES + "/tetrahedra_parallel_0.vtu");
    const std::string index = dir.write("a.pvtu", text);
    ImportedMesh broken;
    try {
        // The read has to leave through the exception; reaching the next line is the failure.
        readSurfaceFile(index, broken);
        ADD_FAILURE() << "a missing piece was read";
    } catch (const InputRefused& refused) {
        // The message names the missing piece with its resolved path, not the index that refers to
        // it.
        EXPECT_EQ(refused.message, dir.path() + "/gone.vtu: No such file or directory");
    }
}

TEST(VtkImport, ArraysAreFoundByNameOnPointsOrCells)
{
    for (const char* name :
         {"polygons_ascii.vtk", "polygons_binary.vtk", "polygons_appended_zlib.vtp", "polygons_base64_big_u32.vtp",
          "polygons_appended_lz4.vtp", "polygons_base64_lzma.vtp", "polygons_appended_lzma_blocks_u32.vtp",
          "polygons_base64_lz4_blocks_big.vtp"}) {
        const ImportedMesh temperature = readFixtureMesh(name, "temperature");
        ASSERT_TRUE(temperature.field.found) << name;
        EXPECT_TRUE(temperature.field.onPoints);
        EXPECT_EQ(temperature.field.pointValues, std::vector<float>({0, 10, 20, 30, 40, 50, 60, 70, 80, 90})) << name;
        // cells 0 and 1 are the vertex and the line; the strip, cell 5, gave two triangles
        const ImportedMesh velocity = readFixtureMesh(name, "velocity");
        ASSERT_TRUE(velocity.field.found) << name;
        EXPECT_FALSE(velocity.field.onPoints);
        EXPECT_EQ(velocity.field.faceValues, std::vector<float>({10, 15, 20, 25, 25})) << name;
        const ImportedMesh pressure = readFixtureMesh(name, "pressure");
        EXPECT_EQ(pressure.field.faceValues, std::vector<float>({1, 2.5, 4, 5.5, 5.5})) << name;
        EXPECT_EQ(pressure.field.available, "point data: temperature; cell data: velocity, pressure") << name;
    }
    // the boundary faces of the volume cells carry their cells' values
    const ImportedMesh mixed = readFixtureMesh("mixed_appended_zlib.vtu", "cell_id");
    ASSERT_TRUE(mixed.field.found);
    EXPECT_EQ(mixed.field.faceValues.size(), mixed.faceEnds.size());
    EXPECT_EQ(mixed.field.faceValues[0], 5);  // the free quad comes first, the volume cells' faces after
}

TEST(VtkImport, Lz4AndLzmaBlocksReadAsTheirTwins)
{
    // each written by ParaView from its twin, which VTK's zlib or plain writer made
    const struct {
        const char* file;
        const char* twin;
        const char* field;
    } cases[] = {{"polygons_appended_lz4.vtp", "polygons_appended.vtp", "temperature"},
                 {"polygons_base64_lzma.vtp", "polygons_appended.vtp", "velocity"},
                 {"polygons_appended_lzma_blocks_u32.vtp", "polygons_appended.vtp", "pressure"},
                 {"polygons_base64_lz4_blocks_big.vtp", "polygons_appended.vtp", "velocity"},
                 {"tetrahedra_appended_lz4_blocks.vtu", "tetrahedra_base64.vtu", "height"},
                 {"mixed_base64_lzma.vtu", "mixed_appended_zlib.vtu", "cell_id"}};
    for (const auto& c : cases) {
        ImportedMesh mesh = readFixtureMesh(c.file, c.field);
        ImportedMesh twin = readFixtureMesh(c.twin, c.field);
        ASSERT_TRUE(mesh.field.found) << c.file;
        EXPECT_EQ(mesh.field.onPoints, twin.field.onPoints) << c.file;
        EXPECT_EQ(mesh.field.pointValues, twin.field.pointValues) << c.file;
        EXPECT_EQ(mesh.field.faceValues, twin.field.faceValues) << c.file;
        triangulateFaces(mesh);
        triangulateFaces(twin);
        EXPECT_EQ(mesh.vertices, twin.vertices) << c.file;
        EXPECT_EQ(mesh.triangles, twin.triangles) << c.file;
    }
    // the height is each point's z, as make_vtk_fixtures.py set it
    const ImportedMesh tetrahedra = readFixtureMesh("tetrahedra_appended_lz4_blocks.vtu", "height");
    ASSERT_EQ(tetrahedra.field.pointValues.size(), 36u);
    for (size_t k = 0; k < 36; ++k) EXPECT_EQ(tetrahedra.field.pointValues[k], tetrahedra.vertices[3 * k + 2]) << k;
}

TEST(VtkImport, AnLzmaBlockShrunkFurtherThanZlibCanIsRead)
{
    // 1 MiB of zeros in a 384-byte LZMA block: 87382 points at the origin
    const ImportedMesh mesh = readFixtureMesh("zeros_lzma_big_block.vtp");
    EXPECT_EQ(mesh.vertices, std::vector<float>(3 * 87382, 0.0f));
}

std::string programOutput(const RunResult& run)
{
    return run.out + run.err;
}

TEST(VtkImport, ACollectionPlaysInTimestepOrderWithItsTimes)
{
    for (const char* collection : {"series.pvd", "series.vtp.series"}) {
        SCOPED_TRACE(collection);
        // A new folder for each collection, so frames left by the first run cannot make the second
        // one pass.
        TempDir dir;
        const RunResult run =
            runProgram({MESHREEL_IMPORT_BINARY, FIXTURES + "/" + collection, dir.path() + "/out"}, "", 60);
        ASSERT_EQ(run.exitCode, 0) << programOutput(run);
        const char* times[3] = {"0", "0.25", "0.5"};
        // Frames are numbered from 1 and the sources from 0: series_1.vtp, at time 0.25, has to
        // become frame_0002.off.
        for (int k = 0; k < 3; ++k) {
            const std::string frame = dir.path() + "/out/frame_000" + std::to_string(k + 1) + ".off";
            EXPECT_NE(run.out.find(FIXTURES + "/series_" + std::to_string(k) + ".vtp -> " + frame), std::string::npos)
                << run.out;
            std::ifstream file(frame, std::ios::binary);
            std::string header;
            // The header is a line of text even in a binary frame, so getline stops before the
            // binary records.
            std::getline(file, header);
            // The time is written in its shortest form, 0.5 and not 0.50, because the whole line
            // is compared.
            EXPECT_EQ(header, std::string("OFF BINARY TEXT 0.03 0.03 0.04 \"t = ") + times[k] + "\"");
        }
    }
}

TEST(VtkImport, AnLz4FileIsColouredByItsFieldAsItsTwinIs)
{
    TempDir dir;
    const std::string out = dir.path() + "/lz4", twinOut = dir.path() + "/twin";
    const RunResult run = runProgram(
        {MESHREEL_IMPORT_BINARY, "--color-by", "temperature", FIXTURES + "/polygons_base64_lz4_blocks_big.vtp", out},
        "", 60);
    ASSERT_EQ(run.exitCode, 0) << programOutput(run);
    // the range ParaView's reader gives the temperature (make_compressed_fixtures.py prints it)
    EXPECT_EQ(run.out, "meshreel-import: colouring by temperature from 0 to 90, the range of the file\n" +
                           FIXTURES + "/polygons_base64_lz4_blocks_big.vtp -> " + out +
                           "/frame_0001.off: 6 triangles, true colours; ignored 2 vertex and line cells\n"
                           "meshreel-import: 1 frame written to " +
                           out + "\n");
    const RunResult twin = runProgram(
        {MESHREEL_IMPORT_BINARY, "--color-by", "temperature", FIXTURES + "/polygons_appended.vtp", twinOut}, "", 60);
    ASSERT_EQ(twin.exitCode, 0) << programOutput(twin);
    EXPECT_EQ(readFile(out + "/frame_0001.off"), readFile(twinOut + "/frame_0001.off"));
}

TEST(VtkImport, BrokenCollectionsEndTheRun)
{
    TempDir dir;
    const std::string notXml = dir.write("bad.pvd", "<VTKFile type=\"Collection\"><Collection>");
    RunResult run = runProgram({MESHREEL_IMPORT_BINARY, notXml, dir.path() + "/out"}, "", 60);
    // A collection that cannot be parsed ends the run with 1, while one that parses but lists
    // nothing ends it with 2. In both cases the error is the whole output on stderr, without the
    // count of failed files that follows when a single mesh is refused.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "meshreel-import error: " + notXml + ": not a readable collection: Start-end tags mismatch\n");
    const std::string empty = dir.write("empty.pvd", "<VTKFile type=\"Collection\"><Collection/></VTKFile>");
    run = runProgram({MESHREEL_IMPORT_BINARY, empty, dir.path() + "/out"}, "", 60);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "meshreel-import error: " + empty + ": the collection lists no files\n");
    const std::string badSeries = dir.write("bad.series", "{\"files\": [{\"name\": \"a.vtp\", \"time\": }]}");
    run = runProgram({MESHREEL_IMPORT_BINARY, badSeries, dir.path() + "/out"}, "", 60);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "meshreel-import error: " + badSeries +
                           ": not a readable file series: a value that is no number where a time belongs\n");
    // Just the three inputs are left: a run that fails on its collection does not even create the
    // output folder, which is why all three runs can name the same one.
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>({"bad.pvd", "bad.series", "empty.pvd"}));
}

// The first line of a frame the importer wrote.
std::string headerOf(const std::string& frame)
{
    std::ifstream file(frame, std::ios::binary);
    std::string header;
    std::getline(file, header);
    return header;
}

TEST(VtkImport, ASeriesKeepsItsNamesAndTimesAsWritten)
{
    // names escaped in JSON, an emoji among them as its surrogate pair; times in exponent form
    // and otherwise, ordered by their values and labelled as written
    TempDir dir;
    const std::string frame = readFixture("series_0.vtp");
    const std::string emoji = "\xF0\x9F\x98\x80.vtp", accented = "caf\xC3\xA9.vtp";
    for (const std::string& name : {emoji, accented, std::string("plain.vtp")}) dir.write(name, frame);
    const std::string series = dir.write(
        "run.series", "{\"file-series-version\": \"1.0\", \"meta\": {\"files\": 3}, \"files\": [\n"
                      "  {\"name\": \"\\ud83d\\ude00.vtp\", \"time\": 2.5E+2},\n"
                      "  {\"name\": \"caf\\u00e9.vtp\", \"time\": 1e-3, \"extra\": [1, {\"name\": 2}]},\n"
                      "  {\"time\": 12, \"name\": \"plain.vtp\"}]}\n");
    const RunResult run = runProgram({MESHREEL_IMPORT_BINARY, series, dir.path() + "/out"}, "", 60);
    ASSERT_EQ(run.exitCode, 0) << programOutput(run);
    const struct {
        std::string file, label;
    } frames[] = {{accented, "1e-3"}, {"plain.vtp", "12"}, {emoji, "2.5E+2"}};
    for (int k = 0; k < 3; ++k) {
        const std::string out = dir.path() + "/out/frame_000" + std::to_string(k + 1) + ".off";
        EXPECT_NE(run.out.find(dir.path() + "/" + frames[k].file + " -> " + out), std::string::npos) << run.out;
        EXPECT_EQ(headerOf(out), "OFF BINARY TEXT 0.03 0.03 0.04 \"t = " + frames[k].label + "\"");
    }
}

TEST(VtkImport, AMalformedSeriesEndsTheRunWithWhatIsWrong)
{
    TempDir dir;
    dir.write("a.vtp", readFixture("series_0.vtp"));
    const struct {
        const char* json;
        std::string reason;
    } cases[] = {
        {"{\"files\": [{\"name\": \"a.vtp\", \"time\": 0}",
         "malformed JSON at line 1, column 40: syntax error while parsing array - unexpected end of input; "
         "expected ']'"},
        {"{\"files\": [{\"name\": \"a.vtp\" \"time\": 0}]}",
         "malformed JSON at line 1, column 34: syntax error while parsing object - unexpected string literal; "
         "expected '}'"},
        {"{\"files\": [{\"name\": \"\\ud83d.vtp\", \"time\": 0}]}",
         "malformed JSON at line 1, column 28: syntax error while parsing value - invalid string: surrogate "
         "U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: '\"\\ud83d.'"},
        {"{\"files\": [{\"name\": \"a.vtp\", \"time\": \"0.5\"}]}", "a value that is no number where a time belongs"},
        {"{\"files\": [{\"name\": \"a.vtp\"}]}", "an entry without its name or time"},
        {"{\"files\": [{\"name\": 7, \"time\": 0}]}", "a file name that is no string"},
        {"{\"files\": [\"a.vtp\"]}", "an entry that is no object"},
        {"{\"files\": {\"name\": \"a.vtp\", \"time\": 0}}", "a \"files\" value that is no list"},
        {"[{\"files\": []}]", "no \"files\" list"},
    };
    for (const auto& c : cases) {
        const std::string series = dir.write("bad.series", c.json);
        const RunResult run = runProgram({MESHREEL_IMPORT_BINARY, series, dir.path() + "/out"}, "", 60);
        EXPECT_EQ(run.exitCode, 1) << c.json;
        EXPECT_EQ(run.err, "meshreel-import error: " + series + ": not a readable file series: " + c.reason + "\n");
    }
    EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>({"a.vtp", "bad.series"}));
}

// A fixture's bytes with the first `from` replaced by `to`, or cut at the first `cutAt`
// (after `keep` more bytes).
std::string replaced(const std::string& name, const std::string& from, const std::string& to)
{
    // A text that is no longer in the fixture is reported, and replace then throws
    // std::out_of_range for the position npos, so an unchanged file cannot pass as a broken one.
    std::string bytes = readFixture(name);
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return bytes.replace(at, from.size(), to);
}

std::string cutAfter(const std::string& name, const std::string& mark, size_t keep)
{
    const std::string bytes = readFixture(name);
    const size_t at = bytes.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    // The mark itself is kept, with `keep` bytes after it. Ten binary points take 10 * 3 * 4 = 120
    // bytes, so keeping 100 after the POINTS line ends the file inside the ninth point.
    return bytes.substr(0, at + mark.size() + keep);
}

// The appended data's byte `offset` (after the underscore) changed.
std::string withAppendedByte(const std::string& name, size_t offset, char byte)
{
    std::string bytes = readFixture(name);
    // The underscore is searched for only after the raw encoding attribute, since names earlier in
    // the XML may contain one. That search counts from the attribute, so the attribute's own
    // position is added back, and the 1 steps over the underscore to the first data byte.
    bytes[bytes.find("encoding=\"raw\">") + bytes.substr(bytes.find("encoding=\"raw\">")).find('_') + 1 + offset] =
        byte;
    return bytes;
}

// The first .xz stream of the LZMA fixture's Points, its dictionary made 4 GiB: the stream
// header's 12 bytes, then the block header, whose LZMA2 property byte is its 7th and whose
// CRC32 follows its first 8 bytes.
std::string withHugeLzmaDictionary()
{
    constexpr size_t POINTS_STREAM = 440 + 5 * 4;  // the Points' offset, then its header of 2 blocks
    std::string bytes = readFixture("polygons_appended_lzma_blocks_u32.vtp");
    const size_t block = bytes.find("encoding=\"raw\">\n   _") + 20 + POINTS_STREAM + 12;
    bytes[block + 6] = 40;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(&bytes[block]), 8));
    for (int k = 0; k < 4; ++k) bytes[block + 8 + k] = char(crc >> (8 * k));
    return bytes;
}

// A readable start with four points, to which a case adds its own cells in the older layout. There
// "CELLS 1 4" announces one cell and four numbers in all: the count 3 and its three indices.
const std::string SMALL_GRID_START =
    "# vtk DataFile Version 3.0\nsmall\nASCII\nDATASET UNSTRUCTURED_GRID\nPOINTS 4 float\n"
    "0 0 0 1 0 0 0 1 0 0 0 1\n";

struct BrokenVtkCase {
    const char* name;
    // The extension is part of the case: a.vti is refused with the list of extensions that are
    // read.
    std::string fileName;
    std::string content;
    // The exact text between the input's path and the end of the line on stderr.
    std::string reason;
};

void PrintTo(const BrokenVtkCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<BrokenVtkCase> brokenVtkCases()
{
    return {
        {"NotLegacyVtk", "a.vtk", "OFF\n3 1 0\n", "not a legacy VTK file (no \"# vtk DataFile Version\" line)"},
        {"EmptyLegacy", "a.vtk", "", "not a legacy VTK file (no \"# vtk DataFile Version\" line)"},
        {"EmptyXml", "a.vtu", "", "not well-formed XML: No document element found at byte 0"},
        {"NeitherAsciiNorBinary", "a.vtk", replaced("polygons_ascii.vtk", "ASCII", "TEXT"),
         "the third line is TEXT, not ASCII or BINARY"},
        {"StructuredPoints", "a.vtk", replaced("polygons_ascii.vtk", "POLYDATA", "STRUCTURED_POINTS"),
         "DATASET STRUCTURED_POINTS is not read, only POLYDATA and UNSTRUCTURED_GRID"},
        {"CutInTheHeader", "a.vtk", cutAfter("polygons_ascii.vtk", "vtk output\n", 0), "cut short in the header"},
        {"CutInPoints", "a.vtk", cutAfter("polygons_ascii.vtk", "POINTS 10 float\n", 10), "cut short in POINTS"},
        {"CutInPolygons", "a.vtk", cutAfter("polygons_ascii.vtk", "POLYGONS 4 10\nOFFSETS vtktypeint64\n", 4),
         "cut short in POLYGONS"},
        {"CutInScalars", "a.vtk", cutAfter("polygons_ascii.vtk", "LOOKUP_TABLE default\n", 6), "cut short in SCALARS"},
        {"CutInCells", "a.vtk", cutAfter("tetrahedra_ascii.vtk", "CELLS 61 240\nOFFSETS vtktypeint64\n", 10),
         "cut short in CELLS"},
        {"CutInVectors", "a.vtk", cutAfter("polygons_ascii.vtk", "VECTORS velocity double\n", 8),
         "cut short in VECTORS"},
        {"CutInFieldArray", "a.vtk", cutAfter("polygons_ascii.vtk", "pressure 1 6 double\n", 5), "cut short in FIELD"},
        {"CutInBinaryConnectivity", "a.vtk", cutAfter("polygons_binary.vtk", "CONNECTIVITY vtktypeint64\n", 4),
         "cut short in VERTICES"},
        {"CutInBinaryPoints", "a.vtk", cutAfter("polygons_binary.vtk", "POINTS 10 float\n", 100),
         "cut short in POINTS"},
        {"CutInBinaryCells", "a.vtk", cutAfter("tetrahedra_binary.vtk", "CELL_TYPES 60\n", 20),
         "cut short in CELL_TYPES"},
        // counts far past what the file holds are refused before anything is allocated for them
        {"HugePointCount", "a.vtk", replaced("polygons_binary.vtk", "POINTS 10 float", "POINTS 100000000000 float"),
         "cut short in POINTS"},
        {"HugeOldCellCount", "a.vtk", replaced("polygons_v42.vtk", "POLYGONS 3 13", "POLYGONS 100000000000 13"),
         "the cells of POLYGONS do not fit its size 13"},
        {"WordInConnectivity", "a.vtk", replaced("polygons_ascii.vtk", "0 1 2 3 1 4", "0 1 2 x 1 4"),
         "a value in POLYGONS is not a number"},
        {"ConnectivityTooLong", "a.vtk", replaced("polygons_ascii.vtk", "POLYGONS 4 10", "POLYGONS 4 11"),
         "a value in POLYGONS is not a number"},
        {"OffsetsPastConnectivity", "a.vtk", replaced("polygons_ascii.vtk", "0 4 7 10", "0 4 7 11"),
         "cell offsets end at 11 but the connectivity holds 10 points"},
        {"PointOutside", "a.vtk", replaced("polygons_ascii.vtk", "0 1 2 3 1 4", "0 1 2 30 1 4"),
         "a cell has the point 30 outside its 10 points"},
        {"OldCellListTooShort", "a.vtk", replaced("polygons_v42.vtk", "POLYGONS 3 13", "POLYGONS 4 13"),
         "the cells of POLYGONS do not fit its size 13"},
        {"UnknownCellType", "a.vtk", SMALL_GRID_START + "CELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n99\n",
         "cell 0 has the cell type 99, which is not read"},
        {"PolyhedronCell", "a.vtk", SMALL_GRID_START + "CELLS 1 5\n4 0 1 2 3\nCELL_TYPES 1\n42\n",
         "cell 0 has the cell type 42, which is not read"},
        {"TetraOfThreePoints", "a.vtk", SMALL_GRID_START + "CELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n10\n",
         "cell 0 of type 10 has only 3 points"},
        {"CellTypesMissing", "a.vtk", SMALL_GRID_START + "CELLS 1 4\n3 0 1 2\nCELL_TYPES 2\n5 5\n",
         "2 CELL_TYPES for 1 CELLS"},
        {"CellDataOfTheWrongCount", "a.vtk", SMALL_GRID_START + "CELLS 1 4\n3 0 1 2\nCELL_TYPES 1\n5\nCELL_DATA 2\n",
         "CELL_DATA for 2 cells where there are 1"},
        {"UnknownSection", "a.vtk", SMALL_GRID_START + "SPHERES 1\n",
         "the section SPHERES 1 is not one of a POLYDATA or UNSTRUCTURED_GRID file"},
        {"NotXml", "a.vtp", cutAfter("polygons_ascii.vtp", "<PointData", 0),
         "not well-formed XML: Error parsing start element tag at byte 242"},
        {"ImageData", "a.vti", "", "not a .off, .ply, .obj, .stl, .vtk, .vtp, .vtu, .pvtp or .pvtu file"},
        {"StructuredGrid", "a.vtu", replaced("polygons_ascii.vtp", "type=\"PolyData\"", "type=\"StructuredGrid\""),
         "not a VTK PolyData or UnstructuredGrid file"},
        {"OtherCompressor", "a.vtp",
         replaced("polygons_appended_zlib.vtp", "vtkZLibDataCompressor", "vtkZstdDataCompressor"),
         "the compressor vtkZstdDataCompressor is not read, only vtkZLibDataCompressor, vtkLZ4DataCompressor and "
         "vtkLZMADataCompressor"},
        {"AsciiCutShort", "a.vtp", replaced("polygons_ascii.vtp", "2 0 0 2 1 0", "2 0 0 2 1"),
         "the DataArray Points has fewer than 30 numbers"},
        {"BadBase64", "a.vtp",
         replaced("polygons_base64.vtp", "eAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA/", "eAAAAAAAAAAAAAAAAAAAAAAAAAAAAA*/"),
         "the data of Points is not base64"},
        {"Base64CutShort", "a.vtp",
         cutAfter("polygons_base64.vtp", "eAAAAAAAAAAAAAAAAAAA", 0) +
             "\n</DataArray></Points></Piece></PolyData></VTKFile>",
         "the DataArray Points holds fewer than the 30 values needed"},
        {"WrongPointCount", "a.vtp",
         replaced("polygons_appended.vtp", "NumberOfPoints=\"10\"", "NumberOfPoints=\"11\""),
         "the DataArray Points holds 120 bytes where 132 are needed"},
        {"CompressedWrongPointCount", "a.vtp",
         replaced("polygons_appended_zlib.vtp", "NumberOfPoints=\"10\"", "NumberOfPoints=\"11\""),
         "the DataArray Points holds 120 bytes where 132 are needed"},
        {"HugeCompressedCount", "a.vtp",
         replaced("polygons_appended_zlib.vtp", "NumberOfPoints=\"10\"", "NumberOfPoints=\"100000000000\""),
         "the DataArray Points holds fewer than the 300000000000 values needed"},
        {"BadZlib", "a.vtp", withAppendedByte("polygons_appended_zlib.vtp", 204 + 40, '\x55'),
         "the zlib data of Points is broken"},
        {"AppendedCutShort", "a.vtp", cutAfter("polygons_appended_zlib.vtp", "encoding=\"raw\">\n   _", 250),
         "the data of Points is cut short"},
        // the Points' one LZ4 block, of 68 bytes, said to be of 67
        {"Lz4PackedSizeLies", "a.vtp", withAppendedByte("polygons_appended_lz4.vtp", 231 + 24, 67),
         "the LZ4 data of Points is broken"},
        // 240000 bytes from the 524 after the Points' offset: zlib could, LZ4 cannot
        {"Lz4CountPastItsGrowth", "a.vtp",
         replaced("polygons_appended_lz4.vtp", "NumberOfPoints=\"10\"", "NumberOfPoints=\"20000\""),
         "the DataArray Points holds fewer than the 60000 values needed"},
        {"BadLzma", "a.vtp", withAppendedByte("polygons_appended_lzma_blocks_u32.vtp", 460 + 40, '\x55'),
         "the LZMA data of Points is broken"},
        // the Points' first LZMA block, of 72 bytes, said to be of 71
        {"LzmaPackedSizeLies", "a.vtp", withAppendedByte("polygons_appended_lzma_blocks_u32.vtp", 440 + 12, 71),
         "the LZMA data of Points is broken"},
        {"LzmaCutShort", "a.vtp", cutAfter("polygons_appended_lzma_blocks_u32.vtp", "encoding=\"raw\">\n   _", 500),
         "the data of Points is cut short"},
        {"LzmaDictionaryPastTheLimit", "a.vtp", withHugeLzmaDictionary(), "the LZMA data of Points is broken"},
        {"OffsetOutside", "a.vtp", replaced("polygons_appended.vtp", "offset=\"256\"", "offset=\"999999\""),
         "the DataArray Points points outside the appended data"},
        {"UnknownGridCell", "a.vtu",
         "<VTKFile type=\"UnstructuredGrid\"><UnstructuredGrid><Piece NumberOfPoints=\"3\" NumberOfCells=\"1\">"
         "<Points><DataArray type=\"Float32\" NumberOfComponents=\"3\" format=\"ascii\">0 0 0 1 0 0 0 1 "
         "0</DataArray></Points>"
         "<Cells><DataArray type=\"Int32\" Name=\"connectivity\" format=\"ascii\">0 1 2</DataArray>"
         "<DataArray type=\"Int32\" Name=\"offsets\" format=\"ascii\">3</DataArray>"
         "<DataArray type=\"UInt8\" Name=\"types\" format=\"ascii\">77</DataArray></Cells>"
         "</Piece></UnstructuredGrid></VTKFile>",
         "cell 0 has the cell type 77, which is not read"},
    };
}

class VtkBrokenFile : public testing::TestWithParam<BrokenVtkCase> {};

TEST_P(VtkBrokenFile, IsRefusedWithItsMessageAndLeavesNoFrame)
{
    const BrokenVtkCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.write("in/" + c.fileName, c.content);
    // The real binary is run because the exit code, both output streams and the files left behind
    // are all part of what is checked.
    const RunResult run = runProgram({MESHREEL_IMPORT_BINARY, input, dir.path() + "/out"}, "", 60);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // Two lines are expected: the reason with the input's path, then the summary, which says 1 of
    // 1 because a single file was given.
    EXPECT_EQ(run.err, "meshreel-import error: " + input + ": " + c.reason +
                           "\nmeshreel-import: 1 of 1 files could not be converted\n");
    EXPECT_EQ(listFolder(dir.path() + "/out"), std::vector<std::string>());
}

// The case names become part of the test names, so they have to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Vtk, VtkBrokenFile, testing::ValuesIn(brokenVtkCases()),
                         [](const testing::TestParamInfo<BrokenVtkCase>& info) { return info.param.name; });

}  // namespace
