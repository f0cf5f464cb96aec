// Playback: the idle callback that plays the movie one step at a time, registered only while
// the movie runs.
#include "ui/ui.h"

#include "core/viewer_state.h"
#include "render/render.h"

#include <GL/glut.h>

#include <algorithm>

// Where one step of the running movie leads.
struct PlayStep {
    int frame;
    CycleDirection cycleDirection;
    bool halts;
};

// A cycling movie turns on an end frame without moving, so each end shows twice; a forward one
// halts on its last frame.
static PlayStep stepPlay(int frame, CycleDirection direction)
{
    const int lastFrame = viewer.options.frameCount - 1;
    PlayStep step = {frame, direction, false};
    if (viewer.movie.playMode == PLAY_FORWARD) {
        if (frame >= lastFrame) step.halts = true;
        else step.frame = frame + 1;
    } else if (viewer.movie.playMode == PLAY_LOOP) {
        step.frame = frame < lastFrame ? frame + 1 : 0;
    } else if (viewer.movie.playMode == PLAY_CYCLE) {
        if (direction == CYCLE_FORWARD) {
            if (frame < lastFrame) step.frame = frame + 1;
            else step.cycleDirection = CYCLE_BACKWARD;
        } else {
            if (frame > 0) step.frame = frame - 1;
            else step.cycleDirection = CYCLE_FORWARD;
        }
    }
    return step;
}

void advanceMovie()
{
    // a halted viewer redraws only when an event asks for it
    if (viewer.movie.movieState != MOVIE_RUNNING) return;
    const PlayStep step = stepPlay(viewer.movie.currentFrame, viewer.movie.cycleDirection);
    viewer.movie.currentFrame = step.frame;
    viewer.movie.cycleDirection = step.cycleDirection;
    if (step.halts) viewer.movie.movieState = MOVIE_HALTED;
    glutPostRedisplay();
}

int nextFrameToShow()
{
    if (viewer.movie.movieState != MOVIE_RUNNING) return -1;
    PlayStep step = {std::clamp(viewer.movie.currentFrame, 0, viewer.options.frameCount - 1), viewer.movie.cycleDirection, false};
    const int shown = step.frame;
    // a turn takes one step that stays on the end frame, the next one leaves it
    for (int k = 0; k < 2 && !step.halts; ++k) {
        step = stepPlay(step.frame, step.cycleDirection);
        if (step.frame != shown) return step.frame;
    }
    return -1;
}

// GLUT calls an idle callback again and again while no event comes, so it is registered only
// while there is a step to take: a halted movie, or one whose drawn frame waits to be shown,
// leaves the processor alone until an event or the frame's show, which starts playback again.
static void playMovie()
{
    if (viewer.movie.movieState != MOVIE_RUNNING || frameWaitsToBeShown()) {
        glutIdleFunc(nullptr);
        return;
    }
    advanceMovie();
}

void startPlayback()
{
    glutIdleFunc(playMovie);
}

bool stepFrame(int step)
{
    int& frame = viewer.movie.currentFrame;
    const bool moves = step < 0 ? frame > 0 : frame < viewer.options.frameCount - 1;
    if (moves) frame += step;
    return moves;
}
