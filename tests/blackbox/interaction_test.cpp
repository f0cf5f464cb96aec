// The real viewer under keys, clicks, drags and its pop-up menu: what the window then shows,
// how the quit commands end it, and that it stays responsive and uses no processor time
// while nothing moves.
#include "test_support.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

// The window is 400 pixels square; the control strip is its bottom 20 rows.
constexpr int STRIP_Y = 390;
constexpr int PLAY_X = 10;
constexpr int STEP_BACK_X = 30;
constexpr int STEP_FORWARD_X = 390;
constexpr int MENU_ENTRIES = 28;
constexpr int MENU_NEXT_FRAME = 14;  // 0-based entries
constexpr int MENU_CLOSE = 26;
constexpr int MENU_SAVE_VIEW = 27;

std::string titleOf(int frame)
{
    char title[64];
    std::snprintf(title, sizeof title, "meshreel, frame %04d - right click for menu", frame);
    return title;
}

// A square of two red facets in the model's y-z plane, facing the viewer of the fitted view,
// with its corner at `shift` along y so the frames differ.
std::string squareFrame(double shift)
{
    char text[400];
    std::snprintf(text, sizeof text,
                  "OFF\n4 2 0\n"
                  "0 %g -1\n0 %g -1\n0 %g 1\n0 %g 1\n"
                  "3 0 1 2 4 1\n3 0 2 3 4 1\n",
                  -1 + shift, 1 + shift, 1 + shift, -1 + shift);
    return text;
}

// A movie of `frames` squares, each a little to the right of the one before.
std::string writeMovie(const TempDir& dir, int frames)
{
    for (int i = 0; i < frames; i++) dir.write("movie/f" + std::to_string(i) + ".off", squareFrame(0.01 * i));
    return dir.path() + "/movie";
}

bool near(Rgb a, Rgb b)
{
    return std::abs(a.red - b.red) <= 3 && std::abs(a.green - b.green) <= 3 && std::abs(a.blue - b.blue) <= 3;
}

// Share of the pixels above the strip that differ between two pictures.
double changedShare(const Image& a, const Image& b)
{
    int changed = 0, all = 0;
    for (int y = 0; y < 370; y++)
        for (int x = 0; x < a.width; x++, all++) changed += near(a.at(x, y), b.at(x, y)) ? 0 : 1;
    return double(changed) / all;
}

double blackShareAboveStrip(const Image& image)
{
    return image.share(0, 0, image.width, 370, [](Rgb c) { return c.red + c.green + c.blue < 40; });
}

const Rgb GREEN = {0, 255, 0}, RED = {255, 0, 0};

// Twenty presses of "n" take the delay from 50 ms to 52,428,800 ms, over fourteen hours: a
// test that waits for what should come at once waits no more than its usual limit, far less.
const std::vector<std::string> SLOWEST_KEYS(20, "n");

// Seconds of processor time, user and system, the process has used so far.
double processorSeconds(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // the fields after the command name in parentheses, from the third on: utime and stime
    // are the 14th and 15th
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; i++) fields >> field;
    long long user = 0, system = 0;
    fields >> user >> system;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Share of one processor the process uses over `seconds`.
double processorShare(pid_t pid, double seconds)
{
    const double before = processorSeconds(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return (processorSeconds(pid) - before) / elapsed.count();
}

class Interaction : public testing::Test {
protected:
    // Starts the viewer on a movie of `frames` frames; true once its first picture is up.
    bool start(int frames)
    {
        window.emplace(MESHREEL_BINARY, std::vector<std::string>{writeMovie(dir, frames)}, dir.path());
        if (!window->waitForWindow() || !window->waitForTitle(titleOf(1))) return false;
        const WindowSize size = window->waitForSize([](WindowSize s) { return s.width == 400 && s.height == 400; });
        // the picture is drawn once its strip shows the halted play button
        return size.width == 400 && size.height == 400 && waitForPlayButton(RED);
    }
    bool waitForPlayButton(Rgb colour)
    {
        const Image shot = window->waitForImage([&](const Image& i) { return near(i.at(PLAY_X, STRIP_Y), colour); });
        return near(shot.at(PLAY_X, STRIP_Y), colour);
    }

    TempDir dir;
    std::optional<ViewerWindow> window;
};

}  // namespace

TEST_F(Interaction, FrameKeysChangeTheTitle)
{
    ASSERT_TRUE(start(5));
    window->pressKeys({"plus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));
    window->pressKeys({"plus", "plus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(4)));
    window->pressKeys({"minus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(3)));
    window->pressKeys({"minus", "minus", "minus", "minus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(1)));  // and no further
    window->pressKeys({"plus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));
}

TEST_F(Interaction, MovieKeysPlayLoopAndHalt)
{
    ASSERT_TRUE(start(5));
    EXPECT_TRUE(waitForPlayButton(RED));
    // forward from frame 1 to the last, then halted there
    window->pressKeys({"F"});
    EXPECT_TRUE(window->waitForTitle(titleOf(5)));
    EXPECT_TRUE(waitForPlayButton(RED));
    EXPECT_EQ(window->title(), titleOf(5));

    // slower, so that every frame of the loop stays up long enough to be seen
    window->pressKeys({"n", "n", "O"});
    EXPECT_TRUE(waitForPlayButton(GREEN));
    EXPECT_TRUE(window->waitForTitle(titleOf(1)));  // the loop wraps
    EXPECT_TRUE(window->waitForTitle(titleOf(3)));

    window->pressKeys({"S"});
    EXPECT_TRUE(waitForPlayButton(RED));
    // halted: the frame keys step from wherever it stopped
    window->pressKeys({"minus", "minus", "minus", "minus", "minus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(1)));
    window->pressKeys({"plus"});
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));
}

TEST_F(Interaction, BackgroundAndBoundingBoxKeys)
{
    ASSERT_TRUE(start(2));
    const Rgb sky = {76, 204, 255}, white = {255, 255, 255}, grey = {153, 153, 153};
    auto corner = [&](Rgb colour) {
        const Image shot = window->waitForImage([&](const Image& i) { return near(i.at(5, 5), colour); });
        return near(shot.at(5, 5), colour);
    };
    EXPECT_TRUE(corner(sky));
    window->pressKeys({"G"});
    EXPECT_TRUE(corner(white));
    window->pressKeys({"G"});
    EXPECT_TRUE(corner(grey));
    window->pressKeys({"G"});
    EXPECT_TRUE(corner(sky));

    const Image before = window->capture();
    EXPECT_EQ(blackShareAboveStrip(before), 0);
    window->pressKeys({"b"});
    const Image boxed = window->waitForImage([](const Image& i) { return blackShareAboveStrip(i) > 0.002; });
    EXPECT_GT(blackShareAboveStrip(boxed), 0.002);
    window->pressKeys({"b"});
    const Image unboxed = window->waitForImage([](const Image& i) { return blackShareAboveStrip(i) == 0; });
    EXPECT_EQ(blackShareAboveStrip(unboxed), 0);
}

TEST_F(Interaction, StripButtonsStepAndPlay)
{
    ASSERT_TRUE(start(4));
    window->click(STEP_FORWARD_X, STRIP_Y);
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));
    window->click(STEP_FORWARD_X, STRIP_Y);
    EXPECT_TRUE(window->waitForTitle(titleOf(3)));
    window->click(STEP_BACK_X, STRIP_Y);
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));

    // play runs forward to the last frame and halts there
    window->click(PLAY_X, STRIP_Y);
    EXPECT_TRUE(window->waitForTitle(titleOf(4)));
    EXPECT_TRUE(waitForPlayButton(RED));
    // a press on play at the end rewinds without a redraw of its own: a key's redraw shows it
    window->pressKeys({"n", "n", "n"});
    window->pressButton(PLAY_X, STRIP_Y);
    window->pressKeys({"b"});
    EXPECT_TRUE(window->waitForTitle(titleOf(1)));
    EXPECT_TRUE(waitForPlayButton(RED));
    // the release starts the movie again
    window->releaseButton(PLAY_X, STRIP_Y);
    EXPECT_TRUE(waitForPlayButton(GREEN));
    EXPECT_TRUE(window->waitForTitle(titleOf(4)));
    EXPECT_TRUE(waitForPlayButton(RED));
}

TEST_F(Interaction, DragTurnsTheViewAndResetRestoresIt)
{
    ASSERT_TRUE(start(1));
    const Image first = window->capture();
    window->pressButton(200, 200);
    window->movePointer(240, 200);
    window->movePointer(300, 180);
    window->releaseButton(300, 180);
    const Image turned = window->waitForImage([&](const Image& i) { return changedShare(first, i) > 0.05; });
    EXPECT_GT(changedShare(first, turned), 0.05);

    window->pressKeys({"R"});
    const Image reset = window->waitForImage([&](const Image& i) { return changedShare(first, i) == 0; });
    EXPECT_EQ(changedShare(first, reset), 0);
}

TEST_F(Interaction, MenuEntryActsAsItsKey)
{
    ASSERT_TRUE(start(3));
    window->chooseMenuEntry(200, 200, MENU_NEXT_FRAME, MENU_ENTRIES);
    EXPECT_TRUE(window->waitForTitle(titleOf(2)));
    window->chooseMenuEntry(100, 100, MENU_NEXT_FRAME, MENU_ENTRIES);
    EXPECT_TRUE(window->waitForTitle(titleOf(3)));

    window->chooseMenuEntry(200, 200, MENU_CLOSE, MENU_ENTRIES);
    const RunResult run = window->waitForExit();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Interaction, QuitKeysEndWithCodeZero)
{
    for (const char* key : {"q", "x"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(start(2));
        window->pressKeys({key});
        const RunResult run = window->waitForExit();
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 0);
        // standard output reaches its file before the process ends
        EXPECT_NE(run.out.find("Allocating "), std::string::npos) << run.out;
        window.reset();
    }
}

TEST_F(Interaction, ViewerWithNothingToShowUsesNoProcessorTime)
{
    struct Case {
        const char* name;
        int frames;
        std::vector<std::string> keys;
        int lastTitle;
    } cases[] = {
        // the cases share the movie folder, so a movie never has fewer frames than the last
        {"one frame played", 1, {"F"}, 1},
        {"halted", 3, {}, 1},
        {"forward movie at its end", 3, {"F"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(c.frames));
        if (!c.keys.empty()) window->pressKeys(c.keys);
        ASSERT_TRUE(window->waitForTitle(titleOf(c.lastTitle)));
        ASSERT_TRUE(waitForPlayButton(RED));
        // a wide margin: a viewer that keeps spinning uses a whole processor
        const double share = processorShare(window->pid(), 2);
        EXPECT_LT(share, 0.1);
        window.reset();
    }
}

// The drawing of a frame overlaps the delay, but the frames still come up no faster than it
// lets them: each one at least frameDelayMs after the one before, every one of them in turn.
TEST_F(Interaction, RunningMovieShowsEveryFrameAtLeastTheDelayApart)
{
    const int frames = 6, delayMs = 200;
    ASSERT_TRUE(start(frames));
    // 50 ms doubled twice
    window->pressKeys({"n", "n", "F"});
    // timed from the last poll that still saw frame 1, which comes before frame 2 is shown
    // however late a loaded machine lets the polls come, to the poll that sees the last frame,
    // which comes after it is shown
    auto beforeSecond = std::chrono::steady_clock::now();
    const auto deadline = beforeSecond + std::chrono::seconds(20);
    std::string title = window->title();
    for (; title != titleOf(2) && std::chrono::steady_clock::now() < deadline; title = window->title())
        if (title == titleOf(1)) beforeSecond = std::chrono::steady_clock::now();
    ASSERT_EQ(title, titleOf(2));
    for (int frame = 3; frame <= frames; frame++) ASSERT_TRUE(window->waitForTitle(titleOf(frame)));
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - beforeSecond;
    // the program counts whole milliseconds, so each delay may come up to one short
    EXPECT_GE(elapsed.count(), (frames - 2) * (delayMs - 1));
}

TEST_F(Interaction, QuitKeyActsAtOnceWhileTheMovieWaitsForItsNextFrame)
{
    ASSERT_TRUE(start(3));
    window->pressKeys(SLOWEST_KEYS);
    window->pressKeys({"O"});
    ASSERT_TRUE(waitForPlayButton(GREEN));
    window->pressKeys({"q"});
    const RunResult run = window->waitForExit();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
}

TEST_F(Interaction, DragWhileHaltedRedrawsAtOnceWhateverTheDelay)
{
    ASSERT_TRUE(start(1));
    window->pressKeys(SLOWEST_KEYS);
    const Image first = window->capture();
    window->pressButton(200, 200);
    window->movePointer(260, 180);
    window->releaseButton(260, 180);
    const Image turned = window->waitForImage([&](const Image& i) { return changedShare(first, i) > 0.05; });
    EXPECT_GT(changedShare(first, turned), 0.05);
}
