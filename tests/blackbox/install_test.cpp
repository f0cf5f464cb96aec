// `cmake --install` into a fresh prefix: the programs and their manual pages land in the usual
// places, and the installed programs run.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

}  // namespace

TEST(Install, PutsTheProgramAndItsManualPageUnderThePrefix)
{
    TempDir prefix;
    const RunResult install =
        runProgram({CMAKE_COMMAND, "--install", MESHREEL_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    const std::string program = prefix.path() + "/bin/meshreel";
    struct stat info;
    ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    const std::string manualPage = readFile(prefix.path() + "/share/man/man1/meshreel.1");
    EXPECT_FALSE(manualPage.empty());
    EXPECT_EQ(manualPage, readFile(MESHREEL_SOURCE_DIR "/meshreel.1"));

    const RunResult run = runProgram({program});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "meshreel version 1.2.1\n"
              "No image files on command line.\n"
              "Usage:  meshreel filelist\n"
              "   where filelist is a list of off images or binary off images.\n");
    EXPECT_EQ(run.out, "");
}

#ifdef MESHREEL_IMPORT_BUILT
TEST(Install, PutsTheImporterAndItsManualPageUnderThePrefix)
{
    TempDir prefix;
    const RunResult install =
        runProgram({CMAKE_COMMAND, "--install", MESHREEL_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    const std::string program = prefix.path() + "/bin/meshreel-import";
    struct stat info;
    ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    const std::string manualPage = readFile(prefix.path() + "/share/man/man1/meshreel-import.1");
    EXPECT_FALSE(manualPage.empty());
    EXPECT_EQ(manualPage, readFile(MESHREEL_SOURCE_DIR "/meshreel-import.1"));

    const RunResult run = runProgram({program, "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "meshreel-import version 1.2.1\n");
}
#endif
