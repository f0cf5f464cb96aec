// meshreel-import stopped by a signal while it converts a folder, also while one of its readers
// is deep in a file it would take hours over: the program ends anyway, the frames it finished
// stay, whole, no partial frame is left, and its last line names exactly the frames that are
// complete.
#include "test_support.h"
#include "viewer_window.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// A grid of n x n vertices in two triangles a cell, as text, large enough to take a while.
std::string gridOff(int n)
{
    std::string off = "OFF\n" + std::to_string(n * n) + " " + std::to_string(2 * (n - 1) * (n - 1)) + " 0\n";
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) off += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(i * j % 7) + "\n";
    for (int i = 0; i + 1 < n; ++i)
        for (int j = 0; j + 1 < n; ++j) {
            const int a = i * n + j;
            off += "3 " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + n) + "\n";
            off += "3 " + std::to_string(a + 1) + " " + std::to_string(a + n + 1) + " " + std::to_string(a + n) + "\n";
        }
    return off;
}

// One star-shaped face of n corners, points alternately at radius 1 and 0.5: concave, so the
// importer checks every pair of its edges for a crossing, some 10^11 pairs for a million
// corners, hours of work in one reader that nothing asks to stop.
void writeSlowStar(const std::string& path, int n)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "OFF\n%d 1 0\n", n);
    for (int i = 0; i < n; ++i) {
        const double radius = i % 2 == 0 ? 1.0 : 0.5, angle = 2 * M_PI * i / n;
        std::fprintf(file, "%.7f %.7f 0\n", radius * std::cos(angle), radius * std::sin(angle));
    }
    std::fprintf(file, "%d", n);
    for (int i = 0; i < n; ++i) std::fprintf(file, " %d", i);
    std::fputs("\n", file);
    ASSERT_EQ(std::fclose(file), 0);
}

// The frames under their names in `folder`, in order, a partial one, whose name starts with a
// dot, aside.
std::vector<std::string> framesIn(const std::string& folder)
{
    std::vector<std::string> frames;
    if (!std::filesystem::exists(folder)) return frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.') frames.push_back(entry.path().filename());
    std::sort(frames.begin(), frames.end());
    return frames;
}

// What the folder holds as the program should say it: "out/frame_0001.off to
// out/frame_0004.off, out/frame_0006.off are complete", runs of consecutive frame numbers.
std::string describeRuns(const std::string& folder)
{
    std::vector<int> numbers;
    for (const std::string& name : framesIn(folder)) numbers.push_back(std::stoi(name.substr(6, 4)));
    const auto frame = [&](int number) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%04d.off", number);
        return folder + name;
    };
    std::string text;
    for (size_t k = 0; k < numbers.size(); ++k) {
        size_t last = k;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        text += (k == 0 ? "" : ", ") + frame(numbers[k]) + (last > k ? " to " + frame(numbers[last]) : "");
        k = last;
    }
    return text + (numbers.size() == 1 ? " is complete" : " are complete");
}

TEST(ImportStopped, KeepsTheFinishedFramesWholeAndNoPartialOne)
{
    TempDir dir;
    const std::string grid = dir.write("grid.off", gridOff(400));
    const int files = 200;
    const std::string in = dir.makeDirectory("in");
    for (int i = 0; i < files; ++i) std::filesystem::create_symlink(grid, in + "/g" + std::to_string(i) + ".off");
    const std::string out = dir.path() + "/out";
    const struct {
        int signal;
        int exitCode;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        ViewerWindow run(MESHREEL_IMPORT_BINARY, {"-j", "2", in, out}, dir.path());
        // two frames finished, whichever they are: the two threads finish them in no fixed order
        for (int i = 0; i < 3000 && framesIn(out).size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(run.pid(), c.signal);
        const RunResult ended = run.waitForExit(60);
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        const std::string opening = std::string("meshreel-import: stopped by ") + c.name + " after ";
        const size_t at = ended.err.rfind(opening);
        ASSERT_NE(at, std::string::npos) << ended.err;
        const int done = std::stoi(ended.err.substr(at + opening.size()));
        EXPECT_EQ(ended.err.substr(at), opening + std::to_string(done) + " of 200 frames; " + describeRuns(out) + "\n");
        EXPECT_GE(done, 2);
        EXPECT_LT(done, files);
        // every frame left is a whole one, and nothing else is there, a hidden partial one included
        int frames = 0;
        const auto whole = std::filesystem::file_size(out + "/" + framesIn(out).at(0));
        for (const auto& entry : std::filesystem::directory_iterator(out)) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name.size() == 14 && name.compare(0, 6, "frame_") == 0 && name.compare(10, 4, ".off") == 0 &&
                        name.find_first_not_of("0123456789", 6) == 10)
                << name;
            EXPECT_EQ(entry.file_size(), whole) << name;
            ++frames;
        }
        EXPECT_EQ(frames, done);
        // and each has its line, also one finished after another that was not
        size_t lines = 0;
        for (size_t at = 0; (at = ended.out.find(" -> ", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, size_t(done)) << ended.out;
    }
}

TEST(ImportStopped, EndsAtOnceWhateverAReaderDoesAndNamesTheCompleteFrames)
{
    TempDir dir;
    const std::string in = dir.makeDirectory("in");
    // file 2 of 6 is the slow one: the other thread converts 1 and 3 to 6 meanwhile
    writeSlowStar(in + "/s2.off", 1000000);
    for (int k : {1, 3, 4, 5, 6}) dir.write("in/s" + std::to_string(k) + ".off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const std::string out = dir.path() + "/out";
    const std::vector<std::string> complete = {"frame_0001.off", "frame_0003.off", "frame_0004.off", "frame_0005.off",
                                               "frame_0006.off"};
    const struct {
        int signal;
        int exitCode;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(out);
        ViewerWindow run(MESHREEL_IMPORT_BINARY, {"-j", "2", in, out}, dir.path());
        for (int i = 0; i < 3000 && framesIn(out).size() < complete.size(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(framesIn(out), complete);
        kill(run.pid(), c.signal);
        // a run that waited for the slow reader would be killed here after a minute
        const RunResult ended = run.waitForExit(60);
        ASSERT_FALSE(ended.timedOut);
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;
        EXPECT_EQ(ended.err, "meshreel-import: stopped by " + std::string(c.name) + " after 5 of 6 frames; " + out +
                                 "/frame_0001.off, " + out + "/frame_0003.off to " + out + "/frame_0006.off are complete\n");
        // the lines held back behind the slow file are printed, in order
        std::string lines;
        for (int k : {1, 3, 4, 5, 6})
            lines += in + "/s" + std::to_string(k) + ".off -> " + out + "/" + complete[size_t(k == 1 ? 0 : k - 2)] +
                     ": 1 triangle, no colours\n";
        EXPECT_EQ(ended.out, lines);
        // nothing else is there, a hidden partial frame included
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 5);
        for (const std::string& name : complete) EXPECT_EQ(std::filesystem::file_size(out + "/" + name), 79u) << name;
    }
}

}  // namespace
