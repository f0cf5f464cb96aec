// `cmake --install` into a fresh prefix: the programs and their manual pages land in the usual
// places, and the installed programs run.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// What an installed program prints when run with `args`.
struct InstalledProgram {
    std::string name;  // under bin/, and its page name.1 under share/man/man1/
    std::vector<std::string> args;
    int exitCode;
    std::string out;
    std::string err;
};

std::vector<InstalledProgram> installedPrograms()
{
    std::vector<InstalledProgram> programs = {
        {"meshreel", {}, 1, "",
         BANNER +
         "No image files on command line.\n"
         "Usage:  meshreel filelist\n"
         "   where filelist is a list of off images or binary off images.\n"},
    };
#ifdef MESHREEL_IMPORT_BUILT
    programs.push_back({"meshreel-import", {"--version"}, 0, std::string("meshreel-import version ") + PROGRAM_VERSION + "\n", ""});
#endif
    return programs;
}

}  // namespace

TEST(Install, PutsTheProgramAndItsManualPageUnderThePrefix)
{
    TempDir prefix;
    const RunResult install =
        runProgram({CMAKE_COMMAND, "--install", MESHREEL_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

    for (const InstalledProgram& expected : installedPrograms()) {
        SCOPED_TRACE(expected.name);
        const std::string program = prefix.path() + "/bin/" + expected.name;
        struct stat info;
        ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
        EXPECT_TRUE(info.st_mode & S_IXUSR);
        const std::string page = "/" + expected.name + ".1";
        const std::string manualPage = readFile(prefix.path() + "/share/man/man1" + page);
        EXPECT_FALSE(manualPage.empty());
        EXPECT_EQ(manualPage, readFile(MESHREEL_SOURCE_DIR + page));

        std::vector<std::string> args = expected.args;
        args.insert(args.begin(), program);
        ensurePrivateDisplay();
        const RunResult run = runProgram(args);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, expected.exitCode);
        EXPECT_EQ(run.err, expected.err);
        EXPECT_EQ(run.out, expected.out);
    }
}
