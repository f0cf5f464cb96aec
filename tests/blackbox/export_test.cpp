// The export of the real binary: its frames equal the window's picture in every drawing mode,
// with a display and without one; the example movie as PNG frames and as a video; ranges
// split over parallel processes; a saved view; and what bad input ends with.
#include "test_support.h"
#include "viewer_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const Rgb BACKGROUND = {77, 204, 255};

bool isBackground(Rgb c)
{
    return std::abs(c.red - BACKGROUND.red) <= 2 && std::abs(c.green - BACKGROUND.green) <= 2 &&
           std::abs(c.blue - BACKGROUND.blue) <= 2;
}

// A tent: a 3 x 3 grid in the plane x = 0 whose middle vertex is raised towards the viewer,
// in red and blue facets, with two of the file's edges in green. Each line of facets
// carries `opacity`.
std::string tent(const std::string& header, const std::string& opacity = "")
{
    std::string off = "OFF " + header + "\n9 8 2\n";
    for (int z = -1; z <= 1; ++z)
        for (int y = -1; y <= 1; ++y) off += (y == 0 && z == 0 ? "0.8 " : "0 ") + std::to_string(y) + " " + std::to_string(z) + "\n";
    const int facets[8][3] = {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}, {1, 5, 4},
                              {3, 4, 7}, {3, 7, 6}, {4, 5, 8}, {4, 8, 7}};
    for (int f = 0; f < 8; ++f)
        off += "3 " + std::to_string(facets[f][0]) + " " + std::to_string(facets[f][1]) + " " +
               std::to_string(facets[f][2]) + (f % 2 ? " 1" : " 4") + opacity + "\n";
    return off + "2 0 8 2\n2 2 6 2\n";
}

size_t differingPixels(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height) return size_t(-1);
    size_t differing = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        differing += (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ? 1 : 0;
    return differing;
}

double meanDifference(const Image& a, const Image& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return a.rgb.empty() ? 0 : sum / double(a.rgb.size());
}

std::string readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Every path under `folder`, relative to it, in order: what a run left anywhere in it.
std::vector<std::string> everythingIn(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.push_back(std::filesystem::relative(entry.path(), folder));
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> numberedNames(int first, int last)
{
    std::vector<std::string> names;
    char name[32];
    for (int i = first; i <= last; ++i) {
        std::snprintf(name, sizeof name, "f%04d.png", i);
        names.push_back(name);
    }
    return names;
}

RunResult runMeshreel(const std::vector<std::string>& args, const std::string& directory)
{
    std::vector<std::string> command{MESHREEL_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram(command, directory, 60);
}

// The window's picture once it holds still: two captures alike, the background in the corner.
Image steadyPicture(const ViewerWindow& window)
{
    Image last;
    return window.waitForImage([&](const Image& image) {
        const bool steady = image.width == 400 && image.rgb == last.rgb && isBackground(image.at(2, 2));
        last = image;
        return steady;
    });
}

// With a display, as the user at a desktop has one; the cases without it say so.
class Export : public testing::Test {
protected:
    void SetUp() override { ensurePrivateDisplay(); }
    // Writes the frames as movie/f0.off, f1.off, ... and returns "movie".
    std::string writeMovie(const std::vector<std::string>& frames)
    {
        for (size_t i = 0; i < frames.size(); ++i) dir.write("movie/f" + std::to_string(i) + ".off", frames[i]);
        return "movie";
    }
    std::string at(const std::string& name) const { return dir.path() + "/" + name; }

    TempDir dir;
};

// ---- the window's drawing, offscreen ----

struct DrawingMode {
    const char* name;
    std::string header;
    std::string opacity;
};

const DrawingMode DRAWING_MODES[] = {
    {"flat", "", ""},
    {"smooth", "SMOOTH", ""},
    {"opacity", "OPACITY", " 0.5"},
    {"outlines", "SHOW_EDGES", ""},
    {"clip", "CLIP 0 1 0 0", ""},
    {"bbox", "BBOX", ""},
    {"bitmap_label", "TEXT 0.1 0.8 0.05 \"Hq 12\" TEXT 0.1 0.7 0.03 \"small\"", ""},
    {"stroke_label", "TEXT 0.1 0.8 0.1 \"Hq\" TEXT 0.5 0.1 0.01 \"tiny\"", ""},
    {"legend", "LEGEND 0.01 100 \"speed\" inferno log TEXT 0.1 0.8 0.05 \"Hq\"", ""},
};

void PrintTo(const DrawingMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class ExportDrawing : public Export, public testing::WithParamInterface<DrawingMode> {};

TEST_P(ExportDrawing, EqualsTheWindowWithAndWithoutADisplay)
{
    const std::string movie = writeMovie({tent(GetParam().header, GetParam().opacity)});
    ViewerWindow window(MESHREEL_BINARY, {"--no-strip", movie}, dir.path());
    ASSERT_TRUE(window.waitForWindow());
    const Image shown = steadyPicture(window);
    ASSERT_EQ(shown.width, 400);
    // the strip is left out, so the bottom rows show the scene's background
    EXPECT_TRUE(isBackground(shown.at(200, 395)));

    dir.makeDirectory("out");
    dir.makeDirectory("headless");
    const RunResult run = runMeshreel({"--export", "out/f%04d.png", movie}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const RunResult headless =
        runProgram({"env", "-u", "DISPLAY", MESHREEL_BINARY, "--export", "headless/f%04d.png", movie}, dir.path(), 60);
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    EXPECT_NE(headless.err.find("meshreel: no display; drawing on a private Xvfb at :"), std::string::npos);

    // the same rasterizer draws both into framebuffers stored alike: pixel for pixel
    EXPECT_EQ(differingPixels(readPng(at("out/f0001.png")), shown), 0u);
    EXPECT_EQ(differingPixels(readPng(at("headless/f0001.png")), shown), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExportDrawing, testing::ValuesIn(DRAWING_MODES),
                         [](const testing::TestParamInfo<DrawingMode>& info) { return info.param.name; });

TEST_F(Export, SizeAndStripAsAsked)
{
    const std::string movie = writeMovie({tent("")});
    dir.makeDirectory("out");
    const RunResult run = runMeshreel({"--export", "out/big%d.png", "--size", "1000", "--strip", movie}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Image big = readPng(at("out/big1.png"));
    EXPECT_EQ(big.width, 1000);
    EXPECT_EQ(big.height, 1000);
    // the strip's grey track, 5 % of the height at the bottom
    const Rgb track = big.at(500, 980);
    EXPECT_NEAR(track.red, 128, 2);
    EXPECT_NEAR(track.green, 128, 2);
    EXPECT_TRUE(isBackground(big.at(500, 940)));
}

// ---- the example movie ----

TEST_F(Export, ExampleMovieToNumberedPngFramesInOrder)
{
    dir.makeDirectory("all");
    dir.makeDirectory("one");
    const RunResult run = runMeshreel({"--export", "all/f%04d.png", MESHREEL_EXAMPLE_MOVIE}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(namesIn(at("all")), numberedNames(1, 36));
    // not a terminal: one summary line
    EXPECT_NE(run.err.find("meshreel: exported 36 frames to all/f%04d.png in "), std::string::npos);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);

    // frame 18 alone is the 18th file, and the wave moves from frame to frame
    ASSERT_EQ(runMeshreel({"--export", "one/f%04d.png", "--frames", "18:18", MESHREEL_EXAMPLE_MOVIE}, dir.path()).exitCode, 0);
    EXPECT_EQ(namesIn(at("one")), numberedNames(18, 18));
    EXPECT_EQ(readBytes(at("one/f0018.png")), readBytes(at("all/f0018.png")));
    for (int i = 1; i < 36; ++i) {
        SCOPED_TRACE(i);
        const std::string a = numberedNames(i, i)[0], b = numberedNames(i + 1, i + 1)[0];
        EXPECT_GT(differingPixels(readPng(at("all/" + a)), readPng(at("all/" + b))), 100u);
    }
}

TEST_F(Export, ProgressBarOnATerminal)
{
    dir.makeDirectory("out");
    // script gives the program a terminal for its output streams
    const std::string command = std::string(MESHREEL_BINARY) + " --export out/f%04d.png " + MESHREEL_EXAMPLE_MOVIE;
    const RunResult run = runProgram({"script", "-qec", command, "/dev/null"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\r[------------------------------] frame 1 of 36, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r[##############################] frame 36 of 36, "), std::string::npos);
    EXPECT_NE(run.out.find(" s left \r\nmeshreel: exported 36 frames to out/f%04d.png in "), std::string::npos);
    // the bar ends on the summary's figure
    const size_t lastBar = run.out.rfind("frame 36 of 36, ");
    const size_t summary = run.out.rfind(" s (");
    ASSERT_NE(summary, std::string::npos);
    const std::string barFps = run.out.substr(lastBar + 16, run.out.find(" fps", lastBar) - lastBar - 16);
    EXPECT_EQ(run.out.substr(summary + 4, run.out.find(" fps)", summary) - summary - 4), barFps) << run.out;
}

TEST_F(Export, ExampleMovieToVideos)
{
    dir.makeDirectory("frames");
    ASSERT_EQ(runMeshreel({"--export", "frames/f%04d.png", "--frames", "1:18", MESHREEL_EXAMPLE_MOVIE}, dir.path()).exitCode, 0);
    struct Case {
        const char* name;
        const char* codec;
    } cases[] = {{"wave.mp4", "h264"}, {"wave.webm", "vp9"}, {"wave.gif", "gif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runMeshreel({"--export", c.name, "--fps", "12", MESHREEL_EXAMPLE_MOVIE}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(std::filesystem::exists(at(std::string(c.name) + ".part")));
        const RunResult probe = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                            "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                                            "-of", "csv=p=0", c.name}, dir.path());
        EXPECT_EQ(probe.out, std::string(c.codec) + ",400,400,36\n");
    }
    // the 18th picture of the video is frame 18, up to the loss of H.264 with halved colour
    // resolution (a mean of some 3 levels on this movie)
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "error", "-i", "wave.mp4", "-vf", "select=eq(n\\,17)", "-frames:v", "1",
                          "decoded.png"}, dir.path()).exitCode, 0);
    const Image decoded = readPng(at("decoded.png"));
    EXPECT_LT(meanDifference(decoded, readPng(at("frames/f0018.png"))), 6);
    EXPECT_GT(meanDifference(decoded, readPng(at("frames/f0001.png"))), 2 * meanDifference(decoded, readPng(at("frames/f0018.png"))));
}

// ---- many processes ----

// A triangle that moves and grows from frame to frame, in its bounding box, so a frame's
// box depends on every frame before it.
std::string growingTriangle(int frame)
{
    const double s = 1 + 0.3 * frame;
    return "OFF BBOX\n3 1 0\n0 0 0\n0 " + std::to_string(s) + " 0\n0 0 " + std::to_string(s) + "\n3 0 1 2 4\n";
}

TEST_F(Export, RangesInParallelProcessesGiveTheFilesOfOne)
{
    std::vector<std::string> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(growingTriangle(i));
    const std::string grown = dir.path() + "/" + writeMovie(frames);
    struct Case {
        std::string movie;
        std::vector<std::string> ranges;
    } cases[] = {
        {MESHREEL_EXAMPLE_MOVIE, {"1:9", "10:18", "19:27", "28:"}},
        {grown, {"1:2", "3:4", "5:6", "7:8"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.movie);
        const std::string whole = dir.makeDirectory("whole" + std::to_string(round));
        const std::string split = dir.makeDirectory("split" + std::to_string(round++));
        ASSERT_EQ(runMeshreel({"--export", whole + "/f%04d.png", c.movie}, "").exitCode, 0);
        std::vector<std::thread> tasks;
        std::vector<RunResult> runs(c.ranges.size());
        for (size_t i = 0; i < c.ranges.size(); ++i)
            tasks.emplace_back([&, i] { runs[i] = runMeshreel({"--export", split + "/f%04d.png", "--frames", c.ranges[i], c.movie}, ""); });
        for (std::thread& task : tasks) task.join();
        for (const RunResult& run : runs) EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> names = namesIn(whole);
        EXPECT_EQ(namesIn(split), names);
        for (const std::string& name : names) EXPECT_EQ(readBytes(split + "/" + name), readBytes(whole + "/" + name)) << name;
    }
}

// ---- the view saved from the window ----

TEST_F(Export, ViewSavedFromTheMenuIsTheExportsView)
{
    const std::string movie = writeMovie({tent("")});
    ViewerWindow window(MESHREEL_BINARY, {movie}, dir.path());
    ASSERT_TRUE(window.waitForWindow());
    const Image fitted = steadyPicture(window);
    window.pressButton(200, 200);
    window.releaseButton(260, 150);
    const Image turned = window.waitForImage([&](const Image& i) { return differingPixels(i, fitted) > 1000; });
    window.chooseMenuEntry(200, 200, 27, 28);
    const std::string saved = at("meshreel-view.txt");
    for (int i = 0; i < 200 && !std::filesystem::exists(saved); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.pressKeys({"q"});
    const RunResult shown = window.waitForExit();
    EXPECT_EQ(shown.out.substr(shown.out.find("meshreel: view")), "meshreel: view saved to " + saved + "\n");

    dir.makeDirectory("out");
    const RunResult run = runMeshreel({"--export", "out/f%d.png", "--strip", "--view", "meshreel-view.txt", movie}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(differingPixels(readPng(at("out/f1.png")), turned), 0u);
}

// After each change of a display setting in the window, the view saved from the menu gives an
// export equal to the window, and an old file of the matrix alone still reads.
TEST_F(Export, ViewSavedAfterEachSettingChangeExportsTheWindowsPicture)
{
    const std::string movie = writeMovie({tent("OPACITY", " 0.5")});
    ViewerWindow window(MESHREEL_BINARY, {movie}, dir.path());
    ASSERT_TRUE(window.waitForWindow());
    steadyPicture(window);
    struct Change {
        const char* name;
        std::vector<std::string> keys;
        bool drag;  // then a drag from the middle
    } changes[] = {
        {"background", {"G"}, false},     {"shading", {"g"}, false},  {"translucency", {"T"}, false},
        {"opacity", {"o"}, false},        {"outlines", {"e"}, false}, {"edge width", {"W", "W", "W"}, false},
        {"bounding box", {"b"}, false},   {"clip shift", {"l"}, true}, {"clip turn", {"k"}, true},
        {"faces", {"f"}, false},
    };
    const std::string saved = at("meshreel-view.txt");
    std::string before;
    dir.makeDirectory("out");
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        window.pressKeys(change.keys);
        if (change.drag) {
            window.pressButton(200, 200);
            window.releaseButton(240, 170);
        }
        window.chooseMenuEntry(200, 200, 27, 28);
        std::string now = before;
        for (int i = 0; i < 200 && now == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            now = readBytes(saved);
        }
        ASSERT_NE(now, before) << "the saved view did not change";
        before = now;
        Image last;
        const Image shown = window.waitForImage([&](const Image& image) {
            const bool steady = image.width == 400 && image.rgb == last.rgb;
            last = image;
            return steady;
        });
        const RunResult run = runMeshreel({"--export", "out/f%d.png", "--strip", "--view", "meshreel-view.txt", movie}, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(differingPixels(readPng(at("out/f1.png")), shown), 0u) << now;
    }
    window.pressKeys({"q"});
    window.waitForExit();

    // a window started with the last file shows what the first one showed
    const Image exported = readPng(at("out/f1.png"));
    ViewerWindow again(MESHREEL_BINARY, {"--view", "meshreel-view.txt", movie}, dir.path());
    ASSERT_TRUE(again.waitForWindow());
    const Image restored = again.waitForImage([&](const Image& image) { return differingPixels(image, exported) == 0; });
    EXPECT_EQ(differingPixels(restored, exported), 0u);
    again.pressKeys({"q"});
    again.waitForExit();

    // its heading and the matrix's four rows, a file as older versions saved it: the settings
    // come from the header, as before
    size_t end = 0;
    for (int line = 0; line < 5; ++line) end = before.find('\n', end) + 1;
    dir.write("old-view.txt", before.substr(0, end));
    dir.makeDirectory("old");
    const RunResult old = runMeshreel({"--export", "old/f%d.png", "--view", "old-view.txt", movie}, dir.path());
    ASSERT_EQ(old.exitCode, 0) << old.err;
    // the default background in the corner, not the one the last view file gave
    EXPECT_TRUE(isBackground(readPng(at("old/f1.png")).at(2, 2)));
}

// ---- bad input ----

TEST_F(Export, BadInputEndsWithAMessageAndLeavesNoPartialFile)
{
    const std::string movie = writeMovie({tent(""), tent(""), tent("")});
    dir.write("plain.txt", "not a folder\n");
    dir.write("bad-view.txt", "1 2 3\n");
    dir.write("bad-setting.txt", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nbackground blue\n");
    const std::string empty = dir.makeDirectory("empty-path");
    dir.makeDirectory("out");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after the program
        int exitCode;
        std::string message;  // the end of the error stream
    } cases[] = {
        {"no frame field", {"--export", "out/frame.png", movie}, 100,
         "meshreel: --export 'out/frame.png': a PNG export needs a frame field such as %04d in its name\n"},
        {"a printf conversion", {"--export", "out/%s%d.png", movie}, 100,
         "meshreel: --export 'out/%s%d.png': a % must start a frame field %d or %0Nd, or be written %%\n"},
        {"unknown ending", {"--export", "out/talk.avi", movie}, 100,
         "meshreel: --export 'out/talk.avi': it must end in .png, .mp4, .webm, .gif or .html\n"},
        {"odd video size", {"--export", "out/talk.mp4", "--size", "401", movie}, 100,
         "meshreel: --size 401: a .mp4 or .webm video needs an even size\n"},
        {"range past the end", {"--export", "out/f%d.png", "--frames", "2:5", movie}, 4,
         "meshreel: --frames 2:5 reaches past the movie's 3 frames\n"},
        {"range starting past the end", {"--export", "out/f%d.png", "--frames", "4:", movie}, 4,
         "meshreel: --frames 4: starts past the movie's 3 frames\n"},
        {"missing folder", {"--export", "nowhere/f%d.png", movie}, 20,
         "meshreel: cannot write nowhere/f1.png.part: No such file or directory\n"},
        {"a file for a folder", {"--export", "plain.txt/f%d.png", movie}, 20,
         "meshreel: cannot write plain.txt/f1.png.part: Not a directory\n"},
        {"video into a missing folder", {"--export", "nowhere/talk.mp4", movie}, 20,
         "meshreel: cannot write nowhere/talk.mp4.part: No such file or directory\n"},
        {"gif faster than its delays count", {"--export", "out/talk.gif", "--fps", "50.5", movie}, 100,
         "meshreel: --fps 50.5: a .gif plays at most 50 frames a second, as it counts its delays in hundredths of a second\n"},
        {"bad view file", {"--export", "out/f%d.png", "--view", "bad-view.txt", movie}, 1,
         "meshreel: 'bad-view.txt' does not hold a view matrix of 16 numbers\n"},
        {"bad view setting", {"--export", "out/f%d.png", "--view", "bad-setting.txt", movie}, 1,
         "meshreel: 'bad-setting.txt' line 2: background takes a palette number from 0 to 15\n"},
        {"missing view file", {"--export", "out/f%d.png", "--view", "nothere.txt", movie}, 1,
         "meshreel: --view 'nothere.txt': No such file or directory\n"},
        {"no ffmpeg", {"env", "PATH=" + empty, MESHREEL_BINARY, "--export", "out/talk.mp4", movie}, 20,
         "meshreel: cannot run ffmpeg to write out/talk.mp4: No such file or directory (install the ffmpeg package)\n"},
        {"no display and no Xvfb",
         {"env", "-u", "DISPLAY", "PATH=" + empty, MESHREEL_BINARY, "--export", "out/f%d.png", movie}, 21,
         "meshreel: no display to draw on, and Xvfb could not be started: No such file or directory\n"},
    };
    // nothing is left anywhere: not in out/, nor where the cases that write elsewhere aim
    const std::vector<std::string> before = everythingIn(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = c.args;
        if (command[0] != "env") command.insert(command.begin(), MESHREEL_BINARY);
        const RunResult run = runProgram(command, dir.path(), 60);
        EXPECT_EQ(run.exitCode, c.exitCode);
        ASSERT_GE(run.err.size(), c.message.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - c.message.size()), c.message);
        EXPECT_EQ(run.err.substr(0, BANNER.size()), BANNER);
        EXPECT_EQ(everythingIn(dir.path()), before);
    }
}

TEST_F(Export, AFrameThatCannotBeReadEndsTheExportWithItsOwnMessage)
{
    std::string broken = tent("");
    broken.replace(broken.find("3 0 1 4 4"), 9, "3 0 1 99 4");
    const std::string movie = writeMovie({tent(""), broken, tent("")});
    const std::string message = "meshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n";
    struct Case {
        const char* out;
        std::vector<std::string> left;  // what the folder holds afterwards
    } cases[] = {{"out/f%d.png", {"f1.png"}}, {"out/talk.mp4", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.makeDirectory("out");
        const RunResult run = runMeshreel({"--export", c.out, movie}, dir.path());
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_GE(run.err.size(), message.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - message.size()), message);
        // frame 1, already queued, is written whole; a video of part of the movie is not kept
        EXPECT_EQ(namesIn(out), c.left);
        for (const std::string& name : c.left) EXPECT_EQ(readPng(out + "/" + name).width, 400);
        std::filesystem::remove_all(out);
    }
}

// /dev/full fails every write with "No space left on device", as a full disk does.
TEST_F(Export, FullDiskKeepsOnlyCompleteFrames)
{
    const std::string movie = writeMovie({tent(""), tent("SMOOTH"), tent("")});
    dir.makeDirectory("out");
    ASSERT_EQ(symlink("/dev/full", at("out/f2.png.part").c_str()), 0);
    const RunResult frames = runMeshreel({"--export", "out/f%d.png", movie}, dir.path());
    EXPECT_EQ(frames.exitCode, 20);
    EXPECT_EQ(frames.err, BANNER + "meshreel: cannot write out/f2.png.part: No space left on device\n");
    // frame 1 is whole, frame 2 is not there; frame 3, encoded alongside, only if whole
    EXPECT_EQ(readPng(at("out/f1.png")).width, 400);
    for (const std::string& name : namesIn(at("out"))) {
        EXPECT_TRUE(name == "f1.png" || name == "f3.png") << name;
        EXPECT_EQ(readPng(at("out/" + name)).height, 400);
    }

    ASSERT_EQ(symlink("/dev/full", at("out/talk.mp4.part").c_str()), 0);
    const RunResult video = runMeshreel({"--export", "out/talk.mp4", movie}, dir.path());
    EXPECT_EQ(video.exitCode, 20);
    const std::string message = "meshreel: ffmpeg failed (exit code 1) writing out/talk.mp4\n";
    ASSERT_GE(video.err.size(), message.size());
    EXPECT_EQ(video.err.substr(video.err.size() - message.size()), message);
    EXPECT_FALSE(std::filesystem::exists(at("out/talk.mp4")));
    EXPECT_FALSE(std::filesystem::is_symlink(at("out/talk.mp4.part")));
}

// Frames of 8192 x 8192 under a 2 GiB address space: two buffers of 192 MB for each of up to
// eight encoders would not fit, so the export takes as many as fit and writes every frame.
TEST_F(Export, LargeFramesTakeOnlyTheBuffersTheMemoryHolds)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's shadow memory alone maps more than any such limit";
#endif
    dir.makeDirectory("out");
    const RunResult run = runProgram({"prlimit", "--as=" + std::to_string(2ull << 30), MESHREEL_BINARY, "--export",
                                      "out/f%d.png", "--size", "8192", "--frames", "1:2", MESHREEL_EXAMPLE_MOVIE},
                                     dir.path(), 120);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(namesIn(at("out")), (std::vector<std::string>{"f1.png", "f2.png"}));
    EXPECT_EQ(readPng(at("out/f2.png")).width, 8192);
}

// A finished file's name taken by a folder: the rename fails, is said, and leaves no partial file.
TEST_F(Export, RenameThatFailsIsSaidAndLeavesNoPartialFile)
{
    const std::string movie = writeMovie({tent(""), tent("")});
    dir.write("out/f1.png/held", "");
    dir.write("out/talk.mp4/held", "");
    const std::vector<std::string> before = everythingIn(dir.path());
    const RunResult frames = runMeshreel({"--export", "out/f%d.png", "--frames", "1:1", movie}, dir.path());
    EXPECT_EQ(frames.exitCode, 20);
    EXPECT_EQ(frames.err, BANNER + "meshreel: cannot rename out/f1.png.part to out/f1.png: Is a directory\n");
    EXPECT_EQ(everythingIn(dir.path()), before);
    const RunResult video = runMeshreel({"--export", "out/talk.mp4", movie}, dir.path());
    EXPECT_EQ(video.exitCode, 20);
    EXPECT_EQ(video.err, BANNER + "meshreel: cannot rename out/talk.mp4.part to out/talk.mp4: Is a directory\n");
    EXPECT_EQ(everythingIn(dir.path()), before);
}

// An ffmpeg that dies by a signal part way through the frames, after it has begun its file.
TEST_F(Export, FfmpegDyingMidStreamEndsTheExportAndLeavesNoPartialFile)
{
    const std::string movie = writeMovie({tent(""), tent(""), tent(""), tent("")});
    // it writes the name ffmpeg is given last, takes a frame and a half, and is killed
    dir.write("bin/ffmpeg", "#!/bin/sh\nfor last; do :; done\necho begun > \"${last#file:}\"\n"
                            "head -c 720000 >/dev/null\nkill -KILL $$\n");
    ASSERT_EQ(chmod(at("bin/ffmpeg").c_str(), 0755), 0);
    dir.makeDirectory("out");
    const std::vector<std::string> before = everythingIn(dir.path());
    const RunResult run = runProgram(
        {"env", "PATH=" + at("bin") + ":/usr/bin:/bin", MESHREEL_BINARY, "--export", "out/talk.mp4", movie}, dir.path(), 60);
    EXPECT_EQ(run.exitCode, 20);
    EXPECT_EQ(run.err, BANNER + "meshreel: ffmpeg failed (exit code -1) writing out/talk.mp4\n");
    EXPECT_EQ(everythingIn(dir.path()), before);
}

}  // namespace
