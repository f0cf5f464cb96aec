// The real binary under an address-space limit, as on a 32-bit system, where the address
// space and not the physical memory bounds the frame cache: the memory report shows what the
// limit leaves, a movie larger than that gets fewer slots than frames, and every frame shows.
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

// sh's arguments that run the program under `ulimit -v`, which counts KiB.
std::vector<std::string> limitedRun(int64_t limitMb, const std::vector<std::string>& args)
{
    std::vector<std::string> command = {
        "-c", "ulimit -v " + std::to_string(limitMb * 1024) + " && exec \"$0\" \"$@\"", MESHREEL_BINARY};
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

}  // namespace

TEST(AddressSpace, MovieLargerThanTheFreeAddressSpacePlaysInFewerSlots)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer's shadow memory alone maps more than any such limit";
#endif
    TempDir dir;
    // what start-up has mapped by the memory query: the limit less the free space reported;
    // the prescan of a file that is not a surface then ends the run
    dir.write("none.off", "not a surface\n");
    std::vector<std::string> calibrationArgs = limitedRun(CALIBRATION_LIMIT_MB, {"-m", "none.off"});
    calibrationArgs.insert(calibrationArgs.begin(), "/bin/sh");
    const RunResult calibration = runProgram(calibrationArgs, dir.path());
    ASSERT_EQ(calibration.exitCode, 2) << calibration.err;
    const int calibrationFreeMb = availableVirtualMb(calibration.out);
    ASSERT_GT(calibrationFreeMb, FREE_MB) << calibration.out;
    const int64_t limitMb = CALIBRATION_LIMIT_MB - calibrationFreeMb + FREE_MB;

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
