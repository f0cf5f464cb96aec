// The view fit, the matrix product and the reshape arithmetic.
#include "render/render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void setBox(double x0, double y0, double z0, double x1, double y1, double z1)
{
    const double low[3] = {x0, y0, z0}, high[3] = {x1, y1, z1};
    std::memcpy(viewer.bboxMin, low, sizeof low);
    std::memcpy(viewer.bboxMax, high, sizeof high);
}

void expectMatrix(const double* actual, const double (&expected)[16])
{
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << "element " << i;
}

}  // namespace

TEST(FitView, ScalesLongestSideToTwoAndCentres)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    fitView();
    expectMatrix(viewer.viewMatrix, {0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0.5, -0.25, 0, 0, 0, 1});
    EXPECT_EQ(viewer.headerClip[3], 2);
    const double clip[4] = {-1, 0, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.clipPlane[i], clip[i]);
}

TEST(FitView, PointBoxKeepsTheDefaultView)
{
    resetViewerState();
    setBox(3, 3, 3, 3, 3, 3);
    viewer.viewMatrix[0] = 7;
    fitView();
    expectMatrix(viewer.viewMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(viewer.clipPlane[3], 3);
}

TEST(FitView, EmptyBoxGivesATinyMirroredScale)
{
    resetViewerState();  // the start box: +1e30 minimum, -1e30 maximum, extent -2e30
    fitView();
    EXPECT_DOUBLE_EQ(viewer.viewMatrix[0], -1e-30);
    EXPECT_DOUBLE_EQ(viewer.viewMatrix[5], -1e-30);
    EXPECT_DOUBLE_EQ(viewer.viewMatrix[10], -1e-30);
    EXPECT_EQ(viewer.viewMatrix[3], 0);
    EXPECT_EQ(viewer.clipPlane[3], 0);
}

TEST(FitView, HeaderViewIsTakenVerbatimAndClipStillResets)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    for (int i = 0; i < 16; ++i) viewer.headerView[i] = i + 0.5;
    viewer.headerViewGiven = 1;
    viewer.clipPlane[0] = 0.3;  // as a clip drag would leave it
    fitView();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewer.viewMatrix[i], i + 0.5);
    const double clip[4] = {-1, 0, 0, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.clipPlane[i], clip[i]);
}

TEST(FitView, ClipItemKeepsItsOwnShift)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 1);
    const double header[4] = {0, -1, 0, 0.25};  // CLIP 0 1 0 0.25, stored negated
    std::memcpy(viewer.headerClip, header, sizeof header);
    viewer.headerClipGiven = 1;
    fitView();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(viewer.clipPlane[i], header[i]);
}

TEST(MultiplyMatrices, AliasedResultsEqualTheSeparateProduct)
{
    double a[16], b[16];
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
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(intoLeft[i], separate[i]) << "element " << i;
        EXPECT_EQ(intoRight[i], separate[i]) << "element " << i;
        EXPECT_EQ(intoBoth[i], square[i]) << "element " << i;
    }
}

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
    void SetUp() override
    {
        ensureGlutWindow();
        resetViewerState();
    }
};

TEST_F(Reshape, SideThatChangedMostDecides)
{
    struct Case {
        int width, height, side;
    } cases[] = {
        {500, 420, 500}, {420, 500, 500}, {450, 350, 450}, {400, 400, 400}, {300, 390, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        resetViewerState();  // from 400 x 400
        handleReshape(c.width, c.height);
        EXPECT_EQ(viewer.windowWidth, c.side);
        EXPECT_EQ(viewer.windowHeight, c.side);
        EXPECT_EQ(viewer.aspectRatio, 1.0);
        EXPECT_DOUBLE_EQ(viewer.pixelScaleX, 2.8 / c.side);
        EXPECT_DOUBLE_EQ(viewer.pixelScaleY, 2.8 / c.side);
    }
}

TEST_F(Reshape, StartSizeGivesScalesOfSevenThousandths)
{
    handleReshape(400, 400);
    EXPECT_DOUBLE_EQ(viewer.pixelScaleX, 0.007);
    EXPECT_DOUBLE_EQ(viewer.pixelScaleY, 0.007);
}

TEST_F(Reshape, ComparesWithTheStoredSize)
{
    handleReshape(500, 420);  // now 500 x 500
    handleReshape(510, 700);  // height changed by 200, width by 10
    EXPECT_EQ(viewer.windowWidth, 700);
    EXPECT_EQ(viewer.windowHeight, 700);
}

TEST(ViewFile, SavedMatrixReadsBackExactly)
{
    TempDir dir;
    const std::string path = dir.path() + "/view.txt";
    const double saved[16] = {0.1, -2.0 / 3, 1e-300, 3,  std::sqrt(2.0), 0, -0.0, 7e22,
                              1,   2,        3,      -4, 0,              0, 0,    1};
    ASSERT_TRUE(saveViewMatrix(path.c_str(), saved));
    double read[16] = {};
    loadViewFile(path.c_str(), read);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(read[i], saved[i]) << "element " << i;
    EXPECT_FALSE(saveViewMatrix((dir.path() + "/no/such/folder/view.txt").c_str(), saved));
}

TEST(ViewFile, AnythingButSixteenFiniteNumbersEndsTheProgram)
{
    TempDir dir;
    const std::string sixteen = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    struct Case {
        const char* name;
        std::string text;
        bool good;
    } cases[] = {
        {"plain", sixteen, true},
        {"comments and blank lines", "# saved\n\n" + sixteen + "# end\n", true},
        {"fifteen", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0\n", false},
        {"seventeen", sixteen + "1\n", false},
        {"a word", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 one\n", false},
        {"not finite", "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 inf\n", false},
        {"empty", "", false},
        {"a NUL byte", sixteen + std::string(1, '\0'), false},
    };
    installThrowingFatalHook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".txt", c.text);
        double matrix[16] = {};
        try {
            loadViewFile(path.c_str(), matrix);
            EXPECT_TRUE(c.good);
            EXPECT_EQ(matrix[0], 1);
            EXPECT_EQ(matrix[15], 1);
        } catch (const FatalExit& fatal) {
            EXPECT_FALSE(c.good);
            EXPECT_EQ(fatal.exitCode, 1);
            EXPECT_EQ(fatal.message, "meshreel: '" + path + "' does not hold a view matrix of 16 numbers\n");
        }
    }
    try {
        loadViewFile((dir.path() + "/missing.txt").c_str(), nullptr);
        ADD_FAILURE() << "a missing file was read";
    } catch (const FatalExit& fatal) {
        EXPECT_EQ(fatal.exitCode, 1);
        EXPECT_EQ(fatal.message, dir.path() + "/missing.txt: No such file or directory\n");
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
    expectMatrix(viewer.viewMatrix, reinterpret_cast<const double(&)[16]>(c.matrix));
}

INSTANTIATE_TEST_SUITE_P(Boxes, FitFlatBox, testing::ValuesIn(flatBoxCases()),
                         [](const testing::TestParamInfo<FlatBoxCase>& info) { return info.param.name; });

TEST(FitView, ResetKeepsTheTurnFrameZeroChoseWhenLaterFramesWidenTheBox)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 0);
    fitView();
    setBox(0, 0, 0, 4, 2, 2);  // a later frame rose out of the plane
    fitView();
    expectMatrix(viewer.viewMatrix, {0, 0, 0.5, -0.5, 0.5, 0, 0, -1, 0, 0.5, 0, -0.5, 0, 0, 0, 1});
}

TEST(FitView, HeaderViewOfAFlatBoxIsStillTakenVerbatim)
{
    resetViewerState();
    setBox(0, 0, 0, 4, 2, 0);
    for (int i = 0; i < 16; ++i) viewer.headerView[i] = i + 0.5;
    viewer.headerViewGiven = true;
    fitView();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(viewer.viewMatrix[i], i + 0.5);
}
