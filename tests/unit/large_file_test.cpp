// Files past 2 GiB on every build: their lengths are measured in 64 bits, also where a long
// has 32.
#include "movie_fixture.h"

#include <filesystem>

TEST(LargeFiles, BinaryPrescanMeasuresAFilePastTwoGigabytes)
{
    TempDir dir;
    // 2.4 GB of edges, whose 1.8 GB slot a 32-bit build can still address
    const int edgeCount = 150000000;
    const std::string firstLine = "OFF BINARY\n";
    const std::string path = dir.write("big.off", binaryOff(firstLine, {intWord(0), intWord(0), intWord(edgeCount)}));
    const int64_t length = int64_t(firstLine.size()) + 12 + 16 * int64_t(edgeCount);
    std::filesystem::resize_file(path, uintmax_t(length));  // sparse: takes no disk space
    startMovie({path});
    prescanBinaryOff(path.c_str(), 0);
    EXPECT_EQ(frameTable[0].fileLength, length);
    EXPECT_EQ(frameTable[0].edgeCount, edgeCount);
    EXPECT_EQ(frameTable[0].swapBytes, 0);
}
