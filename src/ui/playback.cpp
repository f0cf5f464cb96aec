// Playback: the idle callback that plays the movie one step at a time, registered only while
// the movie runs.
#include "ui/ui.h"

#include "core/viewer_state.h"
#include "render/render.h"

#include <GL/glut.h>

// A cycling movie turns on an end frame without moving, so each end shows twice.
static void stepCycle(int lastFrame)
{
    int& frame = viewer.currentFrame;
    if (viewer.cycleDirection == CYCLE_FORWARD) {
        if (frame < lastFrame) frame++;
        else viewer.cycleDirection = CYCLE_BACKWARD;
    } else {
        if (frame > 0) frame--;
        else viewer.cycleDirection = CYCLE_FORWARD;
    }
}

void advanceMovie()
{
    // a halted viewer redraws only when an event asks for it
    if (viewer.movieState != MOVIE_RUNNING) return;
    const int lastFrame = viewer.frameCount - 1;
    int& frame = viewer.currentFrame;
    if (viewer.playMode == PLAY_FORWARD) {
        if (frame >= lastFrame) viewer.movieState = MOVIE_HALTED;
        else frame++;
    } else if (viewer.playMode == PLAY_LOOP) {
        frame = frame < lastFrame ? frame + 1 : 0;
    } else if (viewer.playMode == PLAY_CYCLE) {
        stepCycle(lastFrame);
    }
    glutPostRedisplay();
}

// GLUT calls an idle callback again and again while no event comes, so it is registered only
// while there is a step to take: a halted movie, or one whose drawn frame waits to be shown,
// leaves the processor alone until an event or the frame's show, which starts playback again.
static void playMovie()
{
    if (viewer.movieState != MOVIE_RUNNING || frameWaitsToBeShown()) {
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
    int& frame = viewer.currentFrame;
    const bool moves = step < 0 ? frame > 0 : frame < viewer.frameCount - 1;
    if (moves) frame += step;
    return moves;
}
