// The binary OFF frame of an imported mesh, written under a temporary name and renamed when
// complete, so an interrupted or failed conversion never leaves a partial frame to be played.
#include "import/import.h"

#include "core/palette.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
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

// The whole file in memory, words in this machine's order, which the viewer tells apart.
static std::vector<unsigned char> encodeFrame(const ImportedMesh& mesh, bool paletteColors)
{
    const auto [colored, trueColor, opacity] = chooseFrameStyle(mesh, paletteColors);
    const std::string header = std::string("OFF BINARY") + (trueColor ? " TRUECOLOR" : "") +
                               (opacity ? " OPACITY" : "") + mesh.headerItems + "\n";
    const int64_t triangleCount = int64_t(mesh.triangles.size() / 3);
    std::vector<unsigned char> bytes(header.size() + 12 + 4 * mesh.vertices.size() +
                                     size_t(triangleCount) * (opacity ? 24 : 20));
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
    return bytes;
}

// path/.name.part beside path/name.off: hidden, and not a name the viewer takes for a frame
static std::string makeTemporaryPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(nameStart);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".off") == 0) name.resize(name.size() - 4);
    return path.substr(0, nameStart) + "." + name + ".part";
}

void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path)
{
    const std::vector<unsigned char> bytes = encodeFrame(mesh, paletteColors);
    const std::string temporary = makeTemporaryPath(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) refuseInput("%s: %s", temporary.c_str(), std::strerror(errno));
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    if (receivedStopSignal() != 0) {
        // the run is ending: a frame not yet under its name is not left half-made
        std::fclose(file);
        std::remove(temporary.c_str());
        refuseInput("%s: stopped", path.c_str());
    }
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : writeError;
        std::remove(temporary.c_str());
        refuseInput("%s: %s", path.c_str(), std::strerror(error));
    }
}
