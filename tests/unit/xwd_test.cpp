// The test harness's reader of window captures: XWD ZPixmap in the layouts X servers send.
#include "viewer_window.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Appends the high byte first; makeXwd uses it for the header words even when the pixels are least
// significant byte first.
void putBigEndian(std::string& bytes, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char(value >> shift));
}

// A two-pixel image, (10, 20, 30) then (200, 100, 50), as xwd writes it: a 100-byte header
// and a window name, two colour map entries, then rows padded to 4 bytes.
std::string makeXwd(int bitsPerPixel, bool mostSignificantFirst)
{
    const std::string name = "w";
    // The first word counts the name too, 101 here, so a reader that assumed 100 would start one
    // byte early.
    const uint32_t header[25] = {
        uint32_t(100 + name.size()), 7, 2, 24, 2, 1, 0, mostSignificantFirst ? 1u : 0u, 32,
        mostSignificantFirst ? 1u : 0u, 32, uint32_t(bitsPerPixel), 8, 4,
        0xff0000, 0xff00, 0xff, 8, 2, 2, 2, 1, 0, 0, 0};
    std::string bytes;
    for (uint32_t word : header) putBigEndian(bytes, word);
    bytes += name;
    // Two blank 12-byte entries, which the reader has to step over to reach the pixels.
    bytes += std::string(2 * 12, '\0');
    const uint32_t pixels[2] = {0x0a141e, 0xc86432};
    for (uint32_t pixel : pixels) {
        const int size = bitsPerPixel / 8;
        for (int i = 0; i < size; ++i) {
            // At 24 bits, 0x0a141e goes out as 0a 14 1e with shifts 16, 8, 0, or as 1e 14 0a with
            // shifts 0, 8, 16.
            const int shift = mostSignificantFirst ? 8 * (size - 1 - i) : 8 * i;
            bytes.push_back(char(pixel >> shift));
        }
    }
    // Fills the row to the 8 bytes the header gives: two bytes at 24 bits, none at 32.
    bytes.resize(bytes.size() + (8 - 2 * size_t(bitsPerPixel / 8)), '\0');
    return bytes;
}

}  // namespace

TEST(Xwd, ReadsBothDepthsInBothByteOrders)
{
    for (int bits : {24, 32})
        for (bool msbFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, msb first " << msbFirst);
            const Image image = parseXwd(makeXwd(bits, msbFirst));
            ASSERT_EQ(image.width, 2);
            ASSERT_EQ(image.height, 1);
            EXPECT_EQ(image.at(0, 0).red, 10);
            EXPECT_EQ(image.at(0, 0).green, 20);
            EXPECT_EQ(image.at(0, 0).blue, 30);
            EXPECT_EQ(image.at(1, 0).red, 200);
            EXPECT_EQ(image.at(1, 0).green, 100);
            EXPECT_EQ(image.at(1, 0).blue, 50);
        }
}

TEST(Xwd, RefusesShortData)
{
    std::string bytes = makeXwd(32, false);
    // The byte dropped is the unused top byte of the last pixel, so the length alone must cause
    // the refusal, though every colour byte is present.
    bytes.resize(bytes.size() - 1);
    EXPECT_THROW(parseXwd(bytes), std::runtime_error);
    EXPECT_THROW(parseXwd("short"), std::runtime_error);
}
