// Playback: the frames a running movie shows step by step, and when it asks for a redraw.
#include "core/viewer_state.h"
#include "test_support.h"
#include "ui/ui.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts from a fresh viewer state with a GLUT window present. The order in SetUp
// matters: the pending redraw request is taken last.
class Playback : public testing::Test {
protected:
    void SetUp() override
    {
        resetViewerState();
        ensureGlutWindow();
        // The result is dropped on purpose: a request left from before the test would otherwise
        // fail the checks that expect none.
        takeRedisplayRequest();
    }
};

// Writes the movie's fields directly instead of going through commands, so a case can start from
// values outside the normal range, such as frame 5 of 3 or a play mode of 99. No frame file is
// involved; the frame count is only a number here.
void startMovie(int frameCount, PlayMode playMode, CycleDirection cycleDirection, int frame)
{
    // Must come first, since a reset after the assignments would undo them. It also keeps one
    // table row from leaking into the next.
    resetViewerState();
    viewer.options.frameCount = frameCount;
    viewer.movie.movieState = MOVIE_RUNNING;
    viewer.movie.playMode = playMode;
    viewer.movie.cycleDirection = cycleDirection;
    viewer.movie.currentFrame = frame;
}

}  // namespace

TEST_F(Playback, FramesShownStepByStep)
{
    const struct Case {
        const char* name;
        int frameCount;
        PlayMode playMode;
        CycleDirection cycleDirection;
        int frame;
        // The length sets how many steps are played: {5, 5} is the start frame and a single step.
        std::vector<int> shown;  // the first frame, then the frame after each step
        MovieState finalState;
        // A step at either end of a cycle turns the direction and keeps the frame. With one frame
        // each step is such a turn, so three steps go forward, backward, forward, backward and end
        // on CYCLE_BACKWARD.
        CycleDirection finalDirection;
    } cases[] = {
        {"cycle over 5 shows each end twice", 5, PLAY_CYCLE, CYCLE_FORWARD, 0,
         {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 0, 1, 2}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"cycle heading backward", 5, PLAY_CYCLE, CYCLE_BACKWARD, 2,
         {2, 1, 0, 0, 1}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"any direction but forward is backward", 3, PLAY_CYCLE, CycleDirection(7), 1,
         {1, 0, 0, 1}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"forward over 3 halts on the last frame", 3, PLAY_FORWARD, CYCLE_FORWARD, 0,
         {0, 1, 2, 2}, MOVIE_HALTED, CYCLE_FORWARD},
        {"forward beyond the end halts at once", 3, PLAY_FORWARD, CYCLE_FORWARD, 5,
         {5, 5}, MOVIE_HALTED, CYCLE_FORWARD},
        {"loop over 3 wraps without a repeat", 3, PLAY_LOOP, CYCLE_FORWARD, 0,
         {0, 1, 2, 0, 1, 2, 0}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"loop beyond the end wraps", 3, PLAY_LOOP, CYCLE_FORWARD, 4,
         {4, 0, 1}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"one frame forward halts on the first step", 1, PLAY_FORWARD, CYCLE_FORWARD, 0,
         {0, 0}, MOVIE_HALTED, CYCLE_FORWARD},
        {"one frame loop stays", 1, PLAY_LOOP, CYCLE_FORWARD, 0,
         {0, 0, 0, 0}, MOVIE_RUNNING, CYCLE_FORWARD},
        {"one frame cycle flips three times", 1, PLAY_CYCLE, CYCLE_FORWARD, 0,
         {0, 0, 0, 0}, MOVIE_RUNNING, CYCLE_BACKWARD},
        {"unknown play mode stands still", 3, PlayMode(99), CYCLE_FORWARD, 1,
         {1, 1, 1}, MOVIE_RUNNING, CYCLE_FORWARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMovie(c.frameCount, c.playMode, c.cycleDirection, c.frame);
        // The start frame is recorded before any step, which is why the loop below counts from 1.
        std::vector<int> shown{viewer.movie.currentFrame};
        for (size_t step = 1; step < c.shown.size(); step++) {
            advanceMovie();
            shown.push_back(viewer.movie.currentFrame);
            // A running movie asks for a redraw even when the frame stays the same: on a turn, on
            // the step that halts it and in an unknown play mode. Taking the request at each step
            // makes the next step ask anew.
            EXPECT_TRUE(takeRedisplayRequest()) << "step " << step;
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(viewer.movie.movieState, c.finalState);
        EXPECT_EQ(viewer.movie.cycleDirection, c.finalDirection);
        // Halting at the end changes only the movie state; the play mode survives it.
        EXPECT_EQ(viewer.movie.playMode, c.playMode);
    }
}

TEST_F(Playback, HaltedMovieNeitherMovesNorRedraws)
{
    // The cast values check that anything other than MOVIE_RUNNING stands still, and that an odd
    // state is kept as it is and not turned into MOVIE_HALTED.
    for (MovieState state : {MOVIE_HALTED, MovieState(0), MovieState(2), MovieState(-1)}) {
        SCOPED_TRACE(state);
        startMovie(5, PLAY_LOOP, CYCLE_FORWARD, 2);
        // Set after startMovie, which always leaves the movie running. Looping from frame 2 of 5
        // would go on to 3, so a step taken by mistake shows.
        viewer.movie.movieState = state;
        advanceMovie();
        EXPECT_EQ(viewer.movie.currentFrame, 2);
        EXPECT_EQ(viewer.movie.movieState, state);
        EXPECT_FALSE(takeRedisplayRequest());
    }
}

TEST_F(Playback, ForwardMovieRestartedByCommandHaltsAgain)
{
    // Mode, direction and frame all differ from a fresh forward run, so the command has to replace
    // them: the first frame recorded after it is 0, not 1.
    startMovie(3, PLAY_LOOP, CYCLE_BACKWARD, 1);
    handleKey('F', 0, 0);
    std::vector<int> shown{viewer.movie.currentFrame};
    // Two steps reach frame 2, the third halts there, and the fourth finds the movie already
    // halted and changes nothing.
    for (int step = 0; step < 4; step++) {
        advanceMovie();
        shown.push_back(viewer.movie.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2, 2}));
    EXPECT_EQ(viewer.movie.movieState, MOVIE_HALTED);
}

TEST_F(Playback, StepFrameStaysWithinTheMovie)
{
    const struct Case {
        int frameCount, frame, step;
        // The expected return value of stepFrame: whether the frame changed.
        bool moves;
        // A step from outside the movie is not clamped into it: from -2 a step of 1 gives -1,
        // still out of range but nearer.
        int after;
    } cases[] = {
        {3, 0, 1, true, 1},   {3, 2, 1, false, 2}, {3, 1, -1, true, 0}, {3, 0, -1, false, 0},
        {1, 0, 1, false, 0},  {1, 0, -1, false, 0},
        // out of range after a slider action: moves towards the movie only
        {3, 3, -1, true, 2},  {3, 3, 1, false, 3}, {3, -2, 1, true, -1}, {3, -2, -1, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameCount << " frames at " << c.frame << " step " << c.step);
        // startMovie is not used, because stepping needs only the frame count and the current
        // frame.
        resetViewerState();
        viewer.options.frameCount = c.frameCount;
        viewer.movie.currentFrame = c.frame;
        EXPECT_EQ(stepFrame(c.step), c.moves);
        EXPECT_EQ(viewer.movie.currentFrame, c.after);
    }
}

TEST_F(Playback, NextFrameToShowLooksPastTurnsAndWraps)
{
    const struct Case {
        const char* name;
        int frameCount;
        PlayMode playMode;
        CycleDirection cycleDirection;
        int frame;
        MovieState state;
        // The next frame that differs from the current one, or -1 if there is none. At frame 4 of
        // 5 going forward, advanceMovie would first show 4 again while it turns; the answer here
        // is already 3.
        int next;
    } cases[] = {
        {"cycle forward", 5, PLAY_CYCLE, CYCLE_FORWARD, 2, MOVIE_RUNNING, 3},
        {"cycle turning at the last frame", 5, PLAY_CYCLE, CYCLE_FORWARD, 4, MOVIE_RUNNING, 3},
        {"cycle backward", 5, PLAY_CYCLE, CYCLE_BACKWARD, 3, MOVIE_RUNNING, 2},
        {"cycle turning at the first frame", 5, PLAY_CYCLE, CYCLE_BACKWARD, 0, MOVIE_RUNNING, 1},
        {"loop wraps to the first frame", 3, PLAY_LOOP, CYCLE_FORWARD, 2, MOVIE_RUNNING, 0},
        {"loop from out of range after a slider action", 3, PLAY_LOOP, CYCLE_FORWARD, 7, MOVIE_RUNNING, 0},
        {"forward", 3, PLAY_FORWARD, CYCLE_FORWARD, 0, MOVIE_RUNNING, 1},
        {"forward on the last frame halts", 3, PLAY_FORWARD, CYCLE_FORWARD, 2, MOVIE_RUNNING, -1},
        {"halted", 3, PLAY_LOOP, CYCLE_FORWARD, 1, MOVIE_HALTED, -1},
        {"one frame cycling never moves", 1, PLAY_CYCLE, CYCLE_FORWARD, 0, MOVIE_RUNNING, -1},
        {"one frame looping never moves", 1, PLAY_LOOP, CYCLE_FORWARD, 0, MOVIE_RUNNING, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startMovie(c.frameCount, c.playMode, c.cycleDirection, c.frame);
        // Overrides the running state startMovie has just set, for the halted row.
        viewer.movie.movieState = c.state;
        EXPECT_EQ(nextFrameToShow(), c.next);
        // it only looks: the movie is where it was
        EXPECT_EQ(viewer.movie.currentFrame, c.frame);
        EXPECT_EQ(viewer.movie.cycleDirection, c.cycleDirection);
        EXPECT_EQ(viewer.movie.movieState, c.state);
        // A request here would mean that merely asking for the next frame causes a redraw.
        EXPECT_FALSE(takeRedisplayRequest());
    }
}
