// Reading ahead in the real binary: a movie plays with the next frame read on the worker
// thread exactly as with --no-read-ahead, where every frame is read when it is shown: the
// same console output in the same order, the same last title and picture; a bad file is
// reported when its frame is shown, after everything the frames before it said.
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string FATAL_INDEX =
    "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n";

std::string frameTitle(int frame)
{
    char title[64];
    std::snprintf(title, sizeof title, "meshreel, frame %04d - right click for menu", frame);
    return title;
}

// Frame k of a movie whose frames each widen the box, carry a label and, from frame 1 on, a
// VIEW item too short to take (a message at every load); frame 2 has a facet of four corners
// (a note at every load). `firstLine` is frame 0's.
std::string busyFrame(int k, const std::string& firstLine)
{
    const std::string reach = std::to_string(k + 1);
    std::string text = k == 0 ? firstLine : "OFF VIEW 1 0 0 TEXT 0.05 0.9 0.05 \"frame " + reach + "\"";
    text += "\n4 2 0\n0 0 0\n" + reach + " 0 0\n0 " + reach + " 0\n0 0 -" + reach + "\n";
    text += k == 2 ? "4 0 1 2 3 " : "3 0 1 2 ";
    return text + std::to_string(k + 1) + "\n3 0 2 3 6\n";
}

std::vector<std::string> withOption(bool readAhead, const std::string& movie)
{
    if (readAhead) return {movie};
    return {"--no-read-ahead", movie};
}

// The title changes before the frame is drawn: the picture once two captures a little
// apart agree.
Image stillPicture(const ViewerWindow& viewer)
{
    Image last = viewer.capture();
    for (int tries = 0; tries < 50; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Image now = viewer.capture();
        if (now.rgb == last.rgb) return now;
        last = std::move(now);
    }
    ADD_FAILURE() << "the picture does not settle";
    return last;
}

}  // namespace

TEST(ReadAheadProgram, MoviePlaysAsWhenEveryFrameIsReadWhenShown)
{
    TempDir dir;
    const int frameCount = 6;
    for (int k = 0; k < frameCount; ++k)
        dir.write("movie/f" + std::to_string(k) + ".off", busyFrame(k, "OFF PLAY BBOX TEXT 0.05 0.9 0.05 \"start\""));
    RunResult runs[2];
    Image pictures[2];
    for (bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "read when shown");
        ViewerWindow viewer(MESHREEL_BINARY, withOption(readAhead, "movie"), dir.path());
        ASSERT_TRUE(viewer.waitForWindow());
        // a forward movie halts on its last frame
        EXPECT_TRUE(viewer.waitForTitle(frameTitle(frameCount))) << viewer.title();
        pictures[readAhead] = stillPicture(viewer);
        viewer.pressKeys({"q"});
        runs[readAhead] = viewer.waitForExit();
        EXPECT_EQ(runs[readAhead].exitCode, 0) << runs[readAhead].err;
    }
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    // the prescan and every load of frames 1 to 5 said their VIEW, frame 2 its corners
    EXPECT_NE(runs[1].err.find("has facets with 4 corners"), std::string::npos) << runs[1].err;
    ASSERT_EQ(pictures[1].width, pictures[0].width);
    ASSERT_EQ(pictures[1].height, pictures[0].height);
    EXPECT_TRUE(pictures[1].rgb == pictures[0].rgb) << "the pictures of the last frame differ";
}

TEST(ReadAheadProgram, BadFrameAheadIsReportedWhenItIsShown)
{
    TempDir dir;
    // a loop of five frames whose last one names a vertex it does not have
    for (int k = 0; k < 4; ++k)
        dir.write("movie/f" + std::to_string(k) + ".off", busyFrame(k, "OFF LOOP"));
    dir.write("movie/f4.off", "OFF VIEW 2 TEXT 0 0 0 \"bad\"\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3 4\n");
    RunResult runs[2];
    for (bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead ? "read ahead" : "read when shown");
        std::vector<std::string> args = withOption(readAhead, "movie");
        args.insert(args.begin(), MESHREEL_BINARY);
        ensurePrivateDisplay();
        runs[readAhead] = runProgram(args, dir.path());
        EXPECT_EQ(runs[readAhead].exitCode, 1) << runs[readAhead].err;
    }
    EXPECT_EQ(runs[1].out, runs[0].out);
    EXPECT_EQ(runs[1].err, runs[0].err);
    // frame 4's header is read and its VIEW reported, then its facet ends the run
    const std::string& err = runs[1].err;
    ASSERT_GT(err.size(), FATAL_INDEX.size());
    const size_t end = err.size() - FATAL_INDEX.size();
    EXPECT_EQ(err.substr(end), FATAL_INDEX);
    const size_t view = err.rfind("\nmeshreel error: only 1 values for view matrix in ");
    ASSERT_NE(view, std::string::npos) << err;
    EXPECT_EQ(err.find("f4.off\n\n", view) + 8, end) << err;
}
