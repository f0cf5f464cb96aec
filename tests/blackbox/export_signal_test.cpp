// A stop signal in the middle of an export, as Ctrl-C or a scheduler's time limit sends it:
// the real binary with and without a display, into PNG frames and a video. What it leaves is
// the complete frames and nothing else: no partial file, no ffmpeg, no private Xvfb.
#include "test_support.h"
#include "viewer_window.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const int MOVIE_FRAMES = 400;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A long movie from the example's 36 frames over and over, as links.
std::string writeLongMovie(const TempDir& dir)
{
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(MESHREEL_EXAMPLE_MOVIE)) frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    const std::string movie = dir.makeDirectory("movie");
    char name[32];
    for (int i = 0; i < MOVIE_FRAMES; ++i) {
        std::snprintf(name, sizeof name, "/f%04d.off", i);
        std::filesystem::create_symlink(frames[size_t(i) % frames.size()], movie + name);
    }
    return movie;
}

// The processes whose command line names `text`, this test's folder say.
int processesNaming(const std::string& text)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        count += content.str().find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The text's last line, without its newline.
std::string lastLine(std::string text)
{
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

bool waitForPath(const std::string& path)
{
    for (int i = 0; i < 600 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return std::filesystem::exists(path);
}

struct StopCase {
    const char* name;
    const char* out;      // under the test's folder
    int first;            // the range's first frame
    const char* started;  // a file whose presence shows the export under way
    int signal;
    bool display;
    int exitCode;
    const char* signalName;
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class ExportStopped : public testing::TestWithParam<StopCase> {
protected:
    TempDir dir;
};

TEST_P(ExportStopped, KeepsTheCompleteFramesAndNothingElse)
{
    const StopCase& c = GetParam();
    const std::string movie = writeLongMovie(dir);
    const std::string out = dir.makeDirectory("out");
    // the whole path, so that an ffmpeg left behind would show it on its command line
    const std::string target = dir.path() + "/" + c.out;
    std::vector<std::string> args = {"-u", "DISPLAY", MESHREEL_BINARY, "--export", target, "--size", "1080",
                                     "--frames", std::to_string(c.first) + ":", movie};
    if (c.display) args.erase(args.begin(), args.begin() + 2);
    ViewerWindow run("/usr/bin/env", args, dir.path());
    ASSERT_TRUE(waitForPath(dir.path() + "/" + c.started));
    kill(run.pid(), c.signal);
    const RunResult ended = run.waitForExit(60);
    ASSERT_FALSE(ended.timedOut);
    EXPECT_EQ(ended.exitCode, c.exitCode) << ended.err;

    // the last line says how far it came and what is complete
    const std::string line = lastLine(ended.err);
    int done = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), ("meshreel: export stopped by " + std::string(c.signalName) + " after %d frame").c_str(), &done), 1)
        << ended.err;
    const std::string said = line.substr(line.find("; ") + 2);
    const std::vector<std::string> left = namesIn(out);
    if (std::string(c.out).find(".png") != std::string::npos) {
        // the range's second frame was there when the signal came
        ASSERT_GE(done, 2);
        EXPECT_LT(done, MOVIE_FRAMES - c.first + 1);
        char last[512];
        std::snprintf(last, sizeof last, "/out/f%04d.png to %s/out/f%04d.png are complete", c.first, dir.path().c_str(),
                      c.first + done - 1);
        EXPECT_EQ(line, std::string("meshreel: export stopped by ") + c.signalName + " after " + std::to_string(done) +
                            " frames; " + dir.path() + last);
        // the range's first N frames, each whole
        ASSERT_EQ(left.size(), size_t(done));
        for (int i = 0; i < done; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%04d.png", c.first + i);
            EXPECT_EQ(left[size_t(i)], name);
        }
        EXPECT_EQ(readPng(out + "/" + left.back()).height, 1080);
    } else {
        EXPECT_EQ(said, target + " is not written");
        EXPECT_TRUE(left.empty());
        // ffmpeg was killed, so it had no word to say
        EXPECT_EQ(ended.err.find("ffmpeg"), std::string::npos) << ended.err;
        EXPECT_EQ(ended.err.find("trailer"), std::string::npos) << ended.err;
    }
    EXPECT_EQ(processesNaming(out), 0);
    if (!c.display) {
        // Xvfb takes its lock file away when it stops
        const size_t at = ended.err.find("private Xvfb at :");
        ASSERT_NE(at, std::string::npos) << ended.err;
        const int number = std::stoi(ended.err.substr(at + 17));
        EXPECT_FALSE(std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"));
    }
}

const StopCase STOP_CASES[] = {
    {"png_sigint", "out/f%04d.png", 1, "out/f0002.png", SIGINT, true, 130, "SIGINT"},
    {"png_sigterm_headless", "out/f%04d.png", 1, "out/f0002.png", SIGTERM, false, 143, "SIGTERM"},
    {"png_sighup_headless", "out/f%04d.png", 1, "out/f0002.png", SIGHUP, false, 129, "SIGHUP"},
    {"png_range_sigint", "out/f%04d.png", 101, "out/f0102.png", SIGINT, true, 130, "SIGINT"},
    {"mp4_sigterm", "out/talk.mp4", 1, "out/talk.mp4.part", SIGTERM, true, 143, "SIGTERM"},
    {"mp4_sigint_headless", "out/talk.mp4", 1, "out/talk.mp4.part", SIGINT, false, 130, "SIGINT"},
};

INSTANTIATE_TEST_SUITE_P(Signals, ExportStopped, testing::ValuesIn(STOP_CASES),
                         [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

}  // namespace
