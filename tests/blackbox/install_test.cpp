// `cmake --install` into a fresh prefix, and the Debian package unpacked into a fresh root: the
// programs and their manual pages land in the usual places, and the installed programs run.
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

// The programs under `root`/bin run as built, with their pages under `root`/share/man/man1.
void expectInstalledUnder(const std::string& root)
{
    for (const InstalledProgram& expected : installedPrograms()) {
        SCOPED_TRACE(expected.name);
        const std::string program = root + "/bin/" + expected.name;
        struct stat info;
        ASSERT_EQ(stat(program.c_str(), &info), 0) << program;
        EXPECT_TRUE(info.st_mode & S_IXUSR);
        const std::string page = "/" + expected.name + ".1";
        const std::string manualPage = readFile(root + "/share/man/man1" + page);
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

// The packages a control field names, each alternative group as one entry.
std::vector<std::string> dependencyGroups(const std::string& field)
{
    std::vector<std::string> groups;
    std::stringstream list(field);
    for (std::string group; std::getline(list, group, ',');) {
        group.erase(0, group.find_first_not_of(' '));
        groups.push_back(group);
    }
    return groups;
}

// Whether a package of the group (such as "libglut3.12 (>= 3.4.0)" or "a | b") is installed.
bool someInstalled(const std::string& group)
{
    std::stringstream alternatives(group);
    for (std::string alternative; std::getline(alternatives, alternative, '|');) {
        std::stringstream words(alternative);
        std::string name;
        words >> name;
        const RunResult query = runProgram({"dpkg-query", "-W", "-f", "${Status}", name});
        if (query.exitCode == 0 && query.out.find("ok installed") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

TEST(Install, PutsTheProgramAndItsManualPageUnderThePrefix)
{
    TempDir prefix;
    const RunResult install =
        runProgram({CMAKE_COMMAND, "--install", MESHREEL_BUILD_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
    expectInstalledUnder(prefix.path());
}

// The Debian package of this tree: its control fields, dependencies this machine satisfies, as
// it has every package the build used, and its files unpacked into a fresh root, which run.
TEST(Install, DebianPackageHoldsWhatRunsAndNamesItsDependencies)
{
#ifndef MESHREEL_PACKAGE_CHECK
    GTEST_SKIP() << "the package is made from the normal tree, without sanitizers, for this machine's architecture";
#else
    TempDir work;
    const RunResult pack = runProgram(
        {CPACK_COMMAND, "-G", "DEB", "--config", MESHREEL_BUILD_DIR "/CPackConfig.cmake", "-B", work.path()}, "", 120);
    ASSERT_EQ(pack.exitCode, 0) << pack.out << pack.err;
    std::string architecture = runProgram({"dpkg", "--print-architecture"}).out;
    architecture.erase(architecture.find_last_not_of('\n') + 1);
    const std::string deb = work.path() + "/meshreel_" + PROGRAM_VERSION + "_" + architecture + ".deb";
    const RunResult fields = runProgram({"dpkg-deb", "-f", deb, "Package", "Version", "Depends", "Recommends"});
    ASSERT_EQ(fields.exitCode, 0) << fields.err;
    EXPECT_NE(fields.out.find("Package: meshreel\nVersion: " + std::string(PROGRAM_VERSION) + "\n"), std::string::npos)
        << fields.out;
    EXPECT_NE(fields.out.find("\nRecommends: ffmpeg, xvfb\n"), std::string::npos) << fields.out;
    const size_t depends = fields.out.find("Depends: ");
    ASSERT_NE(depends, std::string::npos) << fields.out;
    const std::string dependsLine = fields.out.substr(depends + 9, fields.out.find('\n', depends) - depends - 9);
    for (const char* library : {"libglut3.12", "libpng16-16", "libx11-6", "libstdc++6"})
        EXPECT_NE(dependsLine.find(library), std::string::npos) << dependsLine;
    for (const std::string& group : dependencyGroups(dependsLine)) EXPECT_TRUE(someInstalled(group)) << group;

    const std::string root = work.makeDirectory("root");
    const RunResult unpack = runProgram({"dpkg-deb", "-x", deb, root});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    expectInstalledUnder(root + "/usr");
#endif
}
