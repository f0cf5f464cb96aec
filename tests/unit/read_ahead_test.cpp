// Reading ahead: a movie played with the next frame read on the worker thread shows, says and
// keeps exactly what it does when every frame is read as it is shown (header effects, labels,
// notes, the growing box, stamps and evictions, step by step); a bad file ahead is reported
// only when its frame is shown; a scrub drops the frame read ahead; a file changed after it
// was read ahead (longer, rewritten at its length, replaced, deleted, or written while the
// worker has it) is read again.
#include "movie_fixture.h"
#include "ui/ui.h"

#include <GL/glut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

namespace {

class ReadAhead : public testing::Test {
protected:
    void SetUp() override
    {
        ensureGlutWindow();
        setNextFrameChooser(nextFrameToShow);
    }
    void TearDown() override
    {
        setNextFrameChooser(nullptr);
        closeMovie();
        stopReadAheadWorker();
        glutIdleFunc(nullptr);
    }
};

// Six frames whose loads do all a load can do beyond its slot: frame 0 starts a loop and
// has a label; frame 1 has a short VIEW (a message at every load), a facet of four corners
// (a note) and a label; frame 2 is binary with OPACITY; frame 3 turns smooth shading on, has
// a short VIEW and a colour written as a fraction (a note); frame 4 ends early (a note);
// frame 5 turns the box on. Each one widens the box in another direction.
std::vector<std::string> writeBusyMovie(const TempDir& dir)
{
    std::vector<uint32_t> binary = {intWord(3), intWord(1), intWord(0)};
    for (float coordinate : {-3.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) binary.push_back(floatWord(coordinate));
    for (int value : {3, 0, 1, 2, 4}) binary.push_back(intWord(value));
    binary.push_back(floatWord(0.5f));
    return {
        dir.write("f0.off", "OFF LOOP TEXT 0.1 0.9 0.05 \"first\"\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f1.off", "OFF VIEW 1 2 3 TEXT 0.2 0.8 0.05 \"second\"\n4 2 1\n0 0 0\n2 0 0\n0 1 0\n1 1 0\n"
                            "4 0 1 2 3 5\n3 1 3 2 6\n2 0 1 3\n"),
        dir.write("f2.off", binaryOff("OFF BINARY OPACITY\n", binary)),
        dir.write("f3.off", "OFF SMOOTH VIEW 5\n3 1 0\n0 0 4\n1 0 0\n0 1 0\n3 0 1 2 0.5\n"),
        dir.write("f4.off", "OFF TEXT 0.3 0.3 0.05 \"short\"\n3 2 0\n0 -5 0\n1 0 0\n0 1 0\n3 0 1 2 7\n"),
        dir.write("f5.off", "OFF BBOX\n3 1 2\n0 7 0\n1 0 0\n0 1 -2\n3 0 1 2 8\n2 0 1 1\n2 1 2 9\n"),
    };
}

// Prescans the movie and sizes the cache for `frameSlots` slots of frames, and the spare one
// besides when the worker runs; the allocation line is returned.
std::string openMovieWithSlots(const std::vector<std::string>& paths, int frameSlots)
{
    startMovie(paths);
    testing::internal::CaptureStdout();
    prescanMovie();
    sizeFrameCache();
    frameCache.availableMemory = memoryForSlots(frameSlots + (readAheadWorkerRuns() ? 1 : 0));
    allocateMovieMemory();
    return testing::internal::GetCapturedStdout();
}

// Everything a redraw of the current frame shows or the cache keeps, as text.
std::string describeShownFrame()
{
    const FrameRecord& shown = frameTable[viewer.movie.currentFrame];
    char line[512];
    std::snprintf(line, sizeof line,
                  "frame %d state %d mode %d direction %d box %.9g %.9g %.9g %.9g %.9g %.9g switches %d %d %d "
                  "view %d counts %d %d %d opacity %d",
                  viewer.movie.currentFrame, viewer.movie.movieState, viewer.movie.playMode, viewer.movie.cycleDirection, viewer.scene.bboxMin[0],
                  viewer.scene.bboxMin[1], viewer.scene.bboxMin[2], viewer.scene.bboxMax[0], viewer.scene.bboxMax[1], viewer.scene.bboxMax[2],
                  viewer.display.showBoundingBox, viewer.display.smoothShading, viewer.display.showEdges, viewer.scene.headerViewGiven,
                  shown.vertexCount, shown.facetCount, shown.edgeCount, shown.hasOpacity);
    std::string text = line;
    for (const TextLabel* label : shown.labels)
        if (label) text += " label " + std::string(label->text);
    // the arrays the picture is drawn from
    const unsigned char* slot = reinterpret_cast<const unsigned char*>(shown.vertices);
    text += " slot ";
    for (int64_t k = 0; k < frameNeedBytes(shown.vertexCount, shown.facetCount, shown.edgeCount); ++k) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", slot[k]);
        text += hex;
    }
    for (int count : shown.edgesPerColor) text += " " + std::to_string(count);
    // which frames are resident, and the stamps that choose the next victim
    text += " cache " + std::to_string(frameCache.useCounter);
    for (int i = 0; i < viewer.options.frameCount; ++i)
        text += " " + std::to_string(frameTable[i].loaded) + ":" + std::to_string(frameTable[i].lastUse);
    return text;
}

// What the user does before a step: a command or a drag of the slider.
using Action = std::function<void()>;

struct PlayedMovie {
    std::string allocationLine;
    std::vector<std::string> shown;  // each redraw's description, with what it wrote to stderr
    int takeOvers = 0;               // redraws whose frame came from the spare slot
};

// The display callback's part for one redraw and the playback's after it, `steps` times from
// frame 0 loaded at start-up, with the actions at their steps.
PlayedMovie playMovie(const std::vector<std::string>& paths, int frameSlots, int steps,
                      const std::map<int, Action>& actions)
{
    PlayedMovie played;
    played.allocationLine = openMovieWithSlots(paths, frameSlots);
    testing::internal::CaptureStderr();
    makeFrameResident(0);
    played.shown.push_back(testing::internal::GetCapturedStderr());
    for (int step = 0; step < steps; ++step) {
        if (actions.count(step)) actions.at(step)();
        viewer.movie.currentFrame = std::clamp(viewer.movie.currentFrame, 0, viewer.options.frameCount - 1);
        const unsigned char* spare = frameCache.spareSlot;
        testing::internal::CaptureStderr();
        makeFrameResident(viewer.movie.currentFrame);
        const std::string said = testing::internal::GetCapturedStderr();
        if (spare && reinterpret_cast<const unsigned char*>(frameTable[viewer.movie.currentFrame].vertices) == spare)
            played.takeOvers++;
        played.shown.push_back(describeShownFrame() + " said " + said);
        if (viewer.movie.movieState == MOVIE_RUNNING) startPlayback();
        advanceMovie();
    }
    return played;
}

void expectSamePlay(const PlayedMovie& ahead, const PlayedMovie& alone)
{
    EXPECT_EQ(ahead.allocationLine, alone.allocationLine);
    ASSERT_EQ(ahead.shown.size(), alone.shown.size());
    for (size_t k = 0; k < ahead.shown.size(); ++k) EXPECT_EQ(ahead.shown[k], alone.shown[k]) << "redraw " << k;
}

}  // namespace

TEST_F(ReadAhead, PlaysExactlyAsEveryFrameReadWhenShown)
{
    TempDir dir;
    const std::vector<std::string> paths = writeBusyMovie(dir);
    // loop (frame 0 starts it), then cycle through both turns, a halt and a restart, a drag of
    // the slider, a step, and the loop again, which frame 0's reload brings back
    const std::map<int, Action> actions = {
        {9, [] { viewer.movie.playMode = PLAY_CYCLE; }},
        {22, [] { viewer.movie.movieState = MOVIE_HALTED; }},
        {24, [] { viewer.movie.movieState = MOVIE_RUNNING; }},
        {27, [] { viewer.movie.currentFrame = 4; }},
        {30, [] { stepFrame(-1); }},
        {33, [] { viewer.movie.cycleDirection = viewer.movie.cycleDirection == CYCLE_FORWARD ? CYCLE_BACKWARD : CYCLE_FORWARD; }},
    };
    for (int frameSlots : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(frameSlots) + " slots");
        stopReadAheadWorker();
        const PlayedMovie alone = playMovie(paths, frameSlots, 45, actions);
        EXPECT_EQ(alone.takeOvers, 0);
        startReadAheadWorker();
        const PlayedMovie ahead = playMovie(paths, frameSlots, 45, actions);
        EXPECT_GT(ahead.takeOvers, 10);
        expectSamePlay(ahead, alone);
        // frame 1 was read again and again, and said so every time it was shown
        const auto saysShortView = [](const std::string& redraw) {
            return redraw.find(" said \nmeshreel error: only 3 values for view matrix") != std::string::npos;
        };
        EXPECT_GT(std::count_if(ahead.shown.begin(), ahead.shown.end(), saysShortView), 2);
    }
}

TEST_F(ReadAhead, BadFileAheadIsReportedWhenItsFrameIsShown)
{
    TempDir dir;
    const std::vector<std::string> paths = {
        dir.write("f0.off", "OFF PLAY\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f1.off", "OFF\n3 1 0\n0 0 1\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f2.off", "OFF VIEW 1\n3 1 0\n0 0 2\n1 0 0\n0 1 0\n3 0 1 3 4\n"),
        dir.write("f3.off", "OFF\n3 1 0\n0 0 3\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
    };
    for (bool withWorker : {false, true}) {
        SCOPED_TRACE(withWorker ? "read ahead" : "read when shown");
        if (withWorker) startReadAheadWorker();
        openMovieWithSlots(paths, 1);
        makeFrameResident(0);
        viewer.movie.currentFrame = 1;
        testing::internal::CaptureStderr();
        makeFrameResident(1);
        EXPECT_EQ(frameReadAhead(), withWorker ? 2 : -1);
        // frame 2's read has met its bad facet, but nothing shows before its frame does
        waitForReadAhead();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(viewer.scene.bboxMax[2], 1);
        viewer.movie.currentFrame = 2;
        testing::internal::CaptureStderr();
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(2); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nmeshreel error: only 1 values for view matrix in " +
                                                              paths[2] + "\n\n");
        EXPECT_EQ(fatal.exitCode, 1);
        EXPECT_EQ(fatal.message,
                  "\n\nmeshreel FATAL ERROR: A vertex of a facet has index larger than the numbers of vertices.\n\n");
        // its vertices were read before the bad facet, so the box has grown by them
        EXPECT_EQ(viewer.scene.bboxMax[2], 2);
    }
}

TEST_F(ReadAhead, ScrubDropsTheFrameReadAhead)
{
    TempDir dir;
    startReadAheadWorker();
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i)
        paths.push_back(dir.write("f" + std::to_string(i) + ".off",
                                  "OFF LOOP\n3 1 0\n0 0 " + std::to_string(i) + "\n1 0 0\n0 1 0\n3 0 1 2 4\n"));
    openMovieWithSlots(paths, 2);
    // frame 0 starts the loop as it loads, so frame 1 is read ahead
    makeFrameResident(0);
    ASSERT_EQ(frameReadAhead(), 1);
    // the slider moves to frame 3: frame 1 is dropped, frame 3 read as it is shown, and the
    // frame after it read ahead
    viewer.movie.currentFrame = 3;
    makeFrameResident(3);
    EXPECT_FALSE(frameTable[1].loaded);
    EXPECT_EQ(frameTable[3].vertices[2], 3);
    EXPECT_EQ(frameReadAhead(), 4);
    // a step back drops that one in turn; the frame after 2 is resident, nothing is read ahead
    viewer.movie.currentFrame = 2;
    makeFrameResident(2);
    EXPECT_EQ(frameReadAhead(), -1);
    EXPECT_FALSE(frameTable[4].loaded);
    EXPECT_EQ(frameTable[2].vertices[2], 2);
}

TEST_F(ReadAhead, FileChangedAfterItWasReadAheadIsReadAgain)
{
    TempDir dir;
    startReadAheadWorker();
    const std::vector<std::string> paths = {
        dir.write("f0.off", "OFF LOOP\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f1.off", "OFF\n3 1 0\n0 0 1\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f2.off", "OFF\n3 1 0\n0 0 2\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
    };
    openMovieWithSlots(paths, 1);
    makeFrameResident(0);
    ASSERT_EQ(frameReadAhead(), 1);
    waitForReadAhead();
    dir.write("f1.off", "OFF TEXT 0 0 0 \"new\"\n3 1 0\n0 0 9\n1 0 0\n0 1 0\n3 0 1 2 4\n");
    viewer.movie.currentFrame = 1;
    makeFrameResident(1);
    EXPECT_EQ(frameTable[1].vertices[2], 9);
    ASSERT_NE(frameTable[1].labels[0], nullptr);
    EXPECT_STREQ(frameTable[1].labels[0]->text, "new");
    EXPECT_EQ(viewer.scene.bboxMax[2], 9);
}

// Three frames, frame 0 starting a loop, so that frame 1 is read ahead once frame 0 is shown;
// frame 1's first vertex lies at z = 1. The files are dated a minute back, so that a rewrite
// now changes the modification time, however coarse the system's clock.
std::vector<std::string> writeLoopOfThree(const TempDir& dir)
{
    const std::vector<std::string> paths = {
        dir.write("f0.off", "OFF LOOP\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f1.off", "OFF\n3 1 0\n0 0 1\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
        dir.write("f2.off", "OFF\n3 1 0\n0 0 2\n1 0 0\n0 1 0\n3 0 1 2 4\n"),
    };
    for (const std::string& path : paths)
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::minutes(1));
    return paths;
}

// Shows frame 0, which has frame 1 read ahead, and waits until the worker has read it.
void showFrameZeroAndReadFrameOneAhead(const std::vector<std::string>& paths)
{
    openMovieWithSlots(paths, 1);
    makeFrameResident(0);
    ASSERT_EQ(frameReadAhead(), 1);
    waitForReadAhead();
}

TEST_F(ReadAhead, FileRewrittenAtTheSameLengthIsReadAgain)
{
    // only its modification time tells the file from what was read ahead
    TempDir dir;
    startReadAheadWorker();
    const std::vector<std::string> paths = writeLoopOfThree(dir);
    showFrameZeroAndReadFrameOneAhead(paths);
    dir.write("f1.off", "OFF\n3 1 0\n0 0 9\n1 0 0\n0 1 0\n3 0 1 2 4\n");
    viewer.movie.currentFrame = 1;
    makeFrameResident(1);
    EXPECT_EQ(frameTable[1].vertices[2], 9);
    EXPECT_EQ(viewer.scene.bboxMax[2], 9);
}

TEST_F(ReadAhead, FileReplacedByAnotherOfTheSameLengthAndTimeIsReadAgain)
{
    // only the file's identity tells it from what was read ahead: another file of the same
    // length and modification time renamed over it, as a program that writes and renames does
    TempDir dir;
    startReadAheadWorker();
    const std::vector<std::string> paths = writeLoopOfThree(dir);
    showFrameZeroAndReadFrameOneAhead(paths);
    const std::string replacement = dir.write("f1.new", "OFF\n3 1 0\n0 0 9\n1 0 0\n0 1 0\n3 0 1 2 4\n");
    std::filesystem::last_write_time(replacement, std::filesystem::last_write_time(paths[1]));
    std::filesystem::rename(replacement, paths[1]);
    viewer.movie.currentFrame = 1;
    makeFrameResident(1);
    EXPECT_EQ(frameTable[1].vertices[2], 9);
}

TEST_F(ReadAhead, FileDeletedAfterItWasReadAheadEndsWithTheSystemReportWhenShown)
{
    TempDir dir;
    startReadAheadWorker();
    const std::vector<std::string> paths = writeLoopOfThree(dir);
    showFrameZeroAndReadFrameOneAhead(paths);
    std::filesystem::remove(paths[1]);
    viewer.movie.currentFrame = 1;
    const FatalExit fatal = fatalExitOf([] { makeFrameResident(1); });
    EXPECT_EQ(fatal.exitCode, 1);
    EXPECT_EQ(fatal.message, paths[1] + ": No such file or directory\n");
}

TEST_F(ReadAhead, FileWrittenWhileTheWorkerHasItsJobIsReadAgain)
{
    // the file is rewritten, at the same length, with the worker held at a point of its job:
    // before it has stamped or read the file, in its load (the file read, the vertices in, the
    // facets not), and when it has read the frame but not yet handed it back. Whenever the
    // write lands, the frame shown is the file as it is now.
    const struct {
        const char* name;
        ReadAheadPoint point;
    } cases[] = {{"before the read", READ_AHEAD_JOB_TAKEN},
                 {"during the read", READ_AHEAD_VERTICES_READ},
                 {"after the read", READ_AHEAD_FRAME_READ}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadAheadPoint point = c.point;
        TempDir dir;
        startReadAheadWorker();
        const std::vector<std::string> paths = writeLoopOfThree(dir);
        openMovieWithSlots(paths, 1);
        holdReadAheadWorkerAt(point);
        makeFrameResident(0);
        ASSERT_EQ(frameReadAhead(), 1);
        waitUntilReadAheadWorkerHeld();
        dir.write("f1.off", "OFF\n3 1 0\n0 0 9\n1 0 0\n0 1 0\n3 0 1 2 4\n");
        EXPECT_FALSE(readAheadWorkerIdle());
        releaseReadAheadWorker();
        viewer.movie.currentFrame = 1;
        makeFrameResident(1);
        EXPECT_EQ(frameTable[1].vertices[2], 9);
        closeMovie();
    }
}

// openMovie writes the sizes the worker reads from: it must find the worker idle, and a call
// while a frame is read stops the program.
using ReadAheadDeathTest = ReadAhead;

TEST_F(ReadAheadDeathTest, OpenMovieWhileAFrameIsReadAheadIsStopped)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    TempDir dir;
    std::vector<std::string> paths = writeLoopOfThree(dir);
    EXPECT_DEATH(
        {
            startReadAheadWorker();
            openMovieWithSlots(paths, 1);
            // the worker stays in its read of frame 1 until the program has stopped
            holdReadAheadWorkerAt(READ_AHEAD_JOB_TAKEN);
            makeFrameResident(0);
            waitUntilReadAheadWorkerHeld();
            openMovie();
        },
        "meshreel: thread rule broken: openMovie runs while a frame is read ahead");
}

TEST_F(ReadAhead, SpareSlotComesOutOfTheBudget)
{
    startReadAheadWorker();
    const struct Case {
        int frames, affordable;  // slots that three quarters of the memory hold
        int slots;
        bool spare;
    } cases[] = {
        {20, 10, 9, true},  // one of the ten reads ahead
        {5, 10, 5, true},   // every frame and the spare fit
        {10, 10, 10, false},  // every frame fits but no spare: each is read once, never again
        {20, 1, 1, false},    // one slot is all there is
        {1, 10, 1, false},    // a single frame never changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, " << c.affordable << " slots afforded");
        startMovie(std::vector<std::string>(size_t(c.frames), "unread.off"));
        for (int i = 0; i < c.frames; ++i) frameTable[i].vertexCount = 24;  // 576 bytes a frame
        testing::internal::CaptureStdout();
        sizeFrameCache();
        frameCache.availableMemory = memoryForSlots(c.affordable);
        allocateMovieMemory();
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string line = out.substr(out.find("Allocating"));
        EXPECT_EQ(frameCache.slotCount, c.slots);
        EXPECT_EQ(frameCache.spareSlot != nullptr, c.spare);
        // the spare is not one of the frames' slots
        EXPECT_EQ(line, "Allocating " + std::to_string(c.slots) + " memory frames for " + std::to_string(c.frames) +
                            " frames; total 0 MB\n");
    }
}
