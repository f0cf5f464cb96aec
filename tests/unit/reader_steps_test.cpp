// The steps both readers share: a fatal error caught by the hook, as the tests and fuzz
// targets catch it, leaves no file of the reader's open.
#include "movie_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

namespace {

// Counts the entries of /proc/self/fd, which include "." and ".." and the descriptor opendir
// itself holds. The number is therefore too high by a constant, and only the difference between
// two calls means anything.
int countOpenFiles()
{
    DIR* folder = opendir("/proc/self/fd");
    int count = 0;
    while (readdir(folder)) ++count;
    // Without this each call would leave a descriptor open and raise the next count by one.
    closedir(folder);
    return count;
}

}  // namespace

TEST(ReaderSteps, FatalErrorsCaughtByTheHookLeaveNoFileOpen)
{
    TempDir dir;
    std::vector<uint32_t> badCorner = triangleWords(false);
    badCorner[14] = intWord(3);  // the facet's third corner, one past the last vertex
    // Announces one facet but leaves its line to the rows. The valid corners are 0 to 2, so 3 is
    // the first one out of range.
    const std::string triangle = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n";
    struct Case {
        const char* name;
        std::string content;
        // Passed on to openTestMovie. The row with a BINARY header keeps it 0, so there the header
        // alone makes the file binary.
        int binaryInput;
        int exitCode;
    } cases[] = {
        {"text without OFF", "junk\n", 0, 2},
        {"text without counts", "OFF\n3 1\n", 0, 2},
        {"text with negative counts", "OFF\n-1 0 0\n", 0, 2},
        {"text with a short CLIP", "OFF CLIP 1 0\n0 0 0\n", 0, 5},
        {"text facet corner past the last vertex", triangle + "3 0 1 3 4\n", 0, 1},
        {"text facet colour 16", triangle + "3 0 1 2 16\n", 0, 1},
        {"text edge colour 16", "OFF\n2 0 1\n0 0 0\n1 0 0\n2 0 1 16\n", 0, 1},
        {"BINARY line with a wrong length", binaryOff("OFF BINARY\n", {intWord(1), intWord(0), intWord(0)}), 0, 10},
        {"binary without OFF", binaryOff("junk\n", triangleWords(false)), 1, 2},
        {"binary with a short CLIP", binaryOff("OFF CLIP 1\n", triangleWords(false)), 1, 5},
        {"binary with a wrong length", binaryOff("OFF\n", triangleWords(true)), 1, 10},
        {"binary facet corner past the last vertex", binaryOff("OFF\n", badCorner), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write("frame.off", c.content);
        // Taken once the test's own file is written, so a difference can only come from the
        // reader.
        const int before = countOpenFiles();
        // Opening and loading share one hook, so a row may fail in either stage.
        const FatalExit fatal = fatalExitOf([&] {
            openTestMovie({path}, c.binaryInput);
            makeFrameResident(0);
        });
        EXPECT_EQ(fatal.exitCode, c.exitCode);
        EXPECT_EQ(countOpenFiles(), before);
    }
}

TEST(ReaderSteps, NameThatBecameAFifoIsRefusedAtTheFullLoadWithoutWaiting)
{
    // a plain open of a FIFO no one writes to would wait for ever
    for (int binaryInput : {0, 1}) {
        SCOPED_TRACE(binaryInput ? "binary" : "text");
        TempDir dir;
        const std::string path =
            dir.write("frame.off", binaryInput ? binaryOff("OFF\n", triangleWords(false)) : "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n");
        // The name is still a regular file here, so opening the movie succeeds and the refusal has
        // to come from the full load.
        openTestMovie({path}, binaryInput);
        // mkfifo fails on a name that exists, so the file goes first.
        ASSERT_EQ(std::remove(path.c_str()), 0);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        // Counted after the movie is opened, so the comparison covers the full load alone.
        const int before = countOpenFiles();
        const FatalExit fatal = fatalExitOf([] { makeFrameResident(0); });
        EXPECT_EQ(fatal.exitCode, 1);
        EXPECT_EQ(fatal.message, path + ": Not a regular file\n");
        EXPECT_EQ(countOpenFiles(), before);
    }
}
