// `cmake --install` into a fresh prefix puts meshreel-import and its manual page beside the
// viewer's, and the installed program runs.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

// Installs the build tree into an empty folder with CMake's own command, then looks for the
// program and its manual page there and runs the installed copy.
std::string readWholeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

TEST(ImportInstall, PutsTheImporterAndItsManualPageUnderThePrefix)
{
    TempDir prefix;
    const RunResult install =
        runProgram({CMAKE_COMMAND, "--install", MESHREEL_BUILD_DIR, "--prefix", prefix.path()}, "", 120);
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    const std::string program = prefix.path() + "/bin/meshreel-import";
    struct stat info;
    // An ASSERT, because `info` holds a mode to test only when stat succeeds.
    ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    const std::string manualPage = readWholeFile(prefix.path() + "/share/man/man1/meshreel-import.1");
    // readWholeFile gives an empty string for a file it cannot open, so without this check two
    // missing pages would compare as equal.
    EXPECT_FALSE(manualPage.empty());
    EXPECT_EQ(manualPage, readWholeFile(MESHREEL_SOURCE_DIR "/meshreel-import.1"));

    const RunResult run = runProgram({program, "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "meshreel-import version 1.2.1\n");
}
