// Other programs' files opened straight in the real viewer: every frame it draws of them is
// the frame it draws of the copy meshreel-import converts them to, with the same field
// options; the field options' faults end it with their message and exit code; probe mode
// names the vertex and the field's value under a click.
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

const std::string VTK = MESHREEL_VTK_FIXTURES;
const std::string MADE = FIXTURE_DIR;

// Pictures of one movie: the PNG frames an export wrote, in their order.
std::vector<Image> readFrames(const TempDir& dir, const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/" + folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<Image> frames;
    for (const std::string& name : names) frames.push_back(readPng(dir.path() + "/" + folder + "/" + name));
    return frames;
}

struct OpenedCase {
    const char* name;
    std::vector<std::string> inputs;  // as the viewer and meshreel-import are given them
    std::vector<std::string> options;  // the field's, given to both
};

void PrintTo(const OpenedCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenedDirectly : public testing::TestWithParam<OpenedCase> {};

TEST_P(OpenedDirectly, DrawsWhatTheImportersFramesDraw)
{
    const OpenedCase& c = GetParam();
    TempDir dir;
    dir.makeDirectory("direct");
    dir.makeDirectory("converted");
    std::vector<std::string> import = {MESHREEL_IMPORT_BINARY};
    import.insert(import.end(), c.options.begin(), c.options.end());
    import.insert(import.end(), c.inputs.begin(), c.inputs.end());
    import.push_back(dir.path() + "/movie");
    const RunResult converted = runProgram(import);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;

    const auto exportMovie = [&](const std::vector<std::string>& inputs, const std::string& folder) {
        std::vector<std::string> args = {MESHREEL_BINARY, "--export", dir.path() + "/" + folder + "/f%03d.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), inputs.begin(), inputs.end());
        const RunResult run = runProgram(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("meshreel error"), std::string::npos) << run.err;
    };
    exportMovie(c.inputs, "direct");
    exportMovie({dir.path() + "/movie"}, "converted");
    const std::vector<Image> direct = readFrames(dir, "direct"), expected = readFrames(dir, "converted");
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(direct.size(), expected.size());
    for (size_t k = 0; k < direct.size(); ++k) EXPECT_TRUE(direct[k].rgb == expected[k].rgb) << "frame " << k + 1;
}

// A case's name as a test name: letters and digits, the rest as underscores.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OpenedDirectly,
    testing::ValuesIn(std::vector<OpenedCase>{
        {"PLY from VTK", {MADE + "/vtk_grid.ply"}, {}},
        {"legacy VTK", {MADE + "/vtk_grid.vtk"}, {}},
        {"OBJ with materials from MeshLab", {MADE + "/meshlab_box_fc.obj"}, {}},
        {"STL from gmsh", {MADE + "/gmsh_square.stl"}, {}},
        {"OBJ and STL files named together, in natural order",
         {MADE + "/blender_plane.stl", MADE + "/blender_letter_c.obj", MADE + "/blender_plane.obj"}, {}},
        {"XML polygons, compressed appended data", {VTK + "/polygons_appended_zlib.vtp"}, {}},
        {"volume cells by their boundary", {VTK + "/tetrahedra_base64.vtu"}, {}},
        {"parallel pieces", {VTK + "/polygons_parallel.pvtp"}, {}},
        {"collection in time order with its time labels", {VTK + "/series.pvd"}, {}},
        {"file series by a point field", {VTK + "/series.vtp.series"}, {"--color-by", "temperature"}},
        {"collection by a field on a given log range and map",
         {VTK + "/series.pvd"}, {"--color-by", "temperature", "--range", "1:100", "--log", "--colormap", "inferno"}},
        {"PLY by a vertex property", {VTK + "/sphere_quality.ply"}, {"--color-by", "quality", "--colormap", "grey"}},
    }),
    caseName<OpenedCase>);

TEST(OpenedFolder, TakesItsFilesInNaturalOrder)
{
    TempDir dir;
    const std::string triangle = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                                 "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
    // frame 2 has its triangle higher than frame 10: in byte order f10 would come first
    dir.write("run/f2.ply", triangle + "0 0 0\n0 1 0\n0 0 1\n3 0 1 2\n");
    dir.write("run/f10.ply", triangle + "0 0 0\n0 1 0\n0 0 0.5\n3 0 1 2\n");
    dir.write("run/notes.txt", "not a frame\n");
    dir.makeDirectory("frames");
    const RunResult run = runProgram({MESHREEL_BINARY, "--export", dir.path() + "/frames/f%d.png", dir.path() + "/run"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    dir.makeDirectory("f2");
    ASSERT_EQ(runProgram({MESHREEL_BINARY, "--export", dir.path() + "/f2/f%d.png", dir.path() + "/run/f2.ply"}).exitCode, 0);
    EXPECT_TRUE(readPng(dir.path() + "/frames/f1.png").rgb == readPng(dir.path() + "/f2/f1.png").rgb);
    EXPECT_FALSE(readPng(dir.path() + "/frames/f2.png").rgb == readPng(dir.path() + "/f2/f1.png").rgb);
}

// The window's light blue background, which a window not yet drawn does not show.
bool showsBackground(const Image& image)
{
    const Rgb corner = image.at(2, 2);
    return std::abs(corner.red - 77) <= 2 && std::abs(corner.green - 204) <= 2 && std::abs(corner.blue - 255) <= 2;
}

// The window's picture once it is drawn and two captures in a row are alike.
Image steadyPicture(const ViewerWindow& window, const Image& before = Image())
{
    Image last;
    return window.waitForImage([&](const Image& image) {
        const bool steady =
            image.width == 400 && showsBackground(image) && image.rgb == last.rgb && image.rgb != before.rgb;
        last = image;
        return steady;
    });
}

// The colouring keys recolour the window as the field options colour an export of the same
// movie: the next field, the next map, the logarithmic scale, then the files' own colours.
TEST(FieldKeys, RecolourTheWindowAsTheOptionsColourAnExport)
{
    TempDir dir;
    const std::string movie = VTK + "/series.pvd";
    ViewerWindow window(MESHREEL_BINARY, {"--no-strip", movie}, dir.path());
    ASSERT_TRUE(window.waitForWindow());
    const Image own = steadyPicture(window);
    const struct {
        std::string key;
        std::vector<std::string> options;
    } steps[] = {
        {"v", {"--color-by", "temperature"}},
        {"M", {"--color-by", "temperature", "--colormap", "cividis"}},
        {"y", {"--color-by", "temperature", "--colormap", "cividis", "--log"}},
        {"v", {"--color-by", "velocity", "--colormap", "cividis", "--log"}},
        {"v", {"--color-by", "pressure", "--colormap", "cividis", "--log"}},
        {"v", {}},
    };
    Image shown = own;
    int exported = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key + " to " + (step.options.empty() ? "own colours" : step.options[1]));
        window.pressKeys({step.key});
        shown = steadyPicture(window, shown);
        const std::string folder = "e" + std::to_string(exported++);
        dir.makeDirectory(folder);
        std::vector<std::string> args = {MESHREEL_BINARY, "--export", dir.path() + "/" + folder + "/f%d.png", "--frames", "1:1"};
        args.insert(args.end(), step.options.begin(), step.options.end());
        args.push_back(movie);
        const RunResult run = runProgram(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(readPng(dir.path() + "/" + folder + "/f1.png").rgb == shown.rgb);
    }
    EXPECT_TRUE(shown.rgb == own.rgb);
    window.pressKeys({"q"});
    EXPECT_EQ(window.waitForExit().exitCode, 0);
}

// A square of side 1 in the plane z = 0 cut into 2 x 2 cells of two triangles, vertex k at
// (k % 3, k / 3) / 2, with a point field and a cell field whose values depend on the step.
double probeTemperature(int step, int vertex)
{
    return 20.25 + 1.5 * vertex + 100 * step;
}

double probePressure(int step, int triangle)
{
    return 1000.5 * (step + 1) + triangle;
}

const int PROBE_TRIANGLES[8][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4}, {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}};

std::string writeProbeStep(const TempDir& dir, int step)
{
    std::ostringstream vtk;
    vtk << "# vtk DataFile Version 3.0\nprobe grid\nASCII\nDATASET POLYDATA\nPOINTS 9 float\n";
    for (int k = 0; k < 9; ++k) vtk << (k % 3) * 0.5 << " " << (k / 3) * 0.5 << " 0\n";
    vtk << "POLYGONS 8 32\n";
    for (const auto& t : PROBE_TRIANGLES) vtk << "3 " << t[0] << " " << t[1] << " " << t[2] << "\n";
    vtk << "POINT_DATA 9\nSCALARS temperature float 1\nLOOKUP_TABLE default\n";
    for (int k = 0; k < 9; ++k) vtk << probeTemperature(step, k) << "\n";
    vtk << "CELL_DATA 8\nSCALARS pressure float 1\nLOOKUP_TABLE default\n";
    for (int k = 0; k < 8; ++k) vtk << probePressure(step, k) << "\n";
    const std::string name = "step" + std::to_string(step) + ".vtk";
    dir.write(name, vtk.str());
    return name;
}

// The window pixel of a point of the square: the fit makes the square 2 wide in a view 2.8
// wide, facing it, as the 400-pixel window shows it.
int probePixelX(double x)
{
    return int(std::lround(200 + (x - 0.5) * 2 / 2.8 * 400));
}

int probePixelY(double y)
{
    return int(std::lround(200 - (y - 0.5) * 2 / 2.8 * 400));
}

// The probe's white backing: its pixels above the strip, and the box around them.
struct WhitePixels {
    int count = 0;
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// The probe label's white, above the time label, whose texts are outlined in white too.
WhitePixels findWhitePixels(const Image& image)
{
    WhitePixels white;
    for (int y = 0; y < image.height * 7 / 8; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Rgb c = image.at(x, y);
            if (c.red != 255 || c.green != 255 || c.blue != 255) continue;
            ++white.count;
            white.left = std::min(white.left, x), white.right = std::max(white.right, x);
            white.top = std::min(white.top, y), white.bottom = std::max(white.bottom, y);
        }
    return white;
}

std::string formatProbeLine(double x, double y, const std::string& field, double value, const char* time)
{
    std::ostringstream line;
    line << "meshreel: probe (" << x << ", " << y << ", 0)  " << field << " " << value << "  t = " << time;
    return line.str();
}

// Probe mode names the nearest corner of the facet under a click and the field's value there,
// beside the vertex and on the standard output, until the next click, frame or colouring; a
// click beside the surface or a drag names nothing, and a second p leaves the mode.
TEST(ProbeMode, NamesTheVertexAndTheFieldsValueUnderAClick)
{
    TempDir dir;
    const std::string step0 = writeProbeStep(dir, 0), step1 = writeProbeStep(dir, 1);
    dir.write("movie.pvd", "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n<Collection>\n"
                           "<DataSet timestep=\"0.5\" file=\"" + step0 + "\"/>\n<DataSet timestep=\"1.5\" file=\"" + step1 +
                           "\"/>\n</Collection>\n</VTKFile>\n");
    // the legend's texts are outlined in white as the label is white: it is left out
    ViewerWindow window(MESHREEL_BINARY, {"--color-by", "temperature", "--no-legend", "movie.pvd"}, dir.path());
    ASSERT_TRUE(window.waitForWindow());
    EXPECT_EQ(findWhitePixels(steadyPicture(window)).count, 0);
    const auto labelShown = [](const Image& image) { return findWhitePixels(image).count > 500; };
    const auto labelGone = [](const Image& image) { return findWhitePixels(image).count == 0; };
    // a label up and to the right of the vertex at pixel (x, y), or moved in from the edge,
    // and the mark's white rim around the vertex
    const auto expectLabelNear = [&](int x, int y) {
        const WhitePixels white = findWhitePixels(window.waitForImage(labelShown));
        EXPECT_GT(white.count, 500);
        EXPECT_LE(white.left, x - 4);
        EXPECT_GE(white.right, std::min(x + 30, 399));
        EXPECT_GE(white.top, y - 40);
        EXPECT_NEAR(white.bottom, y + 4, 1);
    };
    std::vector<std::string> expected;

    window.pressKeys({"p"});
    // vertex 7 at (0.5, 1), clicked just inside the square's top edge
    window.click(probePixelX(0.5), probePixelY(1) + 3);
    expected.push_back(formatProbeLine(0.5, 1, "temperature", probeTemperature(0, 7), "0.5"));
    expectLabelNear(probePixelX(0.5), probePixelY(1));
    window.click(10, 10);
    EXPECT_EQ(findWhitePixels(window.waitForImage(labelGone)).count, 0);
    // vertex 4 at the centre, then the next frame, which takes the label away
    window.click(probePixelX(0.5) + 4, probePixelY(0.5) - 3);
    expected.push_back(formatProbeLine(0.5, 0.5, "temperature", probeTemperature(0, 4), "0.5"));
    expectLabelNear(probePixelX(0.5), probePixelY(0.5));
    window.pressKeys({"plus"});
    ASSERT_TRUE(window.waitForTitle("meshreel, frame 0002 - right click for menu"));
    EXPECT_EQ(findWhitePixels(window.waitForImage(labelGone)).count, 0);
    // vertex 2 at (1, 0) of the second step
    window.click(probePixelX(1) - 3, probePixelY(0) - 3);
    expected.push_back(formatProbeLine(1, 0, "temperature", probeTemperature(1, 2), "1.5"));
    expectLabelNear(probePixelX(1), probePixelY(0));
    // the next field is the cell field: the value of the facet under the point, triangle 2
    // (1, 2, 5), whose corner 1 at (0.5, 0) is the nearest
    window.pressKeys({"v"});
    EXPECT_EQ(findWhitePixels(window.waitForImage(labelGone)).count, 0);
    window.click(probePixelX(0.68), probePixelY(0.15));
    expected.push_back(formatProbeLine(0.5, 0, "pressure", probePressure(1, 2), "1.5"));
    expectLabelNear(probePixelX(0.5), probePixelY(0));
    // a drag turns the view and names nothing; out of the mode a click names nothing either
    window.pressButton(200, 200);
    window.movePointer(230, 210);
    window.releaseButton(240, 220);
    window.pressKeys({"p"});
    EXPECT_EQ(findWhitePixels(window.waitForImage(labelGone)).count, 0);
    window.click(200, 200);
    window.pressKeys({"q"});
    const RunResult run = window.waitForExit();
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> probed;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("meshreel: probe", 0) == 0) probed.push_back(line);
    EXPECT_EQ(probed, expected);
}

struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // after the banner
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class FieldOptionFault : public testing::TestWithParam<FaultCase> {};

TEST_P(FieldOptionFault, EndsWithItsMessageAndExitCode)
{
    const FaultCase& c = GetParam();
    TempDir dir;
    dir.write("gone_step.pvd", "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n<Collection>\n"
                               "<DataSet timestep=\"0\" file=\"gone.vtp\"/>\n</Collection>\n</VTKFile>\n");
    ViewerWindow viewer(MESHREEL_BINARY, c.args, dir.path());
    const RunResult run = viewer.waitForExit();
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, BANNER + c.err);
}

const std::string USAGE = "Usage:  meshreel filelist\n   where filelist is a list of off images or binary off images.\n";

INSTANTIATE_TEST_SUITE_P(
    Refused, FieldOptionFault,
    testing::ValuesIn(std::vector<FaultCase>{
        {"range without a field", {"--range", "0:1", VTK + "/series.pvd"}, 100,
         "meshreel: --range, --colormap and --log go with --color-by\n" + USAGE},
        {"log without a field", {"--log", VTK + "/series.pvd"}, 100,
         "meshreel: --range, --colormap and --log go with --color-by\n" + USAGE},
        {"range upside down", {"--color-by", "temperature", "--range", "5:1", VTK + "/series.pvd"}, 100,
         "meshreel: --range '5:1': give LOW:HIGH with LOW below HIGH\n"},
        {"range of one number", {"--color-by", "temperature", "--range", "5", VTK + "/series.pvd"}, 100,
         "meshreel: --range '5': give LOW:HIGH, two numbers\n"},
        {"log range from 0", {"--color-by", "temperature", "--log", "--range", "0:1", VTK + "/series.pvd"}, 100,
         "meshreel: --range '0:1': with --log, LOW must be above 0\n"},
        {"unknown map", {"--color-by", "temperature", "--colormap", "jet", VTK + "/series.pvd"}, 100,
         "meshreel: --colormap 'jet': give viridis, cividis, inferno, coolwarm or grey\n"},
        {"field the file has not", {"--color-by", "density", VTK + "/series_0.vtp"}, 1,
         "\nmeshreel error: " + VTK + "/series_0.vtp: no field density; the file has point data: temperature; "
         "cell data: velocity, pressure\n\n"},
        {"collection naming a missing file", {"gone_step.pvd"}, 1, "\nmeshreel error: gone.vtp: No such file or directory\n\n"},
    }),
    caseName<FaultCase>);

}  // namespace
