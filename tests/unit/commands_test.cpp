// The one-character commands: the menu they make, and each one's effect on the viewer record.
#include "core/viewer_state.h"
#include "test_support.h"
#include "ui/ui.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every case works on the one global viewer record, so the fixture puts it back to its starting
// values before each case. Nothing a previous case typed can then leak into the next.
class Commands : public testing::Test {
protected:
    void SetUp() override
    {
        resetViewerState();
        // Cases here build a GLUT menu and read the clear colour back from OpenGL, and both need
        // an initialised GLUT and a current context.
        ensureGlutWindow();
        // Drops a request left pending from before the case, so that a later
        // takeRedisplayRequest() answers for the keys typed in the case itself.
        takeRedisplayRequest();
    }
};

void typeKeys(const std::string& keys)
{
    // The cast matches the key type of a GLUT keyboard callback and keeps codes above 127 from
    // turning negative where char is signed. The two zeros stand for the pointer position.
    for (char key : keys) handleKey(static_cast<unsigned char>(key), 0, 0);
}

// Every field a command may change, so a case can see that nothing else moved.
std::string describeCommandFields()
{
    const ViewerState& v = viewer;
    std::ostringstream out;
    out << "movie " << v.movie.movieState << " " << v.movie.playMode << " " << v.movie.cycleDirection
        << " frame " << v.movie.currentFrame << " delay " << v.movie.frameDelayMs << " drag "
        << v.drag.dragMode << " " << v.drag.defaultDragMode << " clip " << v.view.clipEnabled
        << " headerView " << v.scene.headerViewGiven << " box " << v.display.showBoundingBox
        << " smooth " << v.display.smoothShading << " edges " << v.display.showEdges << " facets "
        << v.display.showFacets << " translucent " << v.display.translucent << " opacity "
        << v.display.useOpacity << " background " << v.display.backgroundColor << " width "
        << v.display.edgeWidth << " view";
    // Doubles go out at the stream's default six significant digits, so a smaller change in a
    // matrix or plane entry would not show in the text.
    for (double e : v.view.viewMatrix) out << " " << e;
    out << " plane";
    for (double e : v.view.clipPlane) out << " " << e;
    return out.str();
}

struct MenuRow {
    const char* label;
    int key;
};

// The rows' labels and keys, one by one.
void expectRows(const std::vector<const CommandEntry*>& rows, const std::vector<MenuRow>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_STREQ(rows[i]->menuLabel, expected[i].label) << "entry " << i + 1;
        EXPECT_EQ(rows[i]->key, expected[i].key) << "entry " << i + 1;
    }
}

}  // namespace

TEST_F(Commands, MenuListsEveryEntryInOrderWithItsKey)
{
    const std::vector<MenuRow> expected = {
        {"Forward movie (F)", 'F'},          {"Loop movie (O)", 'O'},
        {"Cycle back and forth (C)", 'C'},   {"Halt movie (S)", 'S'},
        {"Faster movie (m)", 'm'},           {"Slower movie (n)", 'n'},
        {"Halt movie (S)", 'S'},             {"Rotate mode (r)", 'r'},
        {"Translate mode (t)", 't'},         {"Spin mode (c)", 'c'},
        {"Scale mode (z)", 'z'},             {"Clip plane shift  (l)", 'l'},
        {"Clip plane rotate (k)", 'k'},      {"Disable clip mode (L)", 'L'},
        {"Next frame (+)", '+'},             {"Previous frame (-)", '-'},
        {"Bounding box toggle(b)", 'b'},     {"Smooth shading toggle (g)", 'g'},
        {"Translucency toggle (T)", 'T'},    {"Opacity toggle (o)", 'o'},
        {"Cycle background color (G)", 'G'}, {"Edges thicker (W)", 'W'},
        {"Edges thinner (w)", 'w'},          {"Toggle edges (e)", 'e'},
        {"Toggle faces (f)", 'f'},           {"Reset graphics (R)", 'R'},
        {"Close program (q,x)", 'q'},        {"Save view for export", MENU_ONLY_SAVE_VIEW},
    };
    std::vector<const CommandEntry*> menuRows;
    for (const CommandEntry& row : commandTable)
        if (row.menuLabel) menuRows.push_back(&row);
    expectRows(menuRows, expected);

    createCommandMenu();
    EXPECT_NE(viewer.drag.menuId, 0);
    EXPECT_EQ(glutGetMenu(), viewer.drag.menuId);
    EXPECT_EQ(glutGet(GLUT_MENU_NUM_ITEMS), 28);
}

TEST_F(Commands, FieldRowsFollowInTheMenuOfOtherProgramsFiles)
{
    std::vector<const CommandEntry*> fieldRows;
    for (const CommandEntry& row : fieldCommandTable) fieldRows.push_back(&row);
    expectRows(fieldRows, {{"Next colour field (v)", 'v'}, {"Next colour map (M)", 'M'},
                           {"Log colour scale toggle (y)", 'y'}, {"Probe mode (p)", 'p'}});
    // no row's key is one of the other table's
    for (const CommandEntry& field : fieldCommandTable)
        for (const CommandEntry& row : commandTable) EXPECT_NE(field.key, row.key) << row.menuLabel;
}

TEST_F(Commands, ProbeKeyEntersProbeModeAndLeavesItWithWhatItShows)
{
    resetViewerState();
    handleKey('p', 0, 0);
    EXPECT_TRUE(viewer.probe.active);
    viewer.probe.shown = true;
    handleKey('p', 0, 0);
    EXPECT_FALSE(viewer.probe.active);
    EXPECT_FALSE(viewer.probe.shown);
    EXPECT_TRUE(takeRedisplayRequest());
}

// A field of the viewer record as it stands after each of `keys`, typed into a three-frame movie.
template <typename T>
std::vector<int> fieldAfterEachKey(T& field, T start, const char* keys)
{
    // The reset must come before the start value is stored: field refers into the same viewer
    // record, so a later reset would overwrite it. It also makes the rows of a table independent
    // of each other.
    resetViewerState();
    // Three frames give valid indices 0 to 2, the limits that the "+" and "-" rows run into.
    viewer.options.frameCount = 3;
    field = start;
    std::vector<int> seen;
    for (const char* key = keys; *key; key++) {
        handleKey(static_cast<unsigned char>(*key), 0, 0);
        // Switches, enums, bools and plain ints all become int, so one type of expected list
        // serves every field.
        seen.push_back(int(field));
    }
    return seen;
}

TEST_F(Commands, KeySequencesStepOneField)
{
    // The keys are typed while this array is being built, one row after another; the loop at the
    // end only compares. T is deduced from both the field and its start value, so the two must
    // have exactly the same type or the row won't compile.
    const struct Case {
        const char* name;
        // Halving is integer division: 50 gives 25, 12, 6, 3, 1, and the next halving would give
        // 0, so the delay is held at 1.
        std::vector<int> seen;
        std::vector<int> expected;  // the field after each key
    } cases[] = {
        {"m halves and stops at 1", fieldAfterEachKey(viewer.movie.frameDelayMs, 50, "mmmmmmm"),
         {25, 12, 6, 3, 1, 1, 1}},
        {"n doubles", fieldAfterEachKey(viewer.movie.frameDelayMs, 50, "nnnn"), {100, 200, 400, 800}},
        {"n then m", fieldAfterEachKey(viewer.movie.frameDelayMs, 50, "nmm"), {100, 50, 25}},
        {"m from 2", fieldAfterEachKey(viewer.movie.frameDelayMs, 2, "mm"), {1, 1}},
        {"b from unset", fieldAfterEachKey(viewer.display.showBoundingBox, SWITCH_UNSET, "bbb"), {1, 0, 1}},
        {"g from unset", fieldAfterEachKey(viewer.display.smoothShading, SWITCH_UNSET, "gg"), {1, 0}},
        {"e from unset", fieldAfterEachKey(viewer.display.showEdges, SWITCH_UNSET, "ee"), {1, 0}},
        {"e from off", fieldAfterEachKey(viewer.display.showEdges, SWITCH_OFF, "e"), {1}},
        {"f from on", fieldAfterEachKey(viewer.display.showFacets, true, "ff"), {0, 1}},
        {"T from off", fieldAfterEachKey(viewer.display.translucent, false, "TT"), {1, 0}},
        {"o from on", fieldAfterEachKey(viewer.display.useOpacity, true, "oo"), {0, 1}},
        {"G cycles the background", fieldAfterEachKey(viewer.display.backgroundColor, 9, "GGGG"), {15, 7, 9, 15}},
        {"G from another colour", fieldAfterEachKey(viewer.display.backgroundColor, 4, "G"), {9}},
        {"+ stops at the last frame", fieldAfterEachKey(viewer.movie.currentFrame, 0, "+++"), {1, 2, 2}},
        {"- stops at frame 0", fieldAfterEachKey(viewer.movie.currentFrame, 2, "---"), {1, 0, 0}},
        {"+ and - mixed", fieldAfterEachKey(viewer.movie.currentFrame, 1, "-+++-"), {0, 1, 2, 2, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.seen, c.expected) << c.name;
}

TEST_F(Commands, SlowerStopsDoublingBeforeTheDelayOverflows)
{
    resetViewerState();
    typeKeys(std::string(25, 'n'));
    // 50 << 25 is 1,677,721,600, which still fits a 32-bit int. One more doubling would be
    // 3,355,443,200, above the limit of 2,147,483,647, so the next four presses must leave the
    // value alone.
    EXPECT_EQ(viewer.movie.frameDelayMs, 50 << 25);
    typeKeys("nnnn");
    EXPECT_EQ(viewer.movie.frameDelayMs, 50 << 25);
    // Halving starts from the held value, which shows that the refused presses were not counted
    // anywhere.
    typeKeys("m");
    EXPECT_EQ(viewer.movie.frameDelayMs, 50 << 24);
}

TEST_F(Commands, EdgeWidthStepsByHalvesBetweenItsBounds)
{
    resetViewerState();
    std::vector<float> thicker;
    for (int i = 0; i < 20; i++) {
        handleKey('W', 0, 0);
        thicker.push_back(viewer.display.edgeWidth);
    }
    std::vector<float> expectedThicker;
    // From a width of 1, 18 steps of 0.5 reach 10, and presses 19 and 20 stay there. Multiples of
    // 0.5 are exact in a float, so the lists can be compared with plain equality.
    for (int i = 1; i <= 20; i++) expectedThicker.push_back(i <= 18 ? 1.0f + 0.5f * i : 10.0f);
    EXPECT_EQ(thicker, expectedThicker);

    resetViewerState();
    std::vector<float> thinner;
    for (int i = 0; i < 5; i++) {
        handleKey('w', 0, 0);
        thinner.push_back(viewer.display.edgeWidth);
    }
    // The first press goes from 1 to 0.5, which is already the lower bound, so the other four
    // change nothing.
    EXPECT_EQ(thinner, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(Commands, MovieCommandsSetTheMovieFields)
{
    // The starting values mostly differ from the expected ones, so a field the command should set
    // can't pass by being left alone. Where they agree, as with the direction under C and S, the
    // row checks that the field is kept.
    const struct Case {
        const char* name;
        MovieState movieState;  // before
        PlayMode playMode;
        CycleDirection cycleDirection;
        int frame;
        char key;
        MovieState expectedState;
        PlayMode expectedMode;
        CycleDirection expectedDirection;
        int expectedFrame;
    } cases[] = {
        {"F restarts from frame 0", MOVIE_HALTED, PLAY_CYCLE, CYCLE_BACKWARD, 3,
         'F', MOVIE_RUNNING, PLAY_FORWARD, CYCLE_FORWARD, 0},
        {"O starts from the frame shown", MOVIE_HALTED, PLAY_CYCLE, CYCLE_BACKWARD, 3,
         'O', MOVIE_RUNNING, PLAY_LOOP, CYCLE_FORWARD, 3},
        {"C keeps heading backward", MOVIE_HALTED, PLAY_LOOP, CYCLE_BACKWARD, 3,
         'C', MOVIE_RUNNING, PLAY_CYCLE, CYCLE_BACKWARD, 3},
        {"C keeps heading forward", MOVIE_RUNNING, PLAY_FORWARD, CYCLE_FORWARD, 2,
         'C', MOVIE_RUNNING, PLAY_CYCLE, CYCLE_FORWARD, 2},
        {"S halts and forgets the loop", MOVIE_RUNNING, PLAY_LOOP, CYCLE_BACKWARD, 3,
         'S', MOVIE_HALTED, PLAY_FORWARD, CYCLE_BACKWARD, 3},
        {"S on a halted cycle", MOVIE_HALTED, PLAY_CYCLE, CYCLE_FORWARD, 1,
         'S', MOVIE_HALTED, PLAY_FORWARD, CYCLE_FORWARD, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetViewerState();
        // Five frames make every starting frame in the table, up to 3, a valid index.
        viewer.options.frameCount = 5;
        viewer.movie.movieState = c.movieState;
        viewer.movie.playMode = c.playMode;
        viewer.movie.cycleDirection = c.cycleDirection;
        viewer.movie.currentFrame = c.frame;
        handleKey(static_cast<unsigned char>(c.key), 0, 0);
        EXPECT_EQ(viewer.movie.movieState, c.expectedState);
        EXPECT_EQ(viewer.movie.playMode, c.expectedMode);
        EXPECT_EQ(viewer.movie.cycleDirection, c.expectedDirection);
        EXPECT_EQ(viewer.movie.currentFrame, c.expectedFrame);
    }
}

TEST_F(Commands, ModeCommandsSetBothDragModesAndTheClipSwitch)
{
    // The keys l and k start with clipping off and must turn it on, and L starts with it on and
    // must turn it off. The rows for r, t, c and z expect the switch as they found it, whether on
    // or off.
    const struct Case {
        char key;
        bool clipBefore;
        DragMode dragMode;
        bool clipEnabled;
    } cases[] = {
        {'r', true, DRAG_ROTATE, true},     {'t', false, DRAG_TRANSLATE, false},
        {'c', false, DRAG_SPIN, false},     {'z', true, DRAG_SCALE, true},
        {'l', false, DRAG_CLIP_SHIFT, true}, {'k', false, DRAG_CLIP_ROTATE, true},
        {'L', true, DRAG_ROTATE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        resetViewerState();
        // Starting both modes at scale makes the change to rotate visible for r and L.
        viewer.drag.dragMode = viewer.drag.defaultDragMode = DRAG_SCALE;
        viewer.view.clipEnabled = c.clipBefore;
        viewer.view.clipPlane[3] = 0.25;
        handleKey(static_cast<unsigned char>(c.key), 0, 0);
        EXPECT_EQ(viewer.drag.dragMode, c.dragMode);
        EXPECT_EQ(viewer.drag.defaultDragMode, c.dragMode);
        EXPECT_EQ(viewer.view.clipEnabled, c.clipEnabled);
        EXPECT_EQ(viewer.view.clipPlane[3], 0.25);  // clipping resumes with the same plane
    }
}

TEST_F(Commands, BackgroundCommandSetsTheClearColour)
{
    resetViewerState();
    // There is no reset inside the loop, because each press continues the cycle from the colour
    // the last one left.
    for (int expected : {15, 7, 9}) {
        handleKey('G', 0, 0);
        float clear[4];
        // Only handleKey() runs between the press and this read, so the command itself must pass
        // the colour to OpenGL and not leave it to the next draw.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(clear[i], palette[expected][i]) << expected;
    }
}

TEST_F(Commands, ResetRefitsTheViewAndKeepsEverythingElse)
{
    resetViewerState();
    viewer.options.frameCount = 4;
    viewer.scene.bboxMin[0] = viewer.scene.bboxMin[1] = viewer.scene.bboxMin[2] = 0;
    viewer.scene.bboxMax[0] = 4;
    viewer.scene.bboxMax[1] = 2;
    viewer.scene.bboxMax[2] = 1;
    viewer.scene.headerViewGiven = 1;
    // A marker: if the reset took the header's matrix, entry 3 of the view would be 9 and not the
    // fitted -1.
    viewer.scene.headerView[3] = 9;
    // Each key leaves a trace to check after the reset: l turns clipping on, O starts the loop, +
    // moves to frame 1, G sets background 15, b shows the box, n doubles the delay to 100 and W
    // widens edges to 1.5. Only the effect of l should be undone.
    typeKeys("lO+GbnW");
    // The matrix and plane are spoiled by hand after the typing, so the values expected below can
    // only come from R.
    viewer.view.viewMatrix[0] = 7;
    viewer.view.clipPlane[0] = 0.5;
    viewer.view.clipPlane[3] = 3;
    handleKey('R', 0, 0);

    EXPECT_EQ(viewer.view.clipEnabled, 0);
    EXPECT_EQ(viewer.scene.headerViewGiven, 0);
    EXPECT_EQ(viewer.drag.dragMode, DRAG_ROTATE);
    EXPECT_EQ(viewer.drag.defaultDragMode, DRAG_ROTATE);
    // the fit of that box, not the header's matrix
    const double fitted[16] = {0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0.5, -0.25, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++) EXPECT_DOUBLE_EQ(viewer.view.viewMatrix[i], fitted[i]) << i;
    // Read as a plane equation this is -x + 2 = 0, or x = 2, halfway along the box's 0 to 4.
    const double plane[4] = {-1, 0, 0, 2};
    for (int i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(viewer.view.clipPlane[i], plane[i]) << i;
    // the movie runs on with its frame, delay, switches, width and background
    EXPECT_EQ(viewer.movie.movieState, MOVIE_RUNNING);
    EXPECT_EQ(viewer.movie.playMode, PLAY_LOOP);
    EXPECT_EQ(viewer.movie.currentFrame, 1);
    EXPECT_EQ(viewer.movie.frameDelayMs, 100);
    EXPECT_EQ(viewer.display.showBoundingBox, 1);
    EXPECT_EQ(viewer.display.edgeWidth, 1.5f);
    EXPECT_EQ(viewer.display.backgroundColor, 15);
}

TEST_F(Commands, EveryCommandAndEveryOtherKeyAsksForARedisplay)
{
    std::string keys;
    // The two close-program keys are left out because they would end the test run, and codes above
    // 0xff because they don't fit the single byte handed to handleKey().
    for (const CommandEntry& row : commandTable)
        if (row.key != 'q' && row.key != 'x' && row.key <= 0xff) keys += char(row.key);
    // The literal is split because a hex escape takes in every hex digit after it: unsplit, the 0,
    // 1 and 9 would become part of the escape code.
    keys += "\x1b" "019 Xa\t";
    for (char key : keys) {
        SCOPED_TRACE(std::string("key code ") + std::to_string(int(key)));
        resetViewerState();
        viewer.options.frameCount = 1;  // so "+" and "-" change nothing
        handleKey(static_cast<unsigned char>(key), 0, 0);
        EXPECT_TRUE(takeRedisplayRequest());
    }
}

TEST_F(Commands, KeysWithoutACommandChangeNothing)
{
    // Q and B are the other case of the bound letters q and b, so this also checks that keys are
    // matched by case. The value 200 covers a code beyond ASCII.
    for (int key : {27, int('0'), int('9'), int(' '), int('X'), int('a'), int('Q'), int('B'), 200}) {
        SCOPED_TRACE(key);
        resetViewerState();
        viewer.options.frameCount = 3;
        // The middle frame of three leaves room on both sides, so a stray step either way would
        // show up in the snapshot.
        viewer.movie.currentFrame = 1;
        const std::string before = describeCommandFields();
        handleKey(static_cast<unsigned char>(key), 0, 0);
        EXPECT_EQ(describeCommandFields(), before);
    }
}

TEST_F(Commands, MenuChoiceActsAsItsKeyOnItsLowEightBits)
{
    resetViewerState();
    viewer.options.frameCount = 3;
    handleMenuChoice('+');
    EXPECT_EQ(viewer.movie.currentFrame, 1);
    EXPECT_TRUE(takeRedisplayRequest());
    // 0x100 | 'F' is 0x146, whose low byte 0x46 is 'F' again. The frame going from 1 back to 0
    // shows that F really ran.
    handleMenuChoice(0x100 | 'F');
    EXPECT_EQ(viewer.movie.movieState, MOVIE_RUNNING);
    EXPECT_EQ(viewer.movie.currentFrame, 0);
    // Several high bits are set this time: 0x7762 is cut to 0x62, which is 'b'.
    handleMenuChoice(0x7700 | 'b');
    EXPECT_EQ(viewer.display.showBoundingBox, 1);
}
