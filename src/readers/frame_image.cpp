// The binary OFF frame of a triangulated mesh, made in memory: the viewer loads it as it
// loads a frame file, and meshreel-import writes it to disk.
#include "readers/readers.h"

#include "core/palette.h"

#include <cstring>

int findNearestPaletteIndex(uint32_t color)
{
    const float rgb[3] = {float(color >> 24) / 255, float(color >> 16 & 0xFF) / 255, float(color >> 8 & 0xFF) / 255};
    int nearest = 0;
    float nearestDistance = 4;
    for (int entry = 0; entry < PALETTE_SIZE; ++entry) {
        float distance = 0;
        for (int k = 0; k < 3; ++k) distance += (rgb[k] - palette[entry][k]) * (rgb[k] - palette[entry][k]);
        if (distance < nearestDistance) nearest = entry, nearestDistance = distance;
    }
    return nearest;
}

static bool hasTranslucentColor(const std::vector<uint32_t>& colors)
{
    for (uint32_t color : colors)
        if ((color & 0xFF) != 0xFF) return true;
    return false;
}

FrameStyle chooseFrameStyle(const ImportedMesh& mesh, bool paletteColors)
{
    const bool colored = !mesh.triangleColors.empty();
    return {colored, colored && !paletteColors, hasTranslucentColor(mesh.triangleColors)};
}

static unsigned char* putWord(unsigned char* at, const void* word)
{
    std::memcpy(at, word, 4);
    return at + 4;
}

std::vector<unsigned char> encodeFrameImage(const ImportedMesh& mesh, bool paletteColors)
{
    const auto [colored, trueColor, opacity] = chooseFrameStyle(mesh, paletteColors);
    const bool placed = !mesh.vertexPlaces.empty();
    const std::string header = std::string("OFF BINARY") + (trueColor ? " TRUECOLOR" : "") +
                               (opacity ? " OPACITY" : "") + (placed ? " VERTEX_PLACES " + mesh.placeMap : "") +
                               mesh.headerItems + "\n";
    const int64_t triangleCount = int64_t(mesh.triangles.size() / 3);
    std::vector<unsigned char> bytes(header.size() + 12 + 4 * mesh.vertices.size() +
                                     size_t(triangleCount) * (opacity ? 24 : 20) + 4 * mesh.vertexPlaces.size());
    std::memcpy(bytes.data(), header.data(), header.size());
    unsigned char* at = bytes.data() + header.size();
    const int counts[3] = {int(mesh.vertices.size() / 3), int(triangleCount), 0};
    for (const int& count : counts) at = putWord(at, &count);
    std::memcpy(at, mesh.vertices.data(), 4 * mesh.vertices.size());
    at += 4 * mesh.vertices.size();
    const int cornerCount = 3;
    for (int64_t t = 0; t < triangleCount; ++t) {
        at = putWord(at, &cornerCount);
        std::memcpy(at, &mesh.triangles[size_t(3 * t)], 12);
        at += 12;
        const uint32_t color = colored ? mesh.triangleColors[size_t(t)] : DEFAULT_FACET_COLOR;
        const int paletteIndex = !colored ? DEFAULT_PALETTE_INDEX : trueColor ? 0 : findNearestPaletteIndex(color);
        // with OPACITY the opacity word is the alpha the viewer takes; the colour keeps its own too
        at = putWord(at, trueColor ? static_cast<const void*>(&color) : &paletteIndex);
        const float alpha = float(color & 0xFF) / 255;
        if (opacity) at = putWord(at, &alpha);
    }
    // no edges, then the places
    if (placed) std::memcpy(at, mesh.vertexPlaces.data(), 4 * mesh.vertexPlaces.size());
    return bytes;
}
