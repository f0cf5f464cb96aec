// meshreel-import stopped by a signal while it converts a folder: the frames it finished stay,
// whole, and no partial frame is left.
#include "test_support.h"
#include "viewer_window.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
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

// The frames under their names in `folder`, a partial one, whose name starts with a dot, aside.
std::vector<std::string> framesIn(const std::string& folder)
{
    std::vector<std::string> frames;
    if (!std::filesystem::exists(folder)) return frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] != '.') frames.push_back(entry.path());
    return frames;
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
        EXPECT_EQ(ended.err.substr(at), opening + std::to_string(done) + " of 200 frames; those are complete\n");
        EXPECT_GE(done, 2);
        EXPECT_LT(done, files);
        // every frame left is a whole one, and nothing else is there, a hidden partial one included
        int frames = 0;
        const auto whole = std::filesystem::file_size(framesIn(out).at(0));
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

}  // namespace
