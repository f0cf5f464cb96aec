// The antialiased picture: each block of n x n pixels of a picture drawn n times larger
// averaged into one pixel, in linear light. A pixel a border crosses then sends the light its
// two sides would send together; the mean of the stored sRGB values would be darker, half
// blue and half yellow coming out grey 128 instead of 188, a dark seam along such borders.
#include "export/export.h"

#include "core/worker_pool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Light in 16 bits for each sRGB byte, and back: the 16-bit steps are fine enough that a
// block of one colour gives that colour back exactly.
static constexpr int LINEAR_LEVELS = 65536;

static double decodeSrgb(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

static double encodeSrgb(double light)
{
    return light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
}

struct LightTables {
    uint16_t light[256];
    std::vector<unsigned char> srgb;  // LINEAR_LEVELS entries
};

static const LightTables& lightTables()
{
    static const LightTables tables = [] {
        LightTables made;
        for (int byte = 0; byte < 256; ++byte)
            made.light[byte] = uint16_t(std::lround(decodeSrgb(byte / 255.0) * (LINEAR_LEVELS - 1)));
        made.srgb.resize(LINEAR_LEVELS);
        for (int level = 0; level < LINEAR_LEVELS; ++level)
            made.srgb[size_t(level)] = (unsigned char)std::lround(encodeSrgb(double(level) / (LINEAR_LEVELS - 1)) * 255);
        return made;
    }();
    return tables;
}

static uint32_t loadPixel(const unsigned char* at)
{
    uint32_t pixel;
    std::memcpy(&pixel, at, 4);
    return pixel;
}

// True when the n x n block at `from` (rows `stride` bytes apart) is one colour, as the
// background and the inside of a facet are: its pixel is then that colour, as it stands.
static bool isUniformBlock(const unsigned char* from, size_t stride, int n)
{
    if (n == 2) {
        // the common case in two 8-byte words, alpha aside
        const uint64_t colours = 0x00FFFFFF00FFFFFFull;
        uint64_t top, bottom;
        std::memcpy(&top, from, 8);
        std::memcpy(&bottom, from + stride, 8);
        top &= colours;
        return top == (bottom & colours) && uint32_t(top) == uint32_t(top >> 32);
    }
    const uint32_t first = loadPixel(from) | 0xFF000000u;
    for (int dy = 0; dy < n; ++dy)
        for (int dx = 0; dx < n; ++dx)
            if ((loadPixel(from + size_t(dy) * stride + size_t(dx) * 4) | 0xFF000000u) != first) return false;
    return true;
}

// One row of the picture from n rows of the large one, counted from the bottom as OpenGL
// counts them, into the picture's row from the top; where the overlay's pixel is opaque, it
// is taken instead.
static void averageRow(const PixelBlocks& blocks, int row, const LightTables& tables)
{
    const int side = blocks.side, n = blocks.n;
    const size_t stride = size_t(side) * size_t(n) * 4;
    const uint32_t samples = uint32_t(n * n);
    const unsigned char* block = blocks.large + size_t(row) * size_t(n) * stride;
    const unsigned char* over = blocks.overlay ? blocks.overlay + size_t(row) * size_t(side) * 4 : nullptr;
    unsigned char* to = blocks.rgb + size_t(side - 1 - row) * size_t(side) * 3;
    for (int x = 0; x < side; ++x, to += 3, block += size_t(n) * 4) {
        if (over && over[4 * x + 3] == 255) {
            std::memcpy(to, over + 4 * x, 3);
            continue;
        }
        if (isUniformBlock(block, stride, n)) {
            std::memcpy(to, block, 3);
            continue;
        }
        uint32_t sum[3] = {0, 0, 0};
        for (int dy = 0; dy < n; ++dy) {
            const unsigned char* from = block + size_t(dy) * stride;
            for (int dx = 0; dx < n; ++dx, from += 4)
                for (int c = 0; c < 3; ++c) sum[c] += tables.light[from[c]];
        }
        for (int c = 0; c < 3; ++c) to[c] = tables.srgb[(sum[c] + samples / 2) / samples];
    }
}

void averagePixelBlocks(const PixelBlocks& blocks)
{
    const LightTables& tables = lightTables();
    // pieces of a few rows each, so that the pool's threads share the work evenly
    const int rowsPerPiece = 8;
    const int64_t pieces = (blocks.side + rowsPerPiece - 1) / rowsPerPiece;
    runPieces(pieces, [&](int64_t piece) {
        const int end = std::min(blocks.side, int(piece + 1) * rowsPerPiece);
        for (int row = int(piece) * rowsPerPiece; row < end; ++row) averageRow(blocks, row, tables);
    });
}
