// The view fit, the matrix product and the reshape arithmetic.
#include "render/render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Puts a bounding box in place directly, so that the fit can be tested without loading a frame.
// The copies take three doubles each, and both corners are written as given, with no check that
// the low one is below the high one.
void setBox(double x0, double y0, double z0, double x1, double y1, double z1)
{
    const double low[3] = {x0, y0, z0}, high[3] = {x1, y1, z1};
    std::memcpy(viewer.scene.bboxMin, low, sizeof low);
    std::memcpy(viewer.scene.bboxMax, high, sizeof high);
}

// The reference to an array of 16 lets a test pass a braced list and turns a list that is too long
// into a compile error. Matrices are stored row by row, with the shift in elements 3, 7 and 11.
// Values may differ by a few units in the last place.
void expectMatrix(const double* actual, const double (&expected)[16])
{
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "element " << i;
}

}  // namespace

// The longest side is 4, so the scale is 2 / 4 = 0.5. The centre is (2, 1, 0.5), and scaled and
// negated it gives the shifts -1, -0.5 and -0.25.
TEST(FitView, ScalesLongestSideToTwoAndCentres)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    fitView();
    expectMatrix(viewer.view.viewMatrix, {0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0.5, -0.25, 0, 0, 0, 1});
    // With no clip given in a header, the fit works out the shift itself and stores it here as
    // well. The plane -x + 2 = 0 passes through the box's centre at x = 2.
    EXPECT_EQ(viewer.scene.headerClip[3], 2);
    const double clip[4] = {-1, 0, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.view.clipPlane[i], clip[i]);
}

// All sides are 0, so there is nothing to divide 2 by, and the result is the identity without even
// a shift to the centre. The 7 put in beforehand shows that the matrix is really written. The clip
// plane still goes to the centre, x = 3.
TEST(FitView, PointBoxKeepsTheDefaultView)
{
    resetViewerState();
    setBox(3, 3, 3, 3, 3, 3);
    viewer.view.viewMatrix[0] = 7;
    fitView();
    expectMatrix(viewer.view.viewMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(viewer.view.clipPlane[3], 3);
}

TEST(FitView, EmptyBoxGivesATinyMirroredScale)
{
    resetViewerState();  // the start box: +1e30 minimum, -1e30 maximum, extent -2e30
    fitView();
    // 2 / -2e30 is -1e-30. The minimum and maximum cancel out, so the centre is 0 and with it the
    // shifts and the clip plane's last number.
    EXPECT_DOUBLE_EQ(viewer.view.viewMatrix[0], -1e-30);
    EXPECT_DOUBLE_EQ(viewer.view.viewMatrix[5], -1e-30);
    EXPECT_DOUBLE_EQ(viewer.view.viewMatrix[10], -1e-30);
    EXPECT_EQ(viewer.view.viewMatrix[3], 0);
    EXPECT_EQ(viewer.view.clipPlane[3], 0);
}

// The values i + 0.5 all differ, so a transposed or rescaled copy would be noticed. The box would
// give a scale of 0.5, but it is used only for the clip plane, whose shift is again the centre x
// of 2.
TEST(FitView, HeaderViewIsTakenVerbatimAndClipStillResets)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    for (int i = 0; i < 16; ++i) viewer.scene.headerView[i] = i + 0.5;
    viewer.scene.headerViewGiven = 1;
    viewer.view.clipPlane[0] = 0.3;  // as a clip drag would leave it
    fitView();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewer.view.viewMatrix[i], i + 0.5);
    const double clip[4] = {-1, 0, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.view.clipPlane[i], clip[i]);
}

// The same box would give a shift of 2 in a plane facing along x. As a clip was given, all four of
// its numbers are kept, including the 0.25.
TEST(FitView, ClipItemKeepsItsOwnShift)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    const double header[4] = {0, -1, 0, 0.25};  // CLIP 0 1 0 0.25, stored negated
    std::memcpy(viewer.scene.headerClip, header, sizeof header);
    viewer.scene.headerClipGiven = 1;
    fitView();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.view.clipPlane[i], header[i]);
}

TEST(MultiplyMatrices, AliasedResultsEqualTheSeparateProduct)
{
    double a[16], b[16];
    // The two matrices have no symmetry or repeated values, so swapped operands or a wrong index
    // change the product.
    for (int i = 0; i < 16; ++i) {
        a[i] = std::sin(i + 1.0);
        b[i] = std::cos(2.0 * i) + i;
    }
    double separate[16], square[16];
    multiplyMatrices(a, b, separate);
    multiplyMatrices(a, a, square);

    // row 1 of a times column 2 of b, written out
    EXPECT_DOUBLE_EQ(separate[6], a[4] * b[2] + a[5] * b[6] + a[6] * b[10] + a[7] * b[14]);

    double intoLeft[16], intoRight[16], intoBoth[16];
    std::memcpy(intoLeft, a, sizeof a);
    std::memcpy(intoRight, b, sizeof b);
    std::memcpy(intoBoth, a, sizeof a);
    multiplyMatrices(intoLeft, b, intoLeft);
    multiplyMatrices(a, intoRight, intoRight);
    multiplyMatrices(intoBoth, intoBoth, intoBoth);
    // The result may be the same array as either operand or both. A product written straight into
    // it would read elements it had already replaced. Equality is exact here, as the same sums in
    // the same order must give the same bits.
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoLeft[i], separate[i]) << "element " << i;
        EXPECT_EQ(intoRight[i], separate[i]) << "element " << i;
        EXPECT_EQ(intoBoth[i], square[i]) << "element " << i;
    }
}

// The right operand is applied first, so the shift (1, 2, 3) is doubled to (2, 4, 6). In the other
// order it would stay (1, 2, 3).
TEST(MultiplyMatrices, TranslationsComposeInColumnThree)
{
    const double shift[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    const double doubling[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    double result[16];
    multiplyMatrices(doubling, shift, result);  // shift first, then double
    expectMatrix(result, {2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 2, 6, 0, 0, 0, 1});
}

// handleReshape asks GLUT to resize the window, so it runs inside a real one.
class Reshape : public testing::Test {
protected:
    // The window has to exist before a test calls handleReshape. The state is reset afterwards, so
    // each test starts from the stored size of 400 x 400.
    void SetUp() override
    {
        ensureGlutWindow();
        resetViewerState();
    }
};

TEST_F(Reshape, SideThatChangedMostDecides)
{
    // The window is kept square, and the side takes the value that moved further from 400. For 500
    // x 420 the changes are 100 and 20, so 500 wins; for 300 x 390 they are 100 and 10, so the
    // smaller side wins. At 450 x 350 both are 50, and the width decides.
    struct Case {
        int width, height, side;
    } cases[] = {
        {500, 420, 500}, {420, 500, 500}, {450, 350, 450}, {400, 400, 400}, {300, 390, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resetViewerState();  // from 400 x 400
        handleReshape(c.width, c.height);
        EXPECT_EQ(viewer.window.windowWidth, c.side);
        EXPECT_EQ(viewer.window.windowHeight, c.side);
        EXPECT_EQ(viewer.window.aspectRatio, 1.0);
        EXPECT_DOUBLE_EQ(viewer.window.pixelScaleX, 2.8 / c.side);
        EXPECT_DOUBLE_EQ(viewer.window.pixelScaleY, 2.8 / c.side);
    }
}

TEST_F(Reshape, StartSizeGivesScalesOfSevenThousandths)
{
    handleReshape(400, 400);
    EXPECT_DOUBLE_EQ(viewer.window.pixelScaleX, 0.007);
    EXPECT_DOUBLE_EQ(viewer.window.pixelScaleY, 0.007);
}

TEST_F(Reshape, ComparesWithTheStoredSize)
{
    handleReshape(500, 420);  // now 500 x 500
    handleReshape(510, 700);  // height changed by 200, width by 10
    EXPECT_EQ(viewer.window.windowWidth, 700);
    EXPECT_EQ(viewer.window.windowHeight, 700);
}

TEST(ViewFile, SavedViewAndSettingsReadBackExactly)
{
    TempDir dir;
    const std::string path = dir.path() + "/view.txt";
    resetViewerState();
    // Values such as 0.1, -2/3 and the root of 2 have no short decimal form, and 1e-300 and 7e22
    // need an exponent. They read back exactly only if enough digits are written.
    const double saved[16] = {0.1, -2.0 / 3, 1e-300, 3,  std::sqrt(2.0), 0, -0.0, 7e22,
                              1,   2,        3,      -4, 0,              0, 0,    1};
    std::memcpy(viewer.view.viewMatrix, saved, sizeof saved);
    viewer.display.backgroundColor = 15;
    viewer.display.smoothShading = SWITCH_ON;
    viewer.display.translucent = true;
    viewer.display.useOpacity = false;
    viewer.display.showFacets = false;
    viewer.display.showEdges = SWITCH_ON;
    viewer.display.edgeWidth = 3.5f;
    viewer.display.showBoundingBox = SWITCH_ON;
    viewer.view.clipEnabled = true;
    const double plane[4] = {0.6, -1.0 / 3, 0.25, 1e-7};
    std::memcpy(viewer.view.clipPlane, plane, sizeof plane);
    ASSERT_TRUE(saveViewFile(path.c_str()));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    // The buffer starts as zeros and the read leaves at least its last byte alone, so the text is
    // terminated for the string functions below.
    char text[2048] = {};
    ASSERT_GT(std::fread(text, 1, sizeof text - 1, file), 0u);
    std::fclose(file);
    // one setting a line, named, and the last line ended
    EXPECT_NE(std::strstr(text, "\nbackground 15\nshading smooth\ntranslucency on\nopacity off\nfaces off\n"
                                "outlines on\nedge-width 3.5\nbox on\nclip on 0.59999999999999998 "),
              nullptr) << text;
    EXPECT_EQ(text[std::strlen(text) - 1], '\n');

    // The reset wipes the settings made above, so what is checked next has to come from the file.
    // Loading fills only the structure; the viewer changes when applyViewSettings is called.
    resetViewerState();
    ViewFile read;
    loadViewFile(path.c_str(), read);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read.matrix[i], saved[i]) << "element " << i;
    applyViewSettings(read);
    EXPECT_EQ(viewer.display.backgroundColor, 15);
    EXPECT_EQ(viewer.display.smoothShading, SWITCH_ON);
    EXPECT_TRUE(viewer.display.translucent);
    EXPECT_FALSE(viewer.display.useOpacity);
    EXPECT_FALSE(viewer.display.showFacets);
    EXPECT_EQ(viewer.display.showEdges, SWITCH_ON);
    EXPECT_EQ(viewer.display.edgeWidth, 3.5f);
    EXPECT_EQ(viewer.display.showBoundingBox, SWITCH_ON);
    EXPECT_TRUE(viewer.view.clipEnabled);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.view.clipPlane[i], plane[i]) << "plane " << i;
    // A file that can't be created makes saving return false, whereas a bad or missing file ends
    // the program on loading.
    EXPECT_FALSE(saveViewFile((dir.path() + "/no/such/folder/view.txt").c_str()));
    resetViewerState();
}

// A file of the matrix alone, as older versions saved it, leaves every setting as it was.
TEST(ViewFile, MatrixAloneLeavesTheSettings)
{
    TempDir dir;
    const std::string path = dir.write("old.txt", "# meshreel view matrix, row by row\n2 0 0 0\n0 2 0 0\n0 0 2 0\n0 0 0 1\n");
    resetViewerState();
    viewer.display.backgroundColor = 7;
    viewer.display.showEdges = SWITCH_UNSET;
    viewer.view.clipEnabled = true;
    viewer.view.clipPlane[3] = 0.5;
    ViewFile read;
    loadViewFile(path.c_str(), read);
    EXPECT_EQ(read.matrix[0], 2);
    // No setting line was met, and applying the structure then changes nothing. The settings made
    // before the load are what the checks below look for.
    EXPECT_EQ(read.givenLines, 0u);
    applyViewSettings(read);
    EXPECT_EQ(viewer.display.backgroundColor, 7);
    EXPECT_EQ(viewer.display.showEdges, SWITCH_UNSET);
    EXPECT_TRUE(viewer.view.clipEnabled);
    EXPECT_EQ(viewer.view.clipPlane[3], 0.5);
    resetViewerState();
}

TEST(ViewFile, AnythingElseEndsTheProgramWithTheLineAndWhatItTakes)
{
    TempDir dir;
    const std::string sixteen = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string matrixMessage = "' does not hold a view matrix of 16 numbers\n";
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // after "meshreel: 'PATH"; empty when the file is good
    } cases[] = {
        {"plain", sixteen, ""},
        {"comments and blank lines", "# saved\n\n" + sixteen + "# end\n", ""},
        {"settings before the matrix", "box on\n" + sixteen, ""},
        {"no final newline", sixteen + "clip off -1 0 0 0.5", ""},
        {"fifteen", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0\n", matrixMessage},
        {"seventeen", sixteen + "1\n", matrixMessage},
        {"a word", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 one\n", matrixMessage},
        {"not finite", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 inf\n", matrixMessage},
        {"empty", "", matrixMessage},
        {"a NUL byte", sixteen + std::string(1, '\0'), matrixMessage},
        {"unknown setting", sixteen + "zoom 2\n", "' line 5: 'zoom' is not a setting of a view file\n"},
        {"background out of the palette", sixteen + "background 16\n", "' line 5: background takes a palette number from 0 to 15\n"},
        {"background not whole", sixteen + "background 2.5\n", "' line 5: background takes a palette number from 0 to 15\n"},
        {"shading", "# c\n" + sixteen + "shading gouraud\n", "' line 6: shading takes smooth or flat\n"},
        {"on or off", sixteen + "faces yes\n", "' line 5: faces takes on or off\n"},
        {"more after on", sixteen + "box on 1\n", "' line 5: box takes on or off\n"},
        {"edge width too thin", sixteen + "edge-width 0.25\n", "' line 5: edge-width takes a width from 0.5 to 10\n"},
        {"clip of three numbers", sixteen + "clip on 1 0 0\n", "' line 5: clip takes on or off and the plane's four numbers\n"},
    };
    // From here on a fatal error is thrown as a FatalExit instead of ending the process, which is
    // what the catch blocks below depend on.
    installThrowingFatalHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".txt", c.text);
        ViewFile view;
        try {
            loadViewFile(path.c_str(), view);
            // Reaching this line means the load succeeded, so a case that expects a message fails
            // here. A good case that throws fails in the catch block instead, as its expected text
            // is then incomplete.
            EXPECT_TRUE(c.message.empty());
            EXPECT_EQ(view.matrix[0], 1);
            EXPECT_EQ(view.matrix[15], 1);
        } catch (const FatalExit& fatal) {
            EXPECT_EQ(fatal.exitCode, 1);
            EXPECT_EQ(fatal.message, "meshreel: '" + path + c.message);
        }
    }
    try {
        ViewFile view;
        loadViewFile((dir.path() + "/missing.txt").c_str(), view);
        // Without this, a load that quietly accepted a missing file would pass the test, because
        // the checks stand only in the catch block.
        ADD_FAILURE() << "a missing file was read";
    } catch (const FatalExit& fatal) {
        EXPECT_EQ(fatal.exitCode, 1);
        EXPECT_EQ(fatal.message, "meshreel: --view '" + dir.path() + "/missing.txt': No such file or directory\n");
    }
}

namespace {

// A box flat along one screen axis of the start view is seen edge-on; the fit turns it to face
// the eye. Every other box keeps the specified fit exactly.
struct FlatBoxCase {
    const char* name;
    double low[3], high[3];
    double matrix[16];
};

// The first matrix row is the axis towards the eye. For the box 4 x 2 x 0 it becomes 0.5 z, and x
// and y move to the other two rows with their shifts -1 and -0.5. Flatness is relative to the
// longest side: 3e-6 / 4 = 0.75e-6 counts as flat, 1e-5 / 4 = 2.5e-6 does not. A line has two
// sides of 0 and is not turned.
std::vector<FlatBoxCase> flatBoxCases()
{
    return {
        {"FlatInZFacesTheEyeFromAbove", {0, 0, 0}, {4, 2, 0},
         {0, 0, 0.5, 0, 0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0, 1}},
        {"FlatInYIsSeenFromMinusY", {0, 0, 0}, {4, 0, 1},
         {0, -0.5, 0, 0, 0.5, 0, 0, -1, 0, 0, 0.5, -0.25, 0, 0, 0, 1}},
        {"NearlyFlatInZIsFlat", {0, 0, 0}, {4, 2, 3e-6},
         {0, 0, 0.5, -0.75e-6, 0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0, 1}},
        {"ThinButNotFlatKeepsTheView", {0, 0, 0}, {4, 2, 1e-5},
         {0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0.5, -2.5e-6, 0, 0, 0, 1}},
        {"FlatInXAlreadyFacesTheEye", {1, 0, 0}, {1, 4, 2},
         {0.5, 0, 0, -0.5, 0, 0.5, 0, -1, 0, 0, 0.5, -0.5, 0, 0, 0, 1}},
        {"LineAlongZKeepsTheView", {0, 0, 0}, {0, 0, 4},
         {0.5, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0.5, -1, 0, 0, 0, 1}},
    };
}

class FitFlatBox : public testing::TestWithParam<FlatBoxCase> {};

}  // namespace

TEST_P(FitFlatBox, TurnsOnlyABoxSeenEdgeOn)
{
    const FlatBoxCase& c = GetParam();
    resetViewerState();
    setBox(c.low[0], c.low[1], c.low[2], c.high[0], c.high[1], c.high[2]);
    fitView();
    expectMatrix(viewer.view.viewMatrix, reinterpret_cast<const double(&)[16]>(c.matrix));
}

// Each case name becomes the end of a test name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Boxes, FitFlatBox, testing::ValuesIn(flatBoxCases()),
                         [](const testing::TestParamInfo<FlatBoxCase>& info) { return info.param.name; });

// The state is not reset between the two fits, so the choice made for the flat box carries over.
// The second box is 2 deep and would not be turned by itself. Scale and centre are still worked
// out anew: the centre z is now 1, which gives the shift -0.5 in the first row.
TEST(FitView, ResetKeepsTheTurnFrameZeroChoseWhenLaterFramesWidenTheBox)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 0);
    fitView();
    setBox(0, 0, 0, 4, 2, 2);  // a later frame rose out of the plane
    fitView();
    expectMatrix(viewer.view.viewMatrix, {0, 0, 0.5, -0.5, 0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0, 1});
}

// This box would be turned if no view had been given, so it shows that a given view takes
// precedence over the turn as well as over the scale.
TEST(FitView, HeaderViewOfAFlatBoxIsStillTakenVerbatim)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 0);
    for (int i = 0; i < 16; ++i) viewer.scene.headerView[i] = i + 0.5;
    viewer.scene.headerViewGiven = true;
    fitView();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewer.view.viewMatrix[i], i + 0.5);
}
