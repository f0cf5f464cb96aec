// The mesh every reader fills: colour packing, the refusal of a bad file, and triangulation.
#include "import/import.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

void refuseInput(const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    throw InputRefused{message};
}

uint32_t packColor(int red, int green, int blue, int alpha)
{
    return uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 | uint32_t(alpha);
}

static int floatToByte(float component)
{
    // a NaN fails both comparisons and ends as 0
    const float clamped = component > 1.0f ? 1.0f : component >= 0.0f ? component : 0.0f;
    return int(clamped * 255.0f + 0.5f);
}

uint32_t packFloatColor(float red, float green, float blue, float alpha)
{
    return packColor(floatToByte(red), floatToByte(green), floatToByte(blue), floatToByte(alpha));
}

void noteIgnored(ImportedMesh& mesh, const std::string& what)
{
    if (std::find(mesh.ignored.begin(), mesh.ignored.end(), what) == mesh.ignored.end())
        mesh.ignored.push_back(what);
}

void checkCorners(const ImportedMesh& mesh, const char* path)
{
    const int64_t vertexCount = int64_t(mesh.vertices.size() / 3);
    for (size_t k = 0; k < mesh.corners.size(); ++k) {
        if (mesh.corners[k] < 0 || mesh.corners[k] >= vertexCount)
            refuseInput("%s: a face has a corner outside its %lld vertices", path, (long long)vertexCount);
    }
}

// A fan from each face's first corner, which is right for the convex polygons files hold.
static void fanFaces(ImportedMesh& mesh, bool faceColored)
{
    mesh.triangles.clear();
    mesh.triangles.reserve(mesh.corners.size());
    int64_t start = 0;
    for (size_t face = 0; face < mesh.faceEnds.size(); ++face) {
        const int64_t end = mesh.faceEnds[face];
        if (end - start < 3) ++mesh.droppedFaces;
        for (int64_t corner = start + 1; corner + 1 < end; ++corner) {
            mesh.triangles.insert(mesh.triangles.end(),
                                  {mesh.corners[size_t(start)], mesh.corners[size_t(corner)], mesh.corners[size_t(corner + 1)]});
            if (faceColored) mesh.triangleColors.push_back(mesh.faceColors[face]);
        }
        start = end;
    }
}

// Each channel the rounded mean of the three corners' channels.
static uint32_t meanColor(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t mean = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = (a >> shift & 0xFF) + (b >> shift & 0xFF) + (c >> shift & 0xFF);
        mean |= (sum + 1) / 3 << shift;
    }
    return mean;
}

static bool hasOnlyTriangles(const ImportedMesh& mesh)
{
    for (size_t face = 0; face < mesh.faceEnds.size(); ++face)
        if (mesh.faceEnds[face] != 3 * int64_t(face + 1)) return false;
    return true;
}

void triangulateFaces(ImportedMesh& mesh)
{
    const bool faceColored = !mesh.faceColors.empty();
    const bool vertexColored = !faceColored && !mesh.vertexColors.empty();
    mesh.triangleColors.clear();
    if (hasOnlyTriangles(mesh)) {
        // the usual file: its faces are the triangles, with their colours
        mesh.triangles = std::move(mesh.corners);
        if (faceColored) mesh.triangleColors = std::move(mesh.faceColors);
    } else {
        fanFaces(mesh, faceColored);
    }
    if (vertexColored) {
        const std::vector<int>& t = mesh.triangles;
        mesh.triangleColors.resize(t.size() / 3);
        for (size_t k = 0; k < mesh.triangleColors.size(); ++k)
            mesh.triangleColors[k] =
                meanColor(mesh.vertexColors[size_t(t[3 * k])], mesh.vertexColors[size_t(t[3 * k + 1])],
                          mesh.vertexColors[size_t(t[3 * k + 2])]);
    }
}
