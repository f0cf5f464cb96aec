// The left mouse button on the control strip, and the arithmetic of the six drag modes.
#include "core/viewer_state.h"
#include "test_support.h"
#include "ui/ui.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// The window is 400 pixels square: the strip is y > 380, and x = 4 pixels per 1 %.
constexpr int STRIP_Y = 390;
// The fractions are x over the window width of 400. With y = 390 these three land on the play,
// step back and step forward buttons; the slider track lies between them, from x = 40 to 380.
constexpr int PLAY_X = 10;          // f = 0.025
constexpr int STEP_BACK_X = 30;     // f = 0.075
constexpr int STEP_FORWARD_X = 390; // f = 0.975
// The middle of the window, far above the strip, so that events here count as drags of the scene.
constexpr int SCENE_X = 200, SCENE_Y = 200;

// Each test starts from reset viewer state, with a GLUT window open and no redisplay request
// pending. The request is taken last, so that nothing left by an earlier test or by the set-up is
// credited to the first event a test sends.
class Mouse : public testing::Test {
protected:
    void SetUp() override
    {
        resetViewerState();
        ensureGlutWindow();
        takeRedisplayRequest();
    }
};

// The fields stand in the order of the arguments of handleMouseButton, which the brace lists in
// the tables rely on. GLUT_DOWN is 0 and GLUT_UP is 1.
struct Event {
    int button, state, x, y;
};

// With one argument the event falls on the control strip; an event in the scene has to give its y
// as well.
Event press(int x, int y = STRIP_Y) { return {GLUT_LEFT_BUTTON, GLUT_DOWN, x, y}; }
Event release(int x, int y = STRIP_Y) { return {GLUT_LEFT_BUTTON, GLUT_UP, x, y}; }

// Redisplay requests are not taken between the events, so a check after this call can't tell which
// event asked. Use sendAndSeeRedisplay where that matters.
void send(const std::vector<Event>& events)
{
    for (const Event& e : events) handleMouseButton(e.button, e.state, e.x, e.y);
}

// A tolerance of 0 demands exact equality, for the tests where the matrix must not have been
// touched at all. The default leaves room for the rounding of sines and cosines.
void expectMatrixNear(const double* actual, const double* expected, double tolerance = 1e-12)
{
    for (int i = 0; i < 16; i++) EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}

// The matrices are stored row by row: elements 3, 7 and 11 hold the translation, and element 4 * i
// + j is row i, column j.
const double IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void setIdentity(double* matrix)
{
    for (int i = 0; i < 16; i++) matrix[i] = IDENTITY[i];
}

// Starts a drag in the scene at (100, 100) in the given mode.
void beginSceneDrag(DragMode mode)
{
    // Both modes are set because a release puts dragMode back to defaultDragMode; a test that goes
    // on to release the button then stays in the mode it chose.
    viewer.drag.dragMode = viewer.drag.defaultDragMode = mode;
    // 0.007 scene units per pixel, the factor behind the expected translations and clip shifts:
    // 100 pixels make 0.7.
    viewer.window.pixelScaleX = viewer.window.pixelScaleY = 2.8 / 400;
    handleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 100, 100);
    // Clears the slate after the press, so that a request seen later comes from the motion under
    // test.
    takeRedisplayRequest();
}

}  // namespace

// Sends the events, and tells whether the last one asked for a redisplay.
bool sendAndSeeRedisplay(const std::vector<Event>& events)
{
    // The list must hold at least one event, as the last is split off here. The earlier ones are
    // sent first and their requests thrown away, which leaves the answer to the last event alone.
    std::vector<Event> before(events.begin(), events.end() - 1);
    send(before);
    takeRedisplayRequest();
    send({events.back()});
    return takeRedisplayRequest();
}

// The track runs from 0.1 to 0.95 of the width, and the frame is (f - 0.1) / 0.85 * frameCount
// with the fraction cut off. For x = 200 of 400, f is 0.5 and 4.7 becomes frame 4. The right end
// gives the frame count itself, 10 for ten frames. Press and release both set the frame this way.
TEST_F(Mouse, SliderFrameOfTheWindowFraction)
{
    const struct Case {
        const char* name;
        int frameCount, x;
        int frame;
    } cases[] = {
        {"left end of the track", 10, 40, 0},
        {"middle of the track", 10, 200, 4},  // 0.4 / 0.85 * 10 = 4.7
        {"near the right end", 100, 376, 98}, // 0.84 / 0.85 * 100 = 98.8
        {"right end of the track is one past the last", 10, 380, 10},
        {"one frame anywhere on the track", 1, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per case, so each case has to clear what
        // the one before it left.
        resetViewerState();
        viewer.options.frameCount = c.frameCount;
        viewer.movie.currentFrame = 2;  // the thumb out of the way, so that the press is on the track
        EXPECT_TRUE(sendAndSeeRedisplay({press(c.x)}));
        EXPECT_EQ(viewer.movie.currentFrame, c.frame);
        EXPECT_EQ(viewer.drag.dragMode, DRAG_SLIDER);
        // A frame the slider can't give for these positions. Finding c.frame again afterwards
        // shows that the release works the frame out anew from the pointer, and doesn't just keep
        // what the press set.
        viewer.movie.currentFrame = -5;
        EXPECT_TRUE(sendAndSeeRedisplay({release(c.x)}));
        EXPECT_EQ(viewer.movie.currentFrame, c.frame);
        // DRAG_ROTATE is the default mode after a reset, and the release goes back to it.
        EXPECT_EQ(viewer.drag.dragMode, DRAG_ROTATE);
    }
}

// A press on the thumb uses the same arithmetic as one on the track, so the frame jumps even
// though the thumb was hit: (0.91 - 0.1) / 0.85 * 100 = 95.3 turns frame 99 into 95. The release
// differs: on the thumb it changes nothing and asks for no redisplay.
TEST_F(Mouse, PressOnTheThumbShowsTheFrameUnderThePointer)
{
    resetViewerState();
    viewer.options.frameCount = 100;
    viewer.movie.currentFrame = 99;  // the thumb from 0.9 to 0.95
    // A marker value: the press on the thumb records x as the drag reference but must leave pressY
    // alone, so 17 is expected back below.
    viewer.drag.pressY = 17;
    EXPECT_TRUE(sendAndSeeRedisplay({press(364)}));  // f = 0.91
    EXPECT_EQ(viewer.movie.currentFrame, 95);
    EXPECT_EQ(viewer.drag.dragMode, DRAG_SLIDER);
    EXPECT_EQ(viewer.drag.pressX, 364);
    EXPECT_EQ(viewer.drag.pressY, 17);
    // a release on the thumb, which frame 95 puts from 0.868 to 0.918, adds nothing
    EXPECT_FALSE(sendAndSeeRedisplay({release(364)}));
    EXPECT_EQ(viewer.movie.currentFrame, 95);
}

TEST_F(Mouse, SliderDragFollowsThePointerBeyondTheTrack)
{
    const struct Case {
        int x;
        int frame;
    } cases[] = {{200, 4}, {40, 0}, {-200, -7}, {380, 10}, {800, 22}};
    resetViewerState();
    viewer.options.frameCount = 10;  // frame 0: the thumb from 0.1 to 0.15
    // f = 50 / 400 = 0.125, inside the thumb, so the drag begins by taking hold of it.
    send({press(50)});
    EXPECT_EQ(viewer.drag.dragMode, DRAG_SLIDER);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        takeRedisplayRequest();
        // y = 10 is far outside the strip: which drag is going on was settled by the press, and
        // the motion doesn't test the strip again.
        handleMouseMotion(c.x, 10);  // the height of the pointer does not matter
        EXPECT_EQ(viewer.movie.currentFrame, c.frame);
        EXPECT_TRUE(takeRedisplayRequest());
        EXPECT_EQ(viewer.drag.pressX, c.x);
        EXPECT_EQ(viewer.drag.pressY, 10);
    }
}

// Play works in two steps: a press arms it, and a release on play toggles the movie only if it is
// armed, then disarms it. A release elsewhere doesn't disarm it, so a later release on play still
// toggles. The step buttons have no such memory: the button under the release decides, wherever
// the press was. A press on play also rewinds to frame 0 if the mode is PLAY_FORWARD and the
// halted movie stands at its last frame, without asking for a redisplay.
TEST_F(Mouse, StripButtonsOnPressAndRelease)
{
    // A case gives the starting state, the events, and the state expected after the last of them.
    // lastRedisplays speaks of that last event alone. A release in the scene asks for a redisplay
    // even when no button acted, which is why some cases expect true with the frame and movie
    // unchanged.
    const struct Case {
        const char* name;
        int frameCount, frame;
        PlayMode playMode;
        MovieState movieState;
        bool panelArmed;
        std::vector<Event> events;
        bool lastRedisplays;
        int expectedFrame;
        MovieState expectedState;
        bool expectedArmed;
        DragMode expectedDragMode;
    } cases[] = {
        {"press on play arms it and parks the drag", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(PLAY_X)}, false, 2, MOVIE_HALTED, 1, DRAG_PLAY_BUTTON},
        {"release on play starts the movie", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(PLAY_X), release(PLAY_X)}, true, 2, MOVIE_RUNNING, 0, DRAG_SPIN},
        {"release on play halts a running movie", 5, 2, PLAY_LOOP, MOVIE_RUNNING, 0,
         {press(PLAY_X), release(PLAY_X)}, true, 2, MOVIE_HALTED, 0, DRAG_SPIN},
        {"any state but running counts as halted", 5, 2, PLAY_LOOP, MovieState(0), 0,
         {press(PLAY_X), release(PLAY_X)}, true, 2, MOVIE_RUNNING, 0, DRAG_SPIN},
        {"press on play rewinds a forward movie that ended", 5, 4, PLAY_FORWARD, MOVIE_HALTED, 0,
         {press(PLAY_X)}, false, 0, MOVIE_HALTED, 1, DRAG_PLAY_BUTTON},
        {"the rewound movie starts on release", 5, 4, PLAY_FORWARD, MOVIE_HALTED, 0,
         {press(PLAY_X), release(PLAY_X)}, true, 0, MOVIE_RUNNING, 0, DRAG_SPIN},
        {"no rewind when looping", 5, 4, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(PLAY_X)}, false, 4, MOVIE_HALTED, 1, DRAG_PLAY_BUTTON},
        {"no rewind before the last frame", 5, 3, PLAY_FORWARD, MOVIE_HALTED, 0,
         {press(PLAY_X)}, false, 3, MOVIE_HALTED, 1, DRAG_PLAY_BUTTON},
        {"release elsewhere leaves play armed", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(PLAY_X), release(SCENE_X, SCENE_Y)}, true, 2, MOVIE_HALTED, 1, DRAG_SPIN},
        {"an armed play toggles on a release after a press elsewhere", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(PLAY_X), release(SCENE_X, SCENE_Y), press(SCENE_X, SCENE_Y), release(PLAY_X)},
         true, 2, MOVIE_RUNNING, 0, DRAG_SPIN},
        {"release on an unarmed play does nothing", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(SCENE_X, SCENE_Y), release(PLAY_X)}, false, 2, MOVIE_HALTED, 0, DRAG_SPIN},
        {"press on step back only parks the drag", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X)}, false, 2, MOVIE_HALTED, 0, DRAG_STEP_BACK},
        {"release on step back steps back", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X), release(STEP_BACK_X)}, true, 1, MOVIE_HALTED, 0, DRAG_SPIN},
        {"step back at frame 0 does nothing", 5, 0, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X), release(STEP_BACK_X)}, false, 0, MOVIE_HALTED, 0, DRAG_SPIN},
        {"press on step forward only parks the drag", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_FORWARD_X)}, false, 2, MOVIE_HALTED, 0, DRAG_STEP_FORWARD},
        {"release on step forward steps on", 5, 2, PLAY_LOOP, MOVIE_RUNNING, 0,
         {press(STEP_FORWARD_X), release(STEP_FORWARD_X)}, true, 3, MOVIE_RUNNING, 0, DRAG_SPIN},
        {"step forward at the last frame does nothing", 5, 4, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_FORWARD_X), release(STEP_FORWARD_X)}, false, 4, MOVIE_HALTED, 0, DRAG_SPIN},
        {"press on step back, release over step forward", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X), release(STEP_FORWARD_X)}, true, 3, MOVIE_HALTED, 0, DRAG_SPIN},
        {"press on step forward, release over step back", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_FORWARD_X), release(STEP_BACK_X)}, true, 1, MOVIE_HALTED, 0, DRAG_SPIN},
        {"a drag from the scene released on a step button steps", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(SCENE_X, SCENE_Y), release(STEP_FORWARD_X)}, true, 3, MOVIE_HALTED, 0, DRAG_SPIN},
        {"a step press released in the scene does not step", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X), release(SCENE_X, SCENE_Y)}, true, 2, MOVIE_HALTED, 0, DRAG_SPIN},
        {"the strip starts below 95 % of the height", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X, 380), release(STEP_BACK_X, 380)}, true, 2, MOVIE_HALTED, 0, DRAG_SPIN},
        {"a row lower is in the strip", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {press(STEP_BACK_X, 381), release(STEP_BACK_X, 381)}, true, 1, MOVIE_HALTED, 0, DRAG_SPIN},
        {"the middle button is ignored", 5, 2, PLAY_LOOP, MOVIE_HALTED, 0,
         {{GLUT_MIDDLE_BUTTON, GLUT_DOWN, PLAY_X, STRIP_Y}, {GLUT_MIDDLE_BUTTON, GLUT_UP, PLAY_X, STRIP_Y}},
         false, 2, MOVIE_HALTED, 0, DRAG_SPIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetViewerState();
        // DRAG_SPIN is not the mode a reset leaves, so finding it after a release proves that the
        // default was restored and not a fixed mode.
        viewer.drag.dragMode = viewer.drag.defaultDragMode = DRAG_SPIN;
        viewer.options.frameCount = c.frameCount;
        viewer.movie.currentFrame = c.frame;
        viewer.movie.playMode = c.playMode;
        viewer.movie.movieState = c.movieState;
        viewer.drag.panelArmed = c.panelArmed;
        EXPECT_EQ(sendAndSeeRedisplay(c.events), c.lastRedisplays);
        EXPECT_EQ(viewer.movie.currentFrame, c.expectedFrame);
        EXPECT_EQ(viewer.movie.movieState, c.expectedState);
        EXPECT_EQ(viewer.drag.panelArmed, c.expectedArmed);
        EXPECT_EQ(viewer.drag.dragMode, c.expectedDragMode);
        // A left button event leaves its own state here, 0 for down and 1 for up. The middle
        // button must not be recorded, so after it the value is still the 1 of the reset.
        EXPECT_EQ(viewer.drag.buttonState, c.events.back().button == GLUT_LEFT_BUTTON ? c.events.back().state : 1);
    }
}

// A press on a strip button parks the drag in a mode of its own, so moving off the button with the
// mouse held must not turn the view or step the movie. The motion still records the pointer in
// lastX and lastY.
TEST_F(Mouse, MotionAfterAButtonPressChangesNothing)
{
    for (int x : {PLAY_X, STEP_BACK_X, STEP_FORWARD_X}) {
        SCOPED_TRACE(x);
        resetViewerState();
        viewer.options.frameCount = 5;
        viewer.movie.currentFrame = 2;
        // A scale other than zero, so that a translation applied by mistake would show in the
        // matrix and not be multiplied away.
        viewer.window.pixelScaleX = viewer.window.pixelScaleY = 0.007;
        send({press(x)});
        takeRedisplayRequest();
        handleMouseMotion(x + 150, 100);
        EXPECT_FALSE(takeRedisplayRequest());
        EXPECT_EQ(viewer.movie.currentFrame, 2);
        expectMatrixNear(viewer.view.viewMatrix, IDENTITY, 0);
        // Neither the press on the button nor the motion sets the drag reference; it keeps the 0
        // of the reset, while lastX and lastY below follow the pointer.
        EXPECT_EQ(viewer.drag.pressX, 0);
        EXPECT_EQ(viewer.drag.pressY, 0);
        EXPECT_EQ(viewer.drag.lastX, x + 150);
        EXPECT_EQ(viewer.drag.lastY, 100);
    }
}

// A press in the scene just notes where the drag starts, and nothing on the screen changes yet.
// The release asks for a redisplay even though no motion came between.
TEST_F(Mouse, PressInTheSceneSetsTheDragReference)
{
    resetViewerState();
    EXPECT_FALSE(sendAndSeeRedisplay({press(123, 45)}));
    EXPECT_EQ(viewer.drag.pressX, 123);
    EXPECT_EQ(viewer.drag.pressY, 45);
    EXPECT_EQ(viewer.drag.buttonState, GLUT_DOWN);
    EXPECT_TRUE(sendAndSeeRedisplay({release(300, 300)}));
    EXPECT_EQ(viewer.drag.buttonState, GLUT_UP);
}

TEST_F(Mouse, MotionWithoutTheLeftButtonOnlyMovesTheReference)
{
    resetViewerState();
    // Values unlike the pointer position below, so that the test can see them replaced. With no
    // button held the reference follows the pointer, unlike after a press on a strip button.
    viewer.drag.pressX = 5;
    viewer.drag.pressY = 6;
    handleMouseMotion(250, 60);
    EXPECT_FALSE(takeRedisplayRequest());
    EXPECT_EQ(viewer.drag.pressX, 250);
    EXPECT_EQ(viewer.drag.pressY, 60);
    EXPECT_EQ(viewer.drag.lastX, 250);
    EXPECT_EQ(viewer.drag.lastY, 60);
    expectMatrixNear(viewer.view.viewMatrix, IDENTITY, 0);
}

// The nearest point of a unit sphere about the origin, eye (1, 0, 0), follows the pointer:
// it ends at angle len/300 from the eye axis, in the direction of the drag on the screen.
TEST_F(Mouse, RotationTurnsTheFrontTowardsTheDrag)
{
    // a is the drag to the right and b the drag upwards, in pixels. No case is 0, 0, because the
    // checks divide by the length; RotationArithmetic covers that one. The drag 1, 500 turns by
    // 1.67 radians, past a quarter turn, where the front point goes behind the centre and the
    // cosine is negative.
    const struct Case {
        double a, b;
    } cases[] = {{300, 0}, {-300, 0}, {0, 300}, {0, -300}, {120, 90}, {-120, 90}, {-120, -90},
                 {120, -90}, {1, 500}, {-30, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drag " << c.a << ", " << c.b);
        double matrix[16];
        setIdentity(matrix);
        rotateViewByDrag(matrix, c.a, c.b);
        const double length = std::hypot(c.a, c.b);
        // One radian for 300 pixels. The drag 120, 90 is 150 long and turns by 0.5: the front
        // point goes to depth cos 0.5 = 0.878, right 0.479 * 0.8 = 0.384 and up 0.479 * 0.6 =
        // 0.288.
        const double r = length / 300;
        // column 0 is where the eye-facing point went: (depth, right, up)
        EXPECT_NEAR(matrix[0], std::cos(r), 1e-12);
        EXPECT_NEAR(matrix[4], std::sin(r) * c.a / length, 1e-12);
        EXPECT_NEAR(matrix[8], std::sin(r) * c.b / length, 1e-12);
        // the axis of the turn lies in the screen, across the drag: it stays put
        const double axis[3] = {0, -c.b / length, c.a / length};
        // The matrix times the axis must give the axis back. Column 0 is left out of the sum
        // because axis[0] is 0.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(matrix[4 * i + 1] * axis[1] + matrix[4 * i + 2] * axis[2], axis[i], 1e-12);
    }
}

TEST_F(Mouse, RotationArithmetic)
{
    double matrix[16];
    setIdentity(matrix);
    // A drag of no length has no direction to turn about; the matrix must come back exactly as it
    // was, not merely close to it.
    rotateViewByDrag(matrix, 0, 0);
    expectMatrixNear(matrix, IDENTITY, 0);

    // 300 pixels to the right: 1 radian about eye axis 2
    rotateViewByDrag(matrix, 300, 0);
    const double c = std::cos(1.0), s = std::sin(1.0);
    const double turned[16] = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(matrix, turned);

    // a left product: the view's translation turns too
    double moved[16];
    // A view shifted by 1 to the right. With the rotation on the left the shift is turned to (-sin
    // 1, cos 1); with it on the right, elements 3 and 7 would stay 0 and 1.
    setIdentity(moved);
    moved[7] = 1;
    rotateViewByDrag(moved, 300, 0);
    EXPECT_NEAR(moved[3], -s, 1e-12);
    EXPECT_NEAR(moved[7], c, 1e-12);

    // two half drags add up to the whole one
    double halves[16];
    // 0.5 and 0.5 radian about the same axis make 1. The sum holds because both drags have one
    // direction; turns about different axes don't add up like this.
    setIdentity(halves);
    rotateViewByDrag(halves, 150, 0);
    rotateViewByDrag(halves, 150, 0);
    expectMatrixNear(halves, turned);
}

// Rotation turns 1 radian per 300 pixels, but spin and clip rotation turn half a circle.
// Translation is 0.007 per pixel, against the pointer: 100 right and 50 down give -0.7 and 0.35.
// Scaling multiplies by 1 + dx / 500, so 100 right gives 1.2 and 500 left gives 0, and adds dx /
// 500 to the plane's offset. A clip shift adds a fifth of the scaled dx: 50 * 0.007 / 5 = 0.07.
// Scale, spin and clip shift ignore the vertical part, which some cases vary to show it.
TEST_F(Mouse, DragModesByMotion)
{
    const double c = std::cos(1.0), s = std::sin(1.0);
    const struct Case {
        const char* name;
        DragMode mode;
        // Window coordinates, with y growing downwards: a drag to y = 400 goes down, one to -50
        // goes up and out of the window.
        int x, y;  // the pointer moves from (100, 100) to (x, y)
        double view[16];
        double plane[4];
    } cases[] = {
        {"rotate right by 300", DRAG_ROTATE, 400, 100,
         {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"rotate down by 300 turns the front down", DRAG_ROTATE, 100, 400,
         {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"zero drag changes nothing", DRAG_ROTATE, 100, 100,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"translate moves against the pointer", DRAG_TRANSLATE, 200, 150,
         {1, 0, 0, 0, 0, 1, 0, -0.7, 0, 0, 1, 0.35, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"scale right enlarges", DRAG_SCALE, 200, 170,
         {1.2, 0, 0, 0, 0, 1.2, 0, 0, 0, 0, 1.2, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.7}},
        {"scale 500 left collapses", DRAG_SCALE, -400, 100,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {-1, 0, 0, -0.5}},
        {"spin 300 right is half a turn", DRAG_SPIN, 400, 0,
         {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"spin 150 right is a quarter turn", DRAG_SPIN, 250, 100,
         {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5}},
        {"clip shift by a fifth of the pointer's travel", DRAG_CLIP_SHIFT, 150, 30,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {-1, 0, 0, 0.5 + 0.07}},
        {"clip rotate right by 150", DRAG_CLIP_ROTATE, 250, 100,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, -1, 0, 0.5}},
        {"clip rotate up by 150", DRAG_CLIP_ROTATE, 100, -50,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, -1, 0.5}},
        {"clip rotate down by 300", DRAG_CLIP_ROTATE, 100, 400,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetViewerState();
        // The reset leaves the plane's normal at -1, 0, 0. An offset other than zero lets the
        // cases show which modes change it and that turning the normal keeps it.
        viewer.view.clipPlane[3] = 0.5;
        beginSceneDrag(c.mode);
        handleMouseMotion(c.x, c.y);
        // A redisplay is expected from each case, the zero drag included.
        EXPECT_TRUE(takeRedisplayRequest());
        expectMatrixNear(viewer.view.viewMatrix, c.view);
        for (int i = 0; i < 4; i++) EXPECT_NEAR(viewer.view.clipPlane[i], c.plane[i], 1e-12) << i;
        // The reference moves on to the pointer, so that the next motion is measured from here.
        EXPECT_EQ(viewer.drag.pressX, c.x);
        EXPECT_EQ(viewer.drag.pressY, c.y);
        EXPECT_EQ(viewer.drag.dragMode, c.mode);
    }
}

// Were the moves measured from the press instead, the three translations would add up to 50 + 100
// + 100 pixels; the expected total is 100, and the repeated position adds nothing.
TEST_F(Mouse, EachMotionAppliesOnlyTheMoveSinceTheLast)
{
    resetViewerState();
    beginSceneDrag(DRAG_TRANSLATE);
    handleMouseMotion(150, 100);
    handleMouseMotion(200, 100);
    handleMouseMotion(200, 100);
    EXPECT_NEAR(viewer.view.viewMatrix[7], -100 * 0.007, 1e-12);

    resetViewerState();
    beginSceneDrag(DRAG_SCALE);
    // Scale factors multiply: two moves of 50 pixels give 1.1 * 1.1 = 1.21, where a single move of
    // 100 would give 1.2.
    handleMouseMotion(150, 100);  // 1.1, then 1.1 again
    handleMouseMotion(200, 100);
    EXPECT_NEAR(viewer.view.viewMatrix[0], 1.21, 1e-12);
}

// Each of the five kinds of press, on play, step back, the slider, step forward and the scene, is
// paired with releases on play, on the slider and in the scene. Whatever mode the press parked,
// the release must bring back the default.
TEST_F(Mouse, ReleaseAlwaysRestoresTheChosenDragMode)
{
    const std::vector<Event> presses = {press(PLAY_X), press(STEP_BACK_X), press(200),
                                        press(STEP_FORWARD_X), press(SCENE_X, SCENE_Y)};
    for (const Event& down : presses) {
        for (const Event& up : {release(PLAY_X), release(200), release(SCENE_X, SCENE_Y)}) {
            SCOPED_TRACE(testing::Message() << "press at " << down.x << "," << down.y << " release at "
                                            << up.x << "," << up.y);
            resetViewerState();
            viewer.options.frameCount = 5;
            viewer.drag.dragMode = viewer.drag.defaultDragMode = DRAG_CLIP_ROTATE;
            send({down, up});
            EXPECT_EQ(viewer.drag.dragMode, DRAG_CLIP_ROTATE);
            EXPECT_EQ(viewer.drag.buttonState, GLUT_UP);
        }
    }
}

// The fraction x / 0 is not a number for x = 0 and an infinity of the sign of x otherwise.
// Converting such a value, or one beyond the range of int, to an int is undefined in C++, so the
// result must be settled before the conversion: 0 for not a number, and the nearest limit of int
// for the infinities.
TEST_F(Mouse, SliderInAWindowOfWidthZeroStaysAnInt)
{
    // after a reshape to 0 the window fraction is infinite, or not a number at x = 0
    const struct Case {
        int x;
        int frame;
    } cases[] = {{0, 0}, {50, INT_MAX}, {-50, INT_MIN}};
    viewer.options.frameCount = 10;
    viewer.window.windowWidth = 0;
    // The slider drag is set up by hand, with buttonState 0 for a held button, since a press in a
    // window without width has no usable fraction to find the slider by.
    viewer.drag.dragMode = DRAG_SLIDER;
    viewer.drag.buttonState = 0;
    for (const Case& c : cases) {
        handleMouseMotion(c.x, 10);
        EXPECT_EQ(viewer.movie.currentFrame, c.frame) << c.x;
    }
}
