// Start-up of the real binary: its console output, the frame order of the prescan, a reader's
// failure end to end, and "q" ending the program.
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace {

const std::string FIRST_TITLE = "meshreel, frame 0001 - right click for menu";
const std::string TRIANGLE = "OFF\n3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 2 4\n";

// Writes `count` copies of the triangle as movie/f00.off, movie/f01.off, ...
void writeMovie(const TempDir& dir, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "movie/f%02d.off", i);
        dir.write(name, TRIANGLE);
    }
}

// Starts the viewer, waits for its first redraw and quits it with "q".
RunResult runAndQuit(const std::vector<std::string>& args, const std::string& workingDirectory)
{
    ViewerWindow viewer(MESHREEL_BINARY, args, workingDirectory);
    EXPECT_TRUE(viewer.waitForWindow());
    EXPECT_TRUE(viewer.waitForTitle(FIRST_TITLE)) << viewer.title();
    viewer.pressKeys({"q"});
    return viewer.waitForExit();
}

// Every run of digits becomes one "#".
std::string withoutFigures(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
        if (!std::isdigit((unsigned char)text[i]))
            result += text[i];
        else if (i == 0 || !std::isdigit((unsigned char)text[i - 1]))
            result += '#';
    return result;
}

RunResult runMeshreel(std::vector<std::string> args, const std::string& workingDirectory)
{
    ensurePrivateDisplay();
    args.insert(args.begin(), MESHREEL_BINARY);
    return runProgram(args, workingDirectory);
}

}  // namespace

TEST(Startup, PrintsItsLinesThenQuitsOnQ)
{
    struct Case {
        int frames;
        std::string progress;  // between the two newlines
    } cases[] = {
        {9, ""},
        {25, "\rReading frame 10    \rReading frame 20    "},
    };
    const std::string MEMORY_REPORT = "There are # total Mbytes of physical memory.\n"
                                      "There are # total Mbytes of avialable physical memory.\n"
                                      "There are # total Mbytes of available virtual memory.\n"
                                      "Keeping # Mbytes of the address space for the graphics driver and the C library.\n";
    for (const Case& c : cases)
        for (bool report : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.frames << " frames, memory report " << report);
            TempDir dir;
            writeMovie(dir, c.frames);
            std::vector<std::string> args{"movie"};
            if (report) args.insert(args.begin(), "-m");
            const RunResult run = runAndQuit(args, dir.path());
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_EQ(run.err, BANNER);

            // the report's figures are this machine's; its words are the program's own
            size_t reportBytes = 0;
            for (int line = 0; report && line < 4; ++line)
                reportBytes = run.out.find('\n', reportBytes) + 1;
            EXPECT_EQ(withoutFigures(run.out.substr(0, reportBytes)), report ? MEMORY_REPORT : "");
            // a slot per frame, and the triangles' slots add up to less than a megabyte
            const std::string count = std::to_string(c.frames);
            EXPECT_EQ(run.out.substr(reportBytes), "\n" + c.progress + "\nAllocating " + count +
                                                       " memory frames for " + count +
                                                       " frames; total 0 MB\n");
        }
}

TEST(Startup, PrescanMeetsTheFileThatSortsFirst)
{
    // none of these is an OFF file, so the first one the prescan opens is named
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> args;
        std::string failing;
    } cases[] = {
        {"directory listing", {"movie/b.off", "movie/a.off", "movie/c.off"}, {"movie"}, "movie/a.off"},
        {"named files", {"b.off", "a.off"}, {"b.off", "a.off"}, "a.off"},
        {"capitals first", {"a.off", "Z.off"}, {"a.off", "Z.off"}, "Z.off"},
        {"no numeric order", {"run2.off", "run10.off"}, {"run2.off", "run10.off"}, "run10.off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& file : c.files) dir.write(file, "not a surface\n");
        const RunResult run = runMeshreel(c.args, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, BANNER + c.failing + " is not an OFF file; bad first line, no OFF.\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(Startup, BadFacetInFrameZeroEndsTheFullLoad)
{
    TempDir dir;
    // the prescan reads only the counts; the index 3 is found when frame 0 is loaded in full
    dir.write("bad.off", "OFF\n3 1 0\n0 0 0\n0 1 0\n0 0 1\n3 0 1 3 4\n");
    const RunResult run = runMeshreel({"bad.off"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, BANNER + "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger "
                                "than the numbers of vertices.\n\n");
    EXPECT_EQ(run.out, "\n\nAllocating 1 memory frames for 1 frames; total 0 MB\n");
}

TEST(Startup, ExampleMoviePlaysInALoop)
{
    ViewerWindow viewer(MESHREEL_BINARY, {MESHREEL_EXAMPLE_MOVIE}, "");
    ASSERT_TRUE(viewer.waitForWindow());
    EXPECT_TRUE(viewer.waitForTitle(FIRST_TITLE)) << viewer.title();
    // LOOP in the first frame's header starts the movie without a command: the frame number
    // rises and, after frame 36, starts again. Titles are sampled, so frames may be skipped.
    int previous = 1, highest = 1;
    bool wrapped = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!wrapped && std::chrono::steady_clock::now() < deadline) {
        int frame = 0;
        ASSERT_EQ(std::sscanf(viewer.title().c_str(), "meshreel, frame %d", &frame), 1);
        ASSERT_GE(frame, 1);
        ASSERT_LE(frame, 36);
        wrapped = frame < previous;
        highest = std::max(highest, frame);
        previous = frame;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_GT(highest, 18);
}
