// The real binary on half-written, truncated, mislabelled and hostile files: each either
// plays, drawing its first frame and running until told to quit, or ends with its message
// and exit code. None dies by a signal.
#include "movie_setup.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

using namespace std::string_literals;

namespace {

const std::string FIRST_TITLE = "meshreel, frame 0001 - right click for menu";
const std::string TRIANGLE = "3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n";
const std::string NO_OFF = "f.off is not an OFF file; bad first line, no OFF.\n";
const std::string NO_COUNTS = "f.off is not an OFF file; missing counts on line 2.\n";
const std::string QUADRILATERALS =
    "meshreel: f.off has facets with 4 corners; only triangles are drawn, from the first three numbers after "
    "the count; meshreel-import triangulates such a file.\n";

struct Case {
    const char* name;
    std::string content;            // of f.off
    std::vector<std::string> args;  // the names, run in the folder that holds f.off
    bool plays;
    int exitCode;     // when it does not play
    std::string err;  // after the banner; each '#' stands for a run of digits
};

// Whether `text` is `pattern` with each '#' replaced by one or more digits.
bool matchesWithFigures(const std::string& pattern, const std::string& text)
{
    size_t t = 0;
    for (char expected : pattern) {
        if (expected != '#') {
            if (t >= text.size() || text[t] != expected) return false;
            ++t;
            continue;
        }
        const size_t start = t;
        while (t < text.size() && std::isdigit((unsigned char)text[t])) ++t;
        if (t == start) return false;
    }
    return t == text.size();
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

struct Outcome {
    bool played = false;  // drew its first frame and was still running, then quit on "q"
    RunResult run;
};

Outcome runOnInput(const std::vector<std::string>& args, const std::string& workingDirectory)
{
    ViewerWindow viewer(MESHREEL_BINARY, args, workingDirectory);
    Outcome outcome;
    // the window opens before any file is read, so a failing run may show one too; only a
    // frame that was drawn sets the numbered title
    outcome.played = viewer.waitForWindow() && viewer.waitForTitle(FIRST_TITLE) && viewer.isRunning();
    if (outcome.played) viewer.pressKeys({"q"});
    outcome.run = viewer.waitForExit();
    return outcome;
}

// Besides f.off: good.off, a folder folder.off, gone.off, a link to nothing, pipe.off, a FIFO
// no one writes to, piped, a folder of a good frame and such a FIFO, files of other programs'
// formats (surface.ply, shape.STL), others, a folder of two such files and a note, noted, a
// folder of a note alone, and made, a folder of a good OBJ and STL file. Each
// case is a test of its own, so that CTest runs them side by side.
class BadInput : public testing::TestWithParam<Case> {};

TEST_P(BadInput, PlaysOrEndsWithItsMessageAndExitCode)
{
    const Case& c = GetParam();
    TempDir dir;
    dir.write("good.off", "OFF\n" + TRIANGLE);
    dir.write("surface.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n");
    dir.write("shape.STL", "solid shape\nendsolid shape\n");
    dir.write("others/a.ply", "ply\nformat ascii 1.0\nelement vertex 0\nend_header\n");
    dir.write("others/b.obj", "v 0 0 0\n");
    dir.write("others/notes.txt", "made elsewhere\n");
    dir.write("noted/notes.txt", "made elsewhere\n");
    dir.write("made/b.obj", "v 0 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
    dir.write("made/a10.stl", "solid s\nfacet normal 1 0 0\nouter loop\nvertex 0 0 0\nvertex 0 1 0\nvertex 0 0 1\n"
                              "endloop\nendfacet\nendsolid s\n");
    dir.makeDirectory("folder.off");
    ASSERT_EQ(symlink((dir.path() + "/nowhere.off").c_str(), (dir.path() + "/gone.off").c_str()), 0);
    ASSERT_EQ(mkfifo((dir.path() + "/pipe.off").c_str(), 0600), 0);
    dir.write("piped/a.off", "OFF\n" + TRIANGLE);
    ASSERT_EQ(mkfifo((dir.path() + "/piped/b.off").c_str(), 0600), 0);
    dir.write("f.off", c.content);
    const Outcome outcome = runOnInput(c.args, dir.path());
    EXPECT_EQ(outcome.run.signal, 0);
    EXPECT_FALSE(outcome.run.timedOut);
    EXPECT_EQ(outcome.played, c.plays);
    EXPECT_EQ(outcome.run.exitCode, c.plays ? 0 : c.exitCode);
    EXPECT_TRUE(matchesWithFigures(BANNER + c.err, outcome.run.err)) << outcome.run.err;
}

// A case's name as a test name: letters and digits, the rest as underscores.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum((unsigned char)ch)) ch = '_';
    return name;
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::string binaryTriangle(const std::string& firstLine, bool reversed = false)
{
    return binaryOff(firstLine, triangleWords(false), reversed);
}

std::vector<Case> refusedCases()
{
    const std::string triangleVertices = "OFF\n3 1 1\n0 0 0\n1 0 0\n0 1 0\n";
    const std::string plain = binaryTriangle("OFF\n");
    std::vector<uint32_t> longer = triangleWords(false);
    longer[0] = intWord(1000);
    const std::vector<uint32_t> negative = {intWord(-4), intWord(0), intWord(3)};  // adds up to no words
    const std::vector<uint32_t> huge = {intWord(INT_MAX), intWord(0), intWord(0)};
    // 24V + 28F + 12E bytes for the largest counts: more than a 32-bit process addresses, and
    // more memory than a test machine has
    const std::string hugeNeed = "137438953408";
    // and two depth-sort entries of 16 bytes for each of the facets and ten spare, and a facet batch
    // in each of its two buffers, of 32768 facets, 120 bytes and a mark each
    const std::string hugeNeedWithBuffers = "206166360288";
#ifndef MESHREEL_IMPORT_BUILT
    const std::string vtk = FIXTURE_DIR "/vtk_grid.vtk";
#endif
    const std::string hugeMessage =
        sizeof(void*) == 8 ? "\nmeshreel error: not enough memory for one frame: the largest frame needs " + hugeNeedWithBuffers +
                                 " bytes with its drawing and file buffers, and three quarters of the available memory is # bytes\n\n"
                           : "\nmeshreel error: f.off needs " + hugeNeed +
                                 " bytes for one frame, more than this system can address\n\n";
    return {
        {"empty file", "", {"f.off"}, false, 2, NO_OFF},
        {"only OFF", "OFF", {"f.off"}, false, 2, NO_COUNTS},
        {"two counts", "OFF\n3 1\n", {"f.off"}, false, 2, NO_COUNTS},
        {"negative counts", "OFF\n-3 1 0\n", {"f.off"}, false, 2,
         "f.off is not an OFF file; negative counts: -3 vertices, 1 facets, 0 edges.\n"},
        {"huge counts", "OFF\n2147483647 2147483647 2147483647\n", {"f.off"}, false, 1, hugeMessage},
        {"facet colour 16", triangleVertices + "3 0 1 2 16\n2 0 1 2\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: A facet in f.off has colour number 16; colour numbers run from 0 to 15.\n\n"},
        {"facet colour -1", triangleVertices + "3 0 1 2 -1\n2 0 1 2\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: A facet in f.off has colour number -1; colour numbers run from 0 to 15.\n\n"},
        {"edge colour 99", triangleVertices + "3 0 1 2 4\n2 0 1 99\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: An edge in f.off has colour number 99; colour numbers run from 0 to 15.\n\n"},
        {"facet index equal to the vertex count", triangleVertices + "3 0 1 3 4\n2 0 1 2\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n"},
        // the start-up warms the driver's heap on threads of its own while a frame this large
        // is read: the error still ends the program with its code
        {"bad facet index after 30000 facets", "OFF\n3 30001 0\n0 0 0\n1 0 0\n0 1 0\n" + repeated("3 0 1 2 4\n", 30000) + "3 0 1 3 4\n",
         {"f.off"}, false, 1, "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n"},
        {"negative facet index", triangleVertices + "3 0 -1 2 4\n2 0 1 2\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: A vertex of a facet has a negative index.\n\n"},
        {"edge index past the vertices", triangleVertices + "3 0 1 2 4\n2 0 7 2\n", {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: An edge in f.off has vertex index 7, but the file has 3 vertices.\n\n"},
        {"CLIP with two numbers", "OFF CLIP 1 2\n" + TRIANGLE, {"f.off"}, false, 5,
         "\nmeshreel error: need 4 clip coefficients in first line of f.off after 'CLIP'\n\n"},
        // its 1999 characters after the first are line 2; a blank rest would be skipped
        {"header line of 5000 characters", "OFF" + std::string(4997, 'x') + "\n" + TRIANGLE, {"f.off"}, false, 2,
         NO_COUNTS},
        {"NUL byte before OFF", "\0OFF\n"s + TRIANGLE, {"f.off"}, false, 2, NO_OFF},
        {"binary file read as text", plain, {"f.off"}, false, 2, NO_COUNTS},
        {"text file read as binary", "OFF\n" + TRIANGLE, {"-b", "f.off"}, false, 1,
         "File f.off should be length # but is #\nClaims to have # vertices, # edges, # facets.\n"},
        {"binary file truncated mid-record", plain.substr(0, plain.size() - 6), {"-b", "f.off"}, false, 10,
         "\n meshreel error: File f.off should be length 88 but is 82\nClaims to have 3 vertices, 1 edges, 1 facets.\n"
         "Maybe OPACITY option on but facets don't have opacity values?\n"},
        {"binary counts larger than the file", binaryOff("OFF\n", longer), {"-b", "f.off"}, false, 10,
         "\n meshreel error: File f.off should be length 12052 but is 88\nClaims to have 1000 vertices, 1 edges, 1 facets.\n"
         "Maybe OPACITY option on but facets don't have opacity values?\n"},
        {"binary negative counts of the right length", binaryOff("OFF\n", negative), {"-b", "f.off"}, false, 10,
         "f.off is not an OFF file; negative counts: -4 vertices, 0 facets, 3 edges.\n"},
        {"binary huge count", binaryOff("OFF\n", huge), {"-b", "f.off"}, false, 1,
         "File f.off should be length -1532 but is 16\nClaims to have -129 vertices, 0 edges, 0 facets.\n"},
        {"directory as the first name", "", {"folder.off"}, false, 2,
         "\nmeshreel: Cannot find any image files (*.off*) in 'folder.off'\n\n"},
        {"directory as a later name", "", {"good.off", "folder.off"}, false, 1, "folder.off: Not a regular file\n"},
        // refused at the prescan, before an open could wait for a writer
        {"FIFO as the first name", "", {"pipe.off"}, false, 1, "pipe.off: Not a regular file\n"},
        {"FIFO as a later name", "", {"good.off", "pipe.off"}, false, 1, "pipe.off: Not a regular file\n"},
        {"FIFO in the movie folder", "", {"piped"}, false, 1, "piped/b.off: Not a regular file\n"},
        {"device", "", {"good.off", "/dev/null"}, false, 1, "/dev/null: Not a regular file\n"},
        {"link to nothing", "", {"good.off", "gone.off"}, false, 1, "gone.off: No such file or directory\n"},
        {"path under a file", "", {"good.off", "good.off/f.off"}, false, 1, "good.off/f.off: Not a directory\n"},
        // the count is told before the fourth corner is refused as a colour, which names the polygon
        {"quadrilateral whose fourth corner reads as colour 16", "OFF\n17 1 0\n" + repeated("0 0 0\n", 17) + "4 0 1 2 16\n",
         {"f.off"}, false, 1,
         QUADRILATERALS +
             "\n\nmeshreel FATAL ERROR: A facet in f.off has colour number 16; colour numbers run from 0 to 15.\n\n"
             "meshreel: facet 0 has 4 corners; meshreel-import triangulates polygons\n"},
        {"pentagon after triangles whose fourth corner reads as colour 21",
         "OFF\n22 2 0\n" + repeated("0 0 0\n", 22) + "3 0 1 2 4\n5 0 1 2 21 3\n", {"f.off"}, false, 1,
         "meshreel: f.off has facets with 5 corners; only triangles are drawn, from the first three numbers after "
         "the count; meshreel-import triangulates such a file.\n"
         "\n\nmeshreel FATAL ERROR: A facet in f.off has colour number 21; colour numbers run from 0 to 15.\n\n"
         "meshreel: facet 1 has 5 corners; meshreel-import triangulates polygons\n"},
#ifdef MESHREEL_IMPORT_BUILT
        // files of other programs are read by the importer's readers and refused as it refuses them
        {"PLY file with no vertices", "", {"surface.ply"}, false, 1,
         "\nmeshreel error: surface.ply: no faces of 3 or more corners\n\n"},
        {"STL file in capitals with no facets", "", {"shape.STL"}, false, 1,
         "\nmeshreel error: shape.STL: no faces of 3 or more corners\n\n"},
        {"folder of PLY and OBJ files, the first with no vertices", "", {"others"}, false, 1,
         "\nmeshreel error: others/a.ply: no faces of 3 or more corners\n\n"},
        {"folder of a note only", "", {"noted"}, false, 2, "\nmeshreel: Cannot find any image files (*.off*) in 'noted'\n\n"},
#else
        // a build without the readers names files of other programs, and a folder of them, with
        // the command that converts them
        {"PLY file", "", {"surface.ply"}, false, 2,
         "surface.ply is not an OFF file; bad first line, no OFF.\n"
         "meshreel: meshreel-import converts .ply files: meshreel-import surface.ply OUTDIR, then meshreel OUTDIR\n"},
        {"STL file in capitals", "", {"shape.STL"}, false, 2,
         "shape.STL is not an OFF file; bad first line, no OFF.\n"
         "meshreel: meshreel-import converts .stl files: meshreel-import shape.STL OUTDIR, then meshreel OUTDIR\n"},
        {"legacy VTK file written by VTK", "", {vtk}, false, 2,
         vtk + " is not an OFF file; bad first line, no OFF.\nmeshreel: meshreel-import converts .vtk files: "
               "meshreel-import " + vtk + " OUTDIR, then meshreel OUTDIR\n"},
        {"folder of PLY and OBJ files", "", {"others"}, false, 2,
         "\nmeshreel: Cannot find any image files (*.off*) in 'others'\n\n"
         "meshreel: it holds 2 .ply, .obj, .stl, .vtk or .vtp files, which meshreel-import converts: "
         "meshreel-import 'others' OUTDIR, then meshreel OUTDIR\n"},
#endif
        {"true colour of five digits", "OFF TRUECOLOR\n" + TRIANGLE.substr(0, TRIANGLE.size() - 2) + "0xfffff\n",
         {"f.off"}, false, 1,
         "\n\nmeshreel FATAL ERROR: A facet in f.off has colour 0xfffff; with TRUECOLOR a colour is 0xRRGGBB or "
         "0xRRGGBBAA.\n\n"},
    };
}

std::vector<Case> acceptedCases()
{
    const std::string shortView = "\nmeshreel error: only 3 values for view matrix in f.off\n\n";
    return {
        // the missing records read as zeros: vertices at the origin, facets 0 0 0 in colour 0;
        // the one full load says the file is short
        {"counts larger than the file", "OFF\n100 50 10\n0 0 0\n1 0 0\n", {"f.off"}, true, 0,
         "meshreel: f.off ends after 2 of its 160 vertex, facet and edge records\n"},
        // standard OFF: the third count is of edges, which it does not list
        {"edge count without edge records", "OFF\n3 1 3\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n", {"f.off"}, true, 0,
         "meshreel: f.off gives 3 edges but no edge records (standard OFF counts edges without listing them); "
         "drawn without edges\n"},
        {"edge records cut short", "OFF\n3 1 3\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n2 0 1 0\n", {"f.off"}, true, 0,
         "meshreel: f.off ends after 5 of its 7 vertex, facet and edge records\n"},
        {"CRLF line ends", "OFF\r\n3 1 0\r\n0 0 0\r\n0 1 0\r\n0 0 1\r\n3 0 1 2 4\r\n", {"f.off"}, true, 0, ""},
        {"NUL bytes in the records", "OFF\0\n3 1 0\n0 0\0 9\n0 1 0\n0 0 1\n3 0 1 2 4\0 7\n"s,
         {"f.off"}, true, 0, ""},
        {"coordinates at infinity and not numbers", "OFF\n3 1 0\ninf 0 0\n0 -inf nan\n0 0 1\n3 0 1 2 4\n",
         {"f.off"}, true, 0, ""},
        {"coordinates far out", "OFF\n3 1 0\n-3e38 0 0\n0 3e38 0\n0 0 1e30\n3 0 1 2 4\n", {"f.off"}, true, 0, ""},
        // the message comes at the prescan and again at the full load
        {"VIEW with three numbers", "OFF VIEW 1 2 3\n" + TRIANGLE, {"f.off"}, true, 0, shortView + shortView},
        {"binary big-endian", binaryTriangle("OFF\n", true), {"-b", "f.off"}, true, 0, ""},
        {"binary with a CRLF first line", binaryTriangle("OFF\r\n"), {"-b", "f.off"}, true, 0, ""},
        {"comments and blank lines", "# by hand\n\nOFF\n\n3 1 0\n# vertices\n0 0 0\n\n0 1 0\n0 0 1\n  # facets\n3 0 1 2\n",
         {"f.off"}, true, 0, ""},
        {"quadrilaterals, told once", "OFF\n4 2 0\n0 0 0\n0 1 0\n0 1 1\n0 0 1\n4 0 1 2 3\n4 0 2 3 1\n", {"f.off"}, true, 0,
         QUADRILATERALS},
        {"fraction colours", "OFF\n3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 0.784 0.2 0.1\n", {"f.off"}, true, 0,
         "meshreel: f.off gives facet colours as fractions; a colour is a number from 0 to 15, or 0xRRGGBB with "
         "TRUECOLOR; meshreel-import converts such a file.\n"},
        {"true colours", "OFF TRUECOLOR\n" + TRIANGLE.substr(0, TRIANGLE.size() - 2) + "0x2060ff80\n", {"f.off"}, true, 0,
         ""},
#ifdef MESHREEL_IMPORT_BUILT
        {"legacy VTK file written by VTK", "", {FIXTURE_DIR "/vtk_grid.vtk"}, true, 0, ""},
        {"folder of OBJ and STL files", "", {"made"}, true, 0, ""},
        {"OFF and OBJ files named together", "", {"made/b.obj", "good.off"}, true, 0, ""},
#endif
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Refused, BadInput, testing::ValuesIn(refusedCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Accepted, BadInput, testing::ValuesIn(acceptedCases()), caseName);
