// The real binary's command line: banner, every failure's lines and exit code, and GLUT's
// own options kept away from the option scan.
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

const std::string USAGE =
    "Usage:  meshreel filelist\n   where filelist is a list of off images or binary off images.\n";

RunResult runMeshreel(std::vector<std::string> args, const std::string& workingDirectory = "")
{
    ensurePrivateDisplay();
    args.insert(args.begin(), MESHREEL_BINARY);
    return runProgram(args, workingDirectory);
}

}  // namespace

TEST(CommandLine, FailuresPrintTheirLinesAndExitCodes)
{
    TempDir dir;
    dir.makeDirectory("empty");
    dir.write("later.off", "OFF\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {"lone hyphen", {"-"}, 100, "Unknown option.\n" + USAGE},
        {"unknown option before names", {"-x", "later.off"}, 100, "Unknown option.\n" + USAGE},
        {"unknown option after a good one", {"-b", "-z"}, 100, "Unknown option.\n" + USAGE},
        {"no arguments", {}, 1, "No image files on command line.\n" + USAGE},
        {"options only", {"-b", "-m"}, 1, "No image files on command line.\n" + USAGE},
        {"first name missing", {"missing.off", "later.off"}, 3, "meshreel: Cannot find 'missing.off'\n"},
        {"empty directory", {"empty"}, 2, "\nmeshreel: Cannot find any image files (*.off*) in 'empty'\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = runMeshreel(c.args, dir.path());
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, BANNER + c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST(CommandLine, GlutOptionsNeverReachTheOptionScan)
{
    TempDir dir;
    // -geometry is GLUT's: glutInit removes it with its value, so only the empty list remains
    const RunResult run = runMeshreel({"-geometry", "300x300", "-m"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, BANNER + "No image files on command line.\n" + USAGE);
}
