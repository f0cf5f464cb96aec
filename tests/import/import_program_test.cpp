// meshreel-import as a user runs it: the real program on real files, its lines, messages and
// exit codes, a folder of 200 frames in order, and nothing left behind by a broken file.
#include "import/import.h"
#include "import_fixtures.h"
#include "movie_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

// A triangle whose first vertex lies at x = `x`, so each frame of a movie can be told apart.
std::string triangleOff(int x)
{
    // With x = 1 the first two corners coincide, and the tests still expect such a file to be
    // reported as 1 triangle.
    return "OFF\n3 1 0\n" + std::to_string(x) + " 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
}

// True for a folder as well as for a file, which lets the command tests ask whether the output
// folder was made.
bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The frames are opened as binary because bytes, not text, may follow the header line. For a
// missing frame the result is empty and matches no expected header.
std::string firstLineOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    std::getline(file, line);
    return line;
}

// `text` with each "@" standing for the test's folder.
std::string expand(const TempDir& dir, std::string text)
{
    // Each search starts from the beginning again, so the folder's path must not contain an "@"
    // itself, or the loop would not end.
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path());
    return text;
}

// Replaces "@" in every argument, so the case tables can name paths before any test folder exists.
// Arguments without "@" pass through unchanged.
RunResult runImporter(const TempDir& dir, std::vector<std::string> args)
{
    for (std::string& arg : args) arg = expand(dir, arg);
    args.insert(args.begin(), MESHREEL_IMPORT_BINARY);
    return runProgram(args, "", 120);
}

TEST(ImportProgram, ConvertsAFolderOfTwoHundredFramesInNaturalOrder)
{
    TempDir dir;
    // Written from the last to the first, so that neither the order of creation nor byte order,
    // which puts f10 before f2, gives the expected sequence.
    for (int k = 200; k >= 1; --k) dir.write("in/f" + std::to_string(k) + ".off", triangleOff(k));
    const RunResult run = runImporter(dir, {"@/in", "@/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::string expectedOut;
    std::vector<std::string> frames, names;
    for (int k = 1; k <= 200; ++k) {
        // Four digits make byte order and number order agree up to 200, so `names` can be compared
        // with the sorted listing as it is.
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.off", k);
        names.push_back(name);
        frames.push_back(dir.path() + "/out/" + name);
        expectedOut += dir.path() + "/in/f" + std::to_string(k) + ".off -> " + frames.back() + ": 1 triangle, no colours\n";
    }
    expectedOut += "meshreel-import: 200 frames written to " + dir.path() + "/out\n";
    EXPECT_EQ(run.out, expectedOut);
    // The listing includes hidden names, so a leftover file of any name would make it differ.
    EXPECT_EQ(listFolder(dir.path() + "/out"), names);

    // the viewer's own reader finds frame k's first vertex at x = k
    openTestMovie(frames);
    for (int k = 0; k < 200; ++k) {
        // The frame is made resident before its vertices are read from the table.
        makeFrameResident(k);
        // The viewer counts frames from 0 and the files from 1: index 0 holds f1.off, whose first
        // x is 1.
        ASSERT_EQ(frameTable[k].vertices[0], float(k + 1)) << frames[size_t(k)];
    }
    closeMovie();
}

TEST(ImportProgram, BrokenInputLeavesNoFrameAndEndsWithCodeOne)
{
    TempDir dir;
    dir.write("in/a.off", triangleOff(1));
    dir.write("in/b.ply", "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                          "property float y\nproperty float z\nend_header\n\x01\x02");
    dir.write("in/c.stl", binarySquareStl());
    const RunResult run = runImporter(dir, {"-j", "3", "@/in", "@/out"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, expand(dir, "meshreel-import error: @/in/b.ply: a PLY file cut short, or with counts it cannot "
                                   "hold: its header's elements need at least 36 bytes, and 2 follow it\n"
                                   "meshreel-import: 1 of 3 files could not be converted\n"));
    EXPECT_EQ(run.out, expand(dir, "@/in/a.off -> @/out/frame_0001.off: 1 triangle, no colours\n"
                                   "@/in/c.stl -> @/out/frame_0003.off: 2 triangles, no colours\n"));
    EXPECT_EQ(listFolder(dir.path() + "/out"), (std::vector<std::string>{"frame_0001.off", "frame_0003.off"}));
}

// A run that writes no frame takes away the folders it made for them, and leaves one that was
// there before.
TEST(ImportProgram, RunThatWritesNoFrameLeavesNoFolderItMade)
{
    TempDir dir;
    dir.write("in/a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n");
    dir.makeDirectory("there");
    for (const char* out : {"@/new/deeper/out", "@/there/out/", "@/there"}) {
        SCOPED_TRACE(out);
        const RunResult run = runImporter(dir, {"@/in", out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, expand(dir, "meshreel-import error: @/in/a.off: a face has a corner outside its 3 vertices\n"
                                       "meshreel-import: 1 of 1 files could not be converted\n"));
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"in", "there"}));
        EXPECT_EQ(listFolder(dir.path() + "/there"), std::vector<std::string>());
    }
}

// A frame's name taken by a folder: the rename fails, the file is named with the reason, and
// its temporary file goes; the other files are converted.
TEST(ImportProgram, RenameThatFailsIsSaidAndLeavesNoTemporaryFile)
{
    TempDir dir;
    dir.write("in/a.off", triangleOff(1));
    dir.write("in/b.off", triangleOff(2));
    // The file "held" makes frame_0002.off a folder that is not empty, so a file cannot be renamed
    // onto it.
    dir.write("out/frame_0002.off/held", "");
    const RunResult run = runImporter(dir, {"@/in", "@/out"});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the frame and not the input, since b.off itself was read without trouble.
    EXPECT_EQ(run.err, expand(dir, "meshreel-import error: @/out/frame_0002.off: Is a directory\n"
                                   "meshreel-import: 1 of 2 files could not be converted\n"));
    EXPECT_EQ(run.out, expand(dir, "@/in/a.off -> @/out/frame_0001.off: 1 triangle, no colours\n"));
    // frame_0002.off in this list is the folder from the set-up; a temporary file would appear as
    // a third name.
    EXPECT_EQ(listFolder(dir.path() + "/out"), (std::vector<std::string>{"frame_0001.off", "frame_0002.off"}));
    EXPECT_EQ(listFolder(dir.path() + "/out/frame_0002.off"), (std::vector<std::string>{"held"}));
}

TEST(ImportProgram, ExpandsAQuotedWildcardInNaturalOrder)
{
    TempDir dir;
    // f10 and f2 tell natural order from byte order, and g1 must not match the pattern. The frames
    // are then numbered by place, so f10 becomes frame 3.
    for (const char* name : {"in/f10.off", "in/f2.off", "in/f1.off", "in/g1.off"}) dir.write(name, triangleOff(0));
    const RunResult run = runImporter(dir, {"@/in/f*.off", "@/out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expand(dir, "@/in/f1.off -> @/out/frame_0001.off: 1 triangle, no colours\n"
                                   "@/in/f2.off -> @/out/frame_0002.off: 1 triangle, no colours\n"
                                   "@/in/f10.off -> @/out/frame_0003.off: 1 triangle, no colours\n"
                                   "meshreel-import: 3 frames written to @/out\n"));
}

// One input file and what its conversion must give. The test writes `content` under in/, so the
// extension in `fileName` goes with the format of the bytes.
struct OutputCase {
    const char* name;
    std::string fileName;
    std::string content;
    std::vector<std::string> options;
    std::string frameName;
    std::string firstLine;  // of the frame
    std::string report;     // after "INPUT -> FRAME: "
};

// gtest names the case instead of dumping its bytes
void PrintTo(const OutputCase& c, std::ostream* out)
{
    *out << c.name;
}

// The square as one face of four corners with a colour of its own. Its alpha of 40 out of 255
// makes the face translucent, and its four corners make the "2 triangles" of the reports.
std::string translucentPly()
{
    ByteWriter writer;
    writer.bytes = plyHeader("binary_little_endian", "", 1,
                             "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n");
    for (float coordinate : squareVertices()) writer.f32(coordinate);
    // The order must follow the header: the corner count, four indices, then red, green, blue and
    // alpha. With the 48 bytes of vertices before it, the data is 69 bytes long.
    writer.u8(4).i32(0).i32(1).i32(2).i32(3).u8(10).u8(20).u8(30).u8(40);
    return writer.bytes;
}

std::vector<OutputCase> outputCases()
{
    // Notes on the input follow the colours in the report, parted by semicolons. In odd.off the
    // second face has two corners, so one of its two faces is dropped and one triangle remains. In
    // freecad.off every vertex has alpha 0, and the header must then have no OPACITY.
    return {
        {"TrueColoursWithOpacity", "glass.ply", translucentPly(), {}, "frame_0001.off",
         "OFF BINARY TRUECOLOR OPACITY", "2 triangles, true colours with opacity"},
        {"PaletteColoursWithOpacity", "glass.ply", translucentPly(), {"--palette"}, "frame_0001.off",
         "OFF BINARY OPACITY", "2 triangles, palette colours with opacity"},
        {"OpaqueTrueColours", "red.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 255 0 0\n", {}, "frame_0001.off",
         "OFF BINARY TRUECOLOR", "1 triangle, true colours"},
        {"NamedByThePrefix", "plain.stl", asciiSquareStl(), {"--prefix", "shot"}, "shot_0001.off", "OFF BINARY",
         "2 triangles, no colours"},
        {"SaysWhatWasDropped", "odd.off", "NOFF\n3 2 0\n0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n2 0 1\n", {},
         "frame_0001.off", "OFF BINARY",
         "1 triangle, no colours; dropped 1 face of fewer than 3 corners; ignored vertex normals"},
        {"SaysAlphaZeroWasTakenAsOpaque", "freecad.off",
         "COFF\n3 1 0\n0.5 0 0 255 0 0 0\n1 0 0 0 255 0 0\n0 1 0 0 0 255 0\n3 0 1 2\n", {}, "frame_0001.off",
         "OFF BINARY TRUECOLOR", "1 triangle, true colours; alpha 0 on every face, taken as opaque"},
        {"SaysTheMaterialLibraryIsMissing", "lost.obj", "mtllib lost.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", {},
         "frame_0001.off", "OFF BINARY", "1 triangle, no colours; material library lost.mtl not found"},
    };
}

class ImportOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(ImportOutput, FrameHeaderAndReportLineSayHowColoursAreKept)
{
    const OutputCase& c = GetParam();
    TempDir dir;
    const std::string input = dir.write("in/" + c.fileName, c.content);
    std::vector<std::string> args = c.options;
    // `input` is already a full path; only the output folder still needs its "@" replaced, which
    // runImporter does.
    args.insert(args.end(), {input, "@/out"});
    const RunResult run = runImporter(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string frame = dir.path() + "/out/" + c.frameName;
    // The whole output is compared, so an extra line would fail the test. The summary says "1
    // frame" in the singular.
    EXPECT_EQ(run.out, input + " -> " + frame + ": " + c.report + "\nmeshreel-import: 1 frame written to " +
                           dir.path() + "/out\n");
    EXPECT_EQ(firstLineOf(frame), c.firstLine);
}

// The case's name becomes part of the test's name, so it must be unique in its table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Frames, ImportOutput, testing::ValuesIn(outputCases()),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

// One command line and all that it may print. Both texts may use "@", which is replaced before
// they are compared.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
    bool makesOutput;  // whether @/out exists afterwards
};

void PrintTo(const CommandCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ends the messages of code 100, the errors in the command line itself; the errors about files and
// folders come without it.
const std::string HELP_HINT = "Run meshreel-import --help for the options.\n";

std::vector<CommandCase> commandCases()
{
    return {
        {"NoPaths", {}, 100, "", "meshreel-import error: INPUT... OUTDIR is required\n" + HELP_HINT, false},
        {"OnlyOnePath", {"@/in/a.off"}, 100, "",
         "meshreel-import error: INPUT... OUTDIR: an input and an output folder are needed\n" + HELP_HINT, false},
        {"UnknownOption", {"--bogus", "@/in/a.off", "@/out"}, 100, "",
         "meshreel-import error: The following argument was not expected: --bogus\n" + HELP_HINT, false},
        {"NoJobs", {"-j", "0", "@/in/a.off", "@/out"}, 100, "",
         "meshreel-import error: --jobs: Value 0 not in range 1 to 1024\n" + HELP_HINT, false},
        {"PrefixWithAFolder", {"--prefix", "a/b", "@/in/a.off", "@/out"}, 100, "",
         "meshreel-import error: --prefix: a name without /\n" + HELP_HINT, false},
        {"MissingInput", {"@/in/a.off", "@/in/none.off", "@/out"}, 3, "",
         "meshreel-import error: no file or folder @/in/none.off\n", false},
        {"WildcardWithoutMatch", {"@/in/*.ply", "@/out"}, 3, "", "meshreel-import error: no file matches @/in/*.ply\n",
         false},
        {"FolderWithoutSurfaces", {"@/empty", "@/out"}, 2, "",
         "meshreel-import error: no .off, .ply, .obj, .stl, .vtk, .vtp or .vtu files in folder @/empty\n", false},
        {"OutputFolderIsAFile", {"@/in/a.off", "@/in/a.off"}, 1, "",
         "meshreel-import error: cannot make folder @/in/a.off: Not a directory\n", false},
        {"OutputFolderAndItsParentsAreMade", {"@/in/a.off", "@/out/deeper/still/"}, 0,
         "@/in/a.off -> @/out/deeper/still/frame_0001.off: 1 triangle, no colours\n"
         "meshreel-import: 1 frame written to @/out/deeper/still/\n",
         "", true},
        {"Version", {"--version"}, 0, std::string("meshreel-import version ") + PROGRAM_VERSION + "\n", "", false},
        {"OneFile", {"@/in/a.off", "@/out"}, 0,
         "@/in/a.off -> @/out/frame_0001.off: 1 triangle, no colours\nmeshreel-import: 1 frame written to @/out\n", "",
         true},
    };
}

class ImportCommand : public testing::TestWithParam<CommandCase> {};

TEST_P(ImportCommand, PrintsItsMessageAndExitsWithItsCode)
{
    const CommandCase& c = GetParam();
    TempDir dir;
    dir.write("in/a.off", triangleOff(0));
    dir.makeDirectory("empty");
    // The folder holds a file, so the case shows that other kinds of file are passed over and not
    // tried as surfaces.
    dir.write("empty/notes.txt", "no surfaces here\n");
    const RunResult run = runImporter(dir, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, expand(dir, c.out));
    EXPECT_EQ(run.err, expand(dir, c.err));
    // A refused command must leave no output folder behind. For the nested output path, @/out
    // exists as a parent of the folder asked for.
    EXPECT_EQ(exists(dir.path() + "/out"), c.makesOutput);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, ImportCommand, testing::ValuesIn(commandCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Inputs that are no regular files: a FIFO would block the open for good and /dev/zero never
// ends, so each is refused at once, named, whichever reader it goes to; an OBJ's material
// library too.
enum SpecialFile { SPECIAL_FIFO, SPECIAL_LINK_TO_ZERO, SPECIAL_LINK_TO_NULL };

struct SpecialInputCase {
    const char* name;
    std::string fileName;  // made as the special file, in @/in
    SpecialFile kind;
    std::string objNamingIt;  // when not empty: the input is this OBJ, whose mtllib is the special file
    std::string err;
};

void PrintTo(const SpecialInputCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<SpecialInputCase> specialInputCases()
{
    const std::string summary = "meshreel-import: 1 of 1 files could not be converted\n";
    std::vector<SpecialInputCase> cases;
    const struct {
        const char* name;
        SpecialFile kind;
    } KINDS[] = {{"Fifo", SPECIAL_FIFO}, {"LinkToDevZero", SPECIAL_LINK_TO_ZERO}, {"LinkToDevNull", SPECIAL_LINK_TO_NULL}};
    static std::vector<std::string> names;  // the cases' names outlive the table
    for (const auto& kind : KINDS) {
        for (const char* extension : {"off", "ply", "stl", "obj", "vtk", "vtp"}) {
            names.push_back(std::string(kind.name) + "As" + char(extension[0] - 'a' + 'A') + (extension + 1));
            const std::string file = std::string("x.") + extension;
            cases.push_back({nullptr, file, kind.kind, "",
                             "meshreel-import error: @/in/" + file + ": not a regular file\n" + summary});
        }
        names.push_back(std::string(kind.name) + "AsMaterialLibrary");
        cases.push_back({nullptr, "m.mtl", kind.kind, "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                         "meshreel-import error: @/in/a.obj: its material library @/in/m.mtl: not a regular file\n" +
                             summary});
    }
    for (size_t k = 0; k < cases.size(); ++k) cases[k].name = names[k].c_str();
    return cases;
}

class ImportSpecialInput : public testing::TestWithParam<SpecialInputCase> {};

TEST_P(ImportSpecialInput, IsRefusedWithoutWaiting)
{
    const SpecialInputCase& c = GetParam();
    TempDir dir;
    const std::string special = dir.makeDirectory("in") + "/" + c.fileName;
    if (c.kind == SPECIAL_FIFO) {
        ASSERT_EQ(mkfifo(special.c_str(), 0600), 0);
    } else {
        ASSERT_EQ(symlink(c.kind == SPECIAL_LINK_TO_ZERO ? "/dev/zero" : "/dev/null", special.c_str()), 0);
    }
    const std::string input = c.objNamingIt.empty() ? special : dir.write("in/a.obj", c.objNamingIt);
    // far below the test's own limit: a reader that blocks in the open fails here, named
    std::vector<std::string> args = {MESHREEL_IMPORT_BINARY, input, dir.path() + "/out"};
    const RunResult run = runProgram(args, "", 20);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, expand(dir, c.err));
}

INSTANTIATE_TEST_SUITE_P(NotRegularFiles, ImportSpecialInput, testing::ValuesIn(specialInputCases()),
                         [](const testing::TestParamInfo<SpecialInputCase>& info) { return info.param.name; });

TEST(ImportProgram, HelpShowsTheUsageAndEveryOption)
{
    TempDir dir;
    const RunResult run = runImporter(dir, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The newline in front makes sure that the usage starts a line of its own.
    EXPECT_NE(run.out.find("\nUsage: meshreel-import [OPTIONS] INPUT... OUTDIR\n"), std::string::npos) << run.out;
    // The help is searched for these words only, so its wording and layout may change. TRUECOLOR
    // and OPACITY are header items, not options, and the help must mention them too.
    for (const char* option : {"-p,--palette", "-j,--jobs", "--prefix", "--version", "TRUECOLOR", "OPACITY"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
