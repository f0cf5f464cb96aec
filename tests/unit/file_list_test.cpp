// The frame list: option scan, names or a directory, byte-wise order, and the platform
// services it stands on.
#include "app/app.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Runs collectFileNames on a command line as glutInit would leave it.
void collect(std::vector<std::string> args)
{
    // A test may call this several times, and options set by an earlier command line must not show
    // through in the next.
    resetViewerState();
    // The program name has to go in before any pointer is taken, since inserting at the front
    // moves the strings and would leave earlier pointers dangling.
    args.insert(args.begin(), "meshreel");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The closing null matches what main receives but is not counted: the argument count passed on
    // is args.size(), one less than argv.size().
    argv.push_back(nullptr);
    collectFileNames(int(args.size()), argv.data());
}

// Expects the command line to end in a FatalExit and hands it back for its code and message to be
// compared. If collectFileNames returns after all, the test is marked failed and an empty
// FatalExit comes back, so the caller's loop can go on to its other rows.
FatalExit collectFails(const std::vector<std::string>& args)
{
    try {
        collect(args);
    } catch (const FatalExit& fatal) {
        return fatal;
    }
    ADD_FAILURE() << "collectFileNames returned";
    return {};
}

}  // namespace

TEST(CompareFileNames, BytewiseWithoutCaseOrNumbers)
{
    // The results are exactly -1, 0 or 1, not just a sign. In run10 against run2 the fourth
    // characters decide, '1' before '2'. The byte 0xe9 is 233 and sorts after 'z' at 122; compared
    // as a signed char it would be -23 and come first.
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"a.off", "b.off", -1},   {"b.off", "a.off", 1},       {"a.off", "a.off", 0},
        {"run10.off", "run2.off", -1},  // no numeric ordering
        {"Z.off", "a.off", -1},         // no case folding
        {"a.off", "a.off1", -1},        // a prefix sorts first
        {"", "a", -1},                  {"-b", "a.off", -1},
        {"\xe9.off", "z.off", 1},       // bytes compare unsigned
    };
    for (const Case& c : cases) EXPECT_EQ(compareFileNames(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(OffPattern, AnyCharactersThenOffThenAnyCharacters)
{
    // The dot and the three letters must stand together, in either case, with anything or nothing
    // on both sides. So a.offset matches, while frameoff lacks the dot and a.o.ff has another dot
    // between the letters.
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"frame.off", true}, {"frame.off.gz", true}, {".off", true},     {"a.offset", true},
        {"x.OFF", true},     {"frame.of", false},    {"frameoff", false}, {"off", false},
        {"", false},         {".", false},           {"..", false},       {"a.o.ff", false},
    };
    for (const Case& c : cases) EXPECT_EQ(matchesOffPattern(c.name), c.matches) << c.name;
}

TEST(PathKind, TellsFilesDirectoriesAndMissingPaths)
{
    TempDir dir;
    const std::string file = dir.write("a.off", "OFF\n");
    EXPECT_EQ(queryPathKind(file.c_str()), PATH_FILE);
    EXPECT_EQ(queryPathKind(dir.path().c_str()), PATH_DIRECTORY);
    EXPECT_EQ(queryPathKind((dir.path() + "/missing").c_str()), PATH_MISSING);
}

// A 32-bit build without large-file support would see such a file as missing
TEST(PathKind, FilesPastFourGigabytesAreFiles)
{
    TempDir dir;
    const std::string file = dir.write("big.off", "OFF\n");
    // The size is 5 GiB and one byte, 5368709121, past the 4294967296 that 32 bits can count. The
    // cast comes before the shift because 5 << 30 does not fit an int.
    std::filesystem::resize_file(file, (uint64_t(5) << 30) + 1);  // sparse: takes no disk space
    EXPECT_EQ(queryPathKind(file.c_str()), PATH_FILE);
}

TEST(MemoryStatus, FiguresArePositiveAndAvailableWithinTotal)
{
    const MemoryStatus status = queryMemoryStatus();
    EXPECT_GT(status.totalPhysicalBytes, 0u);
    EXPECT_GT(status.availablePhysicalBytes, 0u);
    EXPECT_GT(status.availableVirtualBytes, 0u);
    // Only the physical figures are compared with each other; available virtual memory is address
    // space and may well exceed the memory installed.
    EXPECT_LE(status.availablePhysicalBytes, status.totalPhysicalBytes);
}

TEST(Clock, CountsFromProcessStartInMilliseconds)
{
    const int64_t before = elapsedMilliseconds();
    EXPECT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // sleep_for waits at least the time asked but may wait longer on a busy machine, so the
    // difference has a lower bound and no upper one.
    EXPECT_GE(elapsedMilliseconds() - before, 20);
}

TEST(CollectFileNames, NamedFilesAreSortedAndKeptTwice)
{
    TempDir dir;
    const std::string b = dir.write("b.off", "OFF\n"), a = dir.write("a.off", "OFF\n");
    // The files are named neither in sorted order nor without repeats, so the result shows both
    // that the list is sorted and that the second b stays as a frame of its own.
    collect({b, a, b});
    ASSERT_EQ(viewer.options.frameCount, 3);
    EXPECT_EQ(viewer.options.fileNames[0], a);
    EXPECT_EQ(viewer.options.fileNames[1], b);
    EXPECT_EQ(viewer.options.fileNames[2], b);
}

TEST(CollectFileNames, OptionsTakeOnlyTheirSecondCharacter)
{
    TempDir dir;
    const std::string a = dir.write("a.off", "OFF\n");
    // -binary is read as -b and -mx as -m, the rest of each word being ignored. Words with two
    // hyphens follow other rules and must match whole.
    collect({"-binary", "-mx", a});
    EXPECT_EQ(viewer.options.binaryInput, 1);
    EXPECT_EQ(viewer.options.memoryReport, 1);
    EXPECT_EQ(viewer.options.frameCount, 1);
}

TEST(CollectFileNames, OptionAfterFirstNameIsAName)
{
    TempDir dir;
    const std::string a = dir.write("a.off", "OFF\n");
    // The first name ends the option scan, so -b becomes a second frame name and binaryInput keeps
    // its reset value.
    collect({a, "-b"});
    ASSERT_EQ(viewer.options.frameCount, 2);
    EXPECT_EQ(viewer.options.fileNames[0], "-b");  // a hyphen sorts before any path letter
    EXPECT_EQ(viewer.options.fileNames[1], a);
    EXPECT_EQ(viewer.options.binaryInput, 0);
}

TEST(CollectFileNames, MissingLaterNameIsNotTestedHere)
{
    TempDir dir;
    const std::string a = dir.write("a.off", "OFF\n");
    // A missing path in first place is fatal with code 3, but here the first name exists and the
    // missing one is simply counted as a frame.
    collect({a, dir.path() + "/zz-missing.off"});
    EXPECT_EQ(viewer.options.frameCount, 2);
}

TEST(CollectFileNames, DirectoryTakesMatchingEntriesSortedAndIgnoresLaterArguments)
{
    TempDir dir;
    dir.write("movie/run2.off", "OFF\n");
    dir.write("movie/run10.off", "OFF\n");
    dir.write("movie/Z.off", "OFF\n");
    dir.write("movie/notes.txt", "text\n");
    dir.makeDirectory("movie/old.off");  // taken whatever its kind
    const std::string movie = dir.path() + "/movie";
    // Once the first name proves to be a directory, its entries are the whole list: ignored.off
    // adds no fifth frame and, though never created, causes no error.
    collect({movie, "ignored.off"});
    // Byte order puts the capital Z before the small letters and run10 before run2. notes.txt is
    // left out because its name has no .off.
    const std::vector<std::string> expected = {movie + "/Z.off", movie + "/old.off",
                                               movie + "/run10.off", movie + "/run2.off"};
    EXPECT_EQ(viewer.options.fileNames, expected);
    EXPECT_EQ(viewer.options.frameCount, 4);
}

TEST(CollectFileNames, TrailingSlashGivesDoubledSeparator)
{
    TempDir dir;
    dir.write("movie/x.off", "OFF\n");
    // The separator is added whether or not the directory already ends in one, so the doubled
    // slash is part of the expected name.
    collect({dir.path() + "/movie/"});
    ASSERT_EQ(viewer.options.frameCount, 1);
    EXPECT_EQ(viewer.options.fileNames[0], dir.path() + "/movie//x.off");
}

TEST(CollectFileNames, LongNamesAreKeptWhole)
{
    TempDir dir;
    // Each part stays under the 255 bytes that common file systems allow for one name, the last
    // being 254 long, yet the parts together pass 730 characters, so a short fixed-size path
    // buffer would cut them off.
    const std::string folder(240, 'd');
    const std::string name = std::string(250, 'n') + ".off";
    dir.write(folder + "/" + folder + "/" + name, "OFF\n");
    const std::string directory = dir.path() + "/" + folder + "/" + folder;
    collect({directory});
    ASSERT_EQ(viewer.options.frameCount, 1);
    EXPECT_EQ(viewer.options.fileNames[0], directory + "/" + name);
}

TEST(CollectFileNames, MoreThanAHundredThousandNamesAreAllKept)
{
    TempDir dir;
    const std::string a = dir.write("a.off", "OFF\n");
    // One file named 100005 times is enough, because repeated names are kept.
    std::vector<std::string> args(100005, a);
    collect(args);
    EXPECT_EQ(viewer.options.frameCount, 100005);
}

TEST(CollectFileNames, FailuresEndWithTheirCodes)
{
    TempDir dir;
    dir.makeDirectory("empty");
    // The usage text follows unknown options and an empty command line, but not the messages about
    // a path that is missing or a directory without matches.
    const std::string usage =
        "Usage:  meshreel filelist\n   where filelist is a list of off images or binary off images.\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    } cases[] = {
        {{"-"}, 100, "Unknown option.\n" + usage},
        {{"-q", "a.off"}, 100, "Unknown option.\n" + usage},
        {{"-b", "-m"}, 1, "No image files on command line.\n" + usage},
        {{}, 1, "No image files on command line.\n" + usage},
        {{dir.path() + "/nope.off"}, 3, "meshreel: Cannot find '" + dir.path() + "/nope.off'\n"},
        {{dir.path() + "/empty"}, 2,
         "\nmeshreel: Cannot find any image files (*.off*) in '" + dir.path() + "/empty'\n\n"},
    };
    for (const Case& c : cases) {
        const FatalExit fatal = collectFails(c.args);
        EXPECT_EQ(fatal.exitCode, c.exitCode);
        EXPECT_EQ(fatal.message, c.message);
    }
}

TEST(CollectFileNames, LongOptionsAreWholeWordsWithTheirValues)
{
    TempDir dir;
    const std::string a = dir.write("a.off", "OFF\n");
    // Each long option with a value takes the next word whatever it looks like, so --v.txt is a
    // file name here. --strip takes none, so the -b after it is still read as an option.
    collect({"--export", "-f%03d.png", "--size", "1080", "--frames", "2:5", "--fps", "12.5",
             "--strip", "-b", "--view", "--v.txt", "--antialias", "3", a});
    EXPECT_EQ(viewer.options.exportPath, "-f%03d.png");  // a value may begin with a hyphen
    EXPECT_EQ(viewer.options.exportSide, 1080);
    EXPECT_EQ(viewer.options.exportFirstFrame, 2);
    EXPECT_EQ(viewer.options.exportLastFrame, 5);
    // Exact comparison works here because 12.5 has an exact binary form.
    EXPECT_EQ(viewer.options.exportFps, 12.5);
    EXPECT_EQ(viewer.options.showStrip, SWITCH_ON);
    EXPECT_TRUE(viewer.options.binaryInput);
    EXPECT_EQ(viewer.options.viewFile, "--v.txt");
    EXPECT_EQ(viewer.options.exportAntialias, 3);
    EXPECT_EQ(viewer.options.frameCount, 1);

    // an open range runs to the end; the window takes --no-strip and --view alone
    collect({"--export", "m.mp4", "--frames", "3:", a});
    EXPECT_EQ(viewer.options.exportFirstFrame, 3);
    // Frames count from 1, so 0 is free to mean that no last frame was given.
    EXPECT_EQ(viewer.options.exportLastFrame, 0);
    collect({"--no-strip", "--view", "v.txt", a});
    EXPECT_EQ(viewer.options.showStrip, SWITCH_OFF);
    EXPECT_TRUE(viewer.options.exportPath.empty());
}

TEST(CollectFileNames, LongOptionFailuresEndWithCode100)
{
    const std::string usage =
        "Usage:  meshreel filelist\n   where filelist is a list of off images or binary off images.\n";
    const std::string exportUsage =
        "Usage:  meshreel --export OUT [--size N] [--frames A:B] [--fps F] [--antialias N]\n"
        "                 [--strip | --no-strip] [--quantize] [--view FILE] [-b] [-m] filelist\n";
    const std::string range = "give the frames as A:B, counted from 1, with A <= B\n";
    // The rows name an a.off that is not created here, and still end with code 100 instead of the
    // missing file's 3: options are judged before the first name is looked up. A range may leave
    // out its end, as in 3:, but not its start, so :4 is refused.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus", "a.off"}, "Unknown option.\n" + usage},
        {{"--", "a.off"}, "Unknown option.\n" + usage},
        {{"--export"}, "meshreel: --export needs a value\n" + exportUsage},
        {{"--export", "f%d.png", "--size"}, "meshreel: --size needs a value\n" + exportUsage},
        {{"--export", "f%d.png", "--size", "15", "a.off"},
         "meshreel: --size '15': give the side in pixels, from 16 to 16384\n" + exportUsage},
        {{"--export", "f%d.png", "--size", "400px", "a.off"},
         "meshreel: --size '400px': give the side in pixels, from 16 to 16384\n" + exportUsage},
        {{"--export", "f%d.png", "--frames", "0:3", "a.off"}, "meshreel: --frames '0:3': " + range + exportUsage},
        {{"--export", "f%d.png", "--frames", "4:3", "a.off"}, "meshreel: --frames '4:3': " + range + exportUsage},
        {{"--export", "f%d.png", "--frames", "4", "a.off"}, "meshreel: --frames '4': " + range + exportUsage},
        {{"--export", "f%d.png", "--frames", ":4", "a.off"}, "meshreel: --frames ':4': " + range + exportUsage},
        {{"--export", "f%d.png", "--fps", "0", "a.off"},
         "meshreel: --fps '0': give frames per second from 0.01 to 1000\n" + exportUsage},
        {{"--export", "f%d.png", "--fps", "nan", "a.off"},
         "meshreel: --fps 'nan': give frames per second from 0.01 to 1000\n" + exportUsage},
        {{"--export", "f%d.png", "--antialias", "5", "a.off"},
         "meshreel: --antialias '5': give 1 (off), 2, 3 or 4 samples a side\n" + exportUsage},
        {{"--export", "f%d.png", "--antialias", "0", "a.off"},
         "meshreel: --antialias '0': give 1 (off), 2, 3 or 4 samples a side\n" + exportUsage},
        {{"--size", "400", "a.off"}, "meshreel: --size, --frames, --fps, --antialias and --quantize go with --export\n" + exportUsage},
        {{"--antialias", "2", "a.off"}, "meshreel: --size, --frames, --fps, --antialias and --quantize go with --export\n" + exportUsage},
        {{"--quantize", "a.off"}, "meshreel: --size, --frames, --fps, --antialias and --quantize go with --export\n" + exportUsage},
    };
    for (const Case& c : cases) {
        // The row with --export alone has no second word, hence the size check before reading it.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const FatalExit fatal = collectFails(c.args);
        EXPECT_EQ(fatal.exitCode, 100);
        EXPECT_EQ(fatal.message, c.message);
    }
}

TEST(AsksForExport, FollowsTheOptionScanWithGlutsOptionsStillInPlace)
{
    // This scan has to step over values as well: --export counts only where an option may stand,
    // not as the value of --view or -geometry. Values are not judged yet, so --size 9 passes here
    // although collectFileNames accepts no side below 16.
    struct Case {
        std::vector<std::string> args;
        bool exports;
    } cases[] = {
        {{"--export", "f%d.png", "a.off"}, true},
        {{"-b", "--size", "9", "--export", "f%d.png", "a.off"}, true},
        {{"-display", ":3", "--export", "f%d.png", "a.off"}, true},
        {{"--view", "--export", "a.off"}, false},   // the view file's name
        {{"a.off", "--export", "f%d.png"}, false},  // names from the first name on
        {{"-geometry", "--export"}, false},
        {{"-b", "a.off"}, false},
    };
    for (const Case& c : cases) {
        // The row is const and the argument array needs writable characters, so the pointers are
        // taken from a copy.
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "meshreel");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        // No closing null is added here, so argv.size() is itself the argument count. args[1] is
        // the row's first word, as the program name now stands before it.
        EXPECT_EQ(asksForExport(int(argv.size()), argv.data()), c.exports) << args[1];
    }
}
