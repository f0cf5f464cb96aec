// The real binary under an address-space limit, as on a 32-bit system, where the address
// space and not the physical memory bounds the frame cache: the memory report shows what the
// limit leaves, a movie larger than that gets fewer slots than frames, and every frame shows;
// under any limit the program plays or says there is not enough memory, and the graphics
// driver is left room to make its context and to draw.
#include "movie_setup.h"
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Below either build's user space, and above what the program maps before its memory query.
const int64_t CALIBRATION_LIMIT_MB = sizeof(void*) == 4 ? 2048 : 16384;
// The address space the limit of the real run leaves free at the memory query.
const int FREE_MB = 256;

// sh's arguments that run the program under `ulimit -v`, which counts KiB. The threads of the
// pool and of the graphics driver are uncapped, as the user has them: their stacks are part of
// what the limit bounds. The driver starts one a processor online, as the program's estimate
// of its need counts, also where the tests run on fewer (taskset), where it would start fewer.
std::vector<std::string> limitedRun(int64_t limitMb, const std::vector<std::string>& args)
{
    std::vector<std::string> command = {
        "-c",
        "unset MESHREEL_POOL_THREADS && export LP_NUM_THREADS=\"$(getconf _NPROCESSORS_ONLN)\" && ulimit -v " +
            std::to_string(limitMb * 1024) + " && exec \"$0\" \"$@\"",
        MESHREEL_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// The third figure of the memory report; -1 when there is none.
int availableVirtualMb(const std::string& out)
{
    int megabytes = -1;
    const size_t at = out.find("Mbytes of avialable physical memory.\nThere are ");
    if (at != std::string::npos)
        std::sscanf(out.c_str() + out.find('\n', at) + 1,
                    "There are %d total Mbytes of available virtual memory.", &megabytes);
    return megabytes;
}

// A text frame of `vertexCount` vertices, all but three at the origin, and one triangle.
std::string bigFrame(int vertexCount)
{
    std::string text = "OFF\n" + std::to_string(vertexCount) + " 1 0\n1 0 0\n0 1 0\n0 0 1\n";
    text.reserve(text.size() + 6 * size_t(vertexCount) + 16);
    for (int i = 3; i < vertexCount; ++i) text += "0 0 0\n";
    return text + "3 0 1 2 4\n";
}

std::string frameTitle(int frame)
{
    char title[64];
    std::snprintf(title, sizeof title, "meshreel, frame %04d - right click for menu", frame);
    return title;
}

// The address space start-up has mapped by the memory query, in MiB: the limit less the free
// space the report gives. The prescan of a file that is not a surface then ends the run.
int64_t addressSpaceAtQueryMb(const TempDir& dir)
{
    dir.write("none.off", "not a surface\n");
    std::vector<std::string> calibrationArgs = limitedRun(CALIBRATION_LIMIT_MB, {"-m", "none.off"});
    calibrationArgs.insert(calibrationArgs.begin(), "/bin/sh");
    ensurePrivateDisplay();
    const RunResult calibration = runProgram(calibrationArgs, dir.path());
    EXPECT_EQ(calibration.exitCode, 2) << calibration.err;
    const int calibrationFreeMb = availableVirtualMb(calibration.out);
    EXPECT_GT(calibrationFreeMb, FREE_MB) << calibration.out;
    return CALIBRATION_LIMIT_MB - calibrationFreeMb;
}

// A binary frame of a flat grid of m by m squares, two facets each, in the y-z plane.
std::string gridFrame(int m)
{
    std::vector<uint32_t> words = {intWord((m + 1) * (m + 1)), intWord(2 * m * m), intWord(0)};
    for (int y = 0; y <= m; ++y)
        for (int x = 0; x <= m; ++x)
            for (float coordinate : {0.f, float(x) / m, float(y) / m}) words.push_back(floatWord(coordinate));
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < m; ++x) {
            const int a = y * (m + 1) + x, b = a + 1, c = a + m + 1, d = c + 1;
            for (int value : {3, a, b, d, 4, 3, a, d, c, 5}) words.push_back(intWord(value));
        }
    return binaryOff("OFF BINARY\n", words);
}

}  // namespace

TEST(AddressSpace, MovieLargerThanTheFreeAddressSpacePlaysInFewerSlots)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone maps more than any such limit";
#endif
    TempDir dir;
    const int64_t limitMb = addressSpaceAtQueryMb(dir) + FREE_MB;
    ASSERT_FALSE(testing::Test::HasFailure());

    // twelve frames of 1.2 million vertices, 27 MiB of slot each: 330 MiB in all
    const int frameCount = 12;
    dir.write("big.off", bigFrame(1200000));
    std::vector<std::string> args = {"-m"};
    args.insert(args.end(), frameCount, "big.off");
    ViewerWindow viewer("/bin/sh", limitedRun(limitMb, args), dir.path());
    if (!viewer.waitForWindow()) {
        const RunResult ended = viewer.waitForExit();
        FAIL() << "no window; exit code " << ended.exitCode << ", signal " << ended.signal << "\n"
               << ended.out << ended.err;
    }
    EXPECT_TRUE(viewer.waitForTitle(frameTitle(1))) << viewer.title();
    // on to the last frame, then back to the first, which has lost its slot by then
    viewer.pressKeys(std::vector<std::string>(frameCount - 1, "plus"));
    EXPECT_TRUE(viewer.waitForTitle(frameTitle(frameCount))) << viewer.title();
    viewer.pressKeys(std::vector<std::string>(frameCount - 1, "minus"));
    EXPECT_TRUE(viewer.waitForTitle(frameTitle(1))) << viewer.title();
    viewer.pressKeys({"q"});
    const RunResult run = viewer.waitForExit();
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // megabytes are rounded down, in the calibration and here
    const int freeMb = availableVirtualMb(run.out);
    EXPECT_LE(freeMb, FREE_MB + 1) << run.out;
    EXPECT_GE(freeMb, FREE_MB - 8) << run.out;
    int slots = 0, frames = 0, totalMb = 0;
    const size_t at = run.out.find("Allocating ");
    ASSERT_NE(at, std::string::npos) << run.out;
    ASSERT_EQ(std::sscanf(run.out.c_str() + at, "Allocating %d memory frames for %d frames; total %d MB",
                          &slots, &frames, &totalMb),
              3);
    EXPECT_EQ(frames, frameCount);
    EXPECT_GE(slots, 1);
    EXPECT_LT(slots, frameCount);
    EXPECT_LE(totalMb, freeMb * 3 / 4);
}

namespace {

// What a run under a limit must do: where the limit leaves nothing free at the memory query,
// the window took what the driver's context needs, and the program refuses to make it; with
// room for every frame and the driver, the movie plays; in between it plays or says there is
// not enough memory.
enum LimitOutcome { REFUSES_THE_DRIVER, PLAYS_OR_REFUSES, PLAYS };

struct Limit {
    int freeMb;  // at the memory query, about
    LimitOutcome outcome;
};

void PrintTo(const Limit& limit, std::ostream* out)
{
    *out << limit.freeMb << " MB free";
}

// Each limit is a test of its own, so that CTest runs them side by side.
class UnderALimit : public testing::TestWithParam<Limit> {};

TEST_P(UnderALimit, TheMoviePlaysOrThereIsNotEnoughMemory)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone maps more than any such limit";
#endif
    const Limit limit = GetParam();
    TempDir dir;
    const int64_t inUseMb = addressSpaceAtQueryMb(dir);
    ASSERT_FALSE(testing::Test::HasFailure());
    // four frames of 180,000 facets: 7 MB of slot each, and 11 MB of file and depth-sort
    // buffers; drawing one takes the driver some 80 to 100 MB more
    const int frameCount = 4;
    for (int i = 0; i < frameCount; ++i) dir.write("movie/f" + std::to_string(i) + ".off", gridFrame(300));
    ViewerWindow viewer("/bin/sh", limitedRun(inUseMb + limit.freeMb, {"movie"}), dir.path());
    bool played = false;
    if (viewer.waitForWindow() && viewer.waitForTitle(frameTitle(1))) {
        // every frame, blended too, then back to the first
        viewer.pressKeys(std::vector<std::string>(frameCount - 1, "plus"));
        played = viewer.waitForTitle(frameTitle(frameCount));
        EXPECT_TRUE(played) << viewer.title();
        viewer.pressKeys({"T"});
        viewer.pressKeys(std::vector<std::string>(frameCount - 1, "minus"));
        EXPECT_TRUE(viewer.waitForTitle(frameTitle(1))) << viewer.title();
        viewer.pressKeys({"q"});
    }
    const RunResult run = viewer.waitForExit();
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_FALSE(run.timedOut);
    const bool driverRefused =
        run.err.find("\nmeshreel error: not enough memory for the graphics driver: it needs about ") !=
        std::string::npos;
    const bool frameRefused =
        run.err.find("\nmeshreel error: not enough memory for one frame: the largest frame needs ") !=
        std::string::npos;
    switch (limit.outcome) {
    case REFUSES_THE_DRIVER:
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(driverRefused) << run.err;
        break;
    case PLAYS:
        EXPECT_TRUE(played);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        break;
    case PLAYS_OR_REFUSES:
        if (run.exitCode != 0) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_TRUE(driverRefused || frameRefused) << run.err;
        } else {
            EXPECT_TRUE(played);
        }
        break;
    }
}

// So few that not every worker thread finds room for its stack, none, too little for the
// graphics driver to make its context, where the whole movie fits three quarters of the space
// but leaves the driver too little to draw, then a slot or two, then all frames; last so much
// that the driver of a machine of as many processors as llvmpipe uses has room, and the movie
// plays.
const Limit LIMITS[] = {
    {-300, REFUSES_THE_DRIVER}, {-250, REFUSES_THE_DRIVER}, {-150, REFUSES_THE_DRIVER}, {-50, REFUSES_THE_DRIVER},
    {0, REFUSES_THE_DRIVER},    {40, PLAYS_OR_REFUSES},     {50, PLAYS_OR_REFUSES},     {60, PLAYS_OR_REFUSES},
    {70, PLAYS_OR_REFUSES},     {80, PLAYS_OR_REFUSES},     {90, PLAYS_OR_REFUSES},     {100, PLAYS_OR_REFUSES},
    {120, PLAYS_OR_REFUSES},    {150, PLAYS_OR_REFUSES},    {180, PLAYS_OR_REFUSES},    {186, PLAYS_OR_REFUSES},
    {195, PLAYS_OR_REFUSES},    {205, PLAYS_OR_REFUSES},    {215, PLAYS_OR_REFUSES},    {260, PLAYS_OR_REFUSES},
    {1024, PLAYS},
};

std::string limitName(const testing::TestParamInfo<Limit>& info)
{
    return info.param.freeMb < 0 ? "Minus" + std::to_string(-info.param.freeMb) + "MbFree"
                                 : std::to_string(info.param.freeMb) + "MbFree";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sweep, UnderALimit, testing::ValuesIn(LIMITS), limitName);
