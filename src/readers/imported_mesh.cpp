// The mesh every reader fills: colour packing, the refusal of a bad file, and triangulation.
#include "readers/readers.h"

#include <algorithm>
#include <cmath>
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

void addNote(ImportedMesh& mesh, const std::string& note)
{
    if (std::find(mesh.notes.begin(), mesh.notes.end(), note) == mesh.notes.end()) mesh.notes.push_back(note);
}

// One face's corners laid into its own plane, and the ring of corners left to cut. Kept
// between faces so that a file of polygons allocates only for its largest one.
struct PolygonScratch {
    std::vector<double> u, v;  // counter-clockwise seen along the face's normal
    std::vector<int> previous, next;
};

static void fanFace(ImportedMesh& mesh, int64_t start, int64_t end)
{
    const int* c = mesh.corners.data();
    for (int64_t corner = start + 1; corner + 1 < end; ++corner)
        mesh.triangles.insert(mesh.triangles.end(), {c[start], c[corner], c[corner + 1]});
}

// The face's corners projected along the largest axis of its Newell normal, the one plane
// every nearly flat polygon has; false for a face with no area to give a normal.
static bool projectOntoFacePlane(const ImportedMesh& mesh, int64_t start, int64_t end, PolygonScratch& plane)
{
    const float* position = mesh.vertices.data();
    const int* c = mesh.corners.data();
    double normal[3] = {0, 0, 0};
    for (int64_t k = start; k < end; ++k) {
        const float* a = position + 3 * int64_t(c[k]);
        const float* b = position + 3 * int64_t(c[k + 1 < end ? k + 1 : start]);
        for (int axis = 0; axis < 3; ++axis) {
            const int s = (axis + 1) % 3, t = (axis + 2) % 3;
            normal[axis] += (double(a[s]) - b[s]) * (double(a[t]) + b[t]);
        }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(normal[k]) > std::fabs(normal[axis])) axis = k;
    if (normal[axis] == 0) return false;
    // the two other axes in cyclic order see the polygon counter-clockwise when it faces them
    int s = (axis + 1) % 3, t = (axis + 2) % 3;
    if (normal[axis] < 0) std::swap(s, t);
    const size_t n = size_t(end - start);
    plane.u.resize(n), plane.v.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const float* p = position + 3 * int64_t(c[start + int64_t(k)]);
        plane.u[k] = p[s], plane.v[k] = p[t];
    }
    return true;
}

// Twice the signed area of the plane triangle a b c: positive when it turns left.
static double turn(const PolygonScratch& plane, int a, int b, int c)
{
    return (plane.u[b] - plane.u[a]) * (plane.v[c] - plane.v[a]) - (plane.v[b] - plane.v[a]) * (plane.u[c] - plane.u[a]);
}

// Every corner turns left, and the corners go round once: a fan from any corner covers it.
static bool isConvex(const PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    for (int k = 0; k < n; ++k)
        if (turn(plane, (k + n - 1) % n, k, (k + 1) % n) < 0) return false;
    // left turns of less than pi each go round once in four corners or fewer; a star of five
    // or more can go round twice, 4 pi
    if (n <= 4) return true;
    double turning = 0;
    for (int k = 0; k < n; ++k) {
        const int a = (k + n - 1) % n, c = (k + 1) % n;
        const double dot = (plane.u[k] - plane.u[a]) * (plane.u[c] - plane.u[k]) +
                           (plane.v[k] - plane.v[a]) * (plane.v[c] - plane.v[k]);
        turning += std::atan2(turn(plane, a, k, c), dot);
    }
    return turning < 3 * M_PI;
}

static bool crossesProperly(const PolygonScratch& plane, int a, int b, int c, int d)
{
    const double abc = turn(plane, a, b, c), abd = turn(plane, a, b, d);
    const double cda = turn(plane, c, d, a), cdb = turn(plane, c, d, b);
    return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

// Two sides that cross each other; sides that only touch, as at a slit to a hole, do not count.
static bool intersectsItself(const PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j)
            if ((j + 1) % n != i && crossesProperly(plane, i, (i + 1) % n, j, (j + 1) % n)) return true;
    return false;
}

static bool isInsideOrOn(const PolygonScratch& plane, int r, int a, int b, int c)
{
    return turn(plane, a, b, r) >= 0 && turn(plane, b, c, r) >= 0 && turn(plane, c, a, r) >= 0;
}

static bool isSamePoint(const PolygonScratch& plane, int a, int b)
{
    return plane.u[a] == plane.u[b] && plane.v[a] == plane.v[b];
}

// Corner b with its neighbours a and c is an ear when it turns left (or, with `flatAllowed`,
// goes straight on) and no reflex corner left in the ring lies in the triangle or on it.
static bool isEar(const PolygonScratch& plane, int a, int b, int c, bool flatAllowed)
{
    const double cross = turn(plane, a, b, c);
    if (cross < 0 || (cross == 0 && !flatAllowed)) return false;
    for (int r = plane.next[size_t(c)]; r != a; r = plane.next[size_t(r)]) {
        if (isSamePoint(plane, r, a) || isSamePoint(plane, r, b) || isSamePoint(plane, r, c)) continue;
        if (turn(plane, plane.previous[size_t(r)], r, plane.next[size_t(r)]) > 0) continue;  // only reflex ones can
        if (isInsideOrOn(plane, r, a, b, c)) return false;
    }
    return true;
}

// Cuts ears off the ring until a triangle is left; false when a round finds none, and the
// face's triangles are taken back.
static bool cutIntoEars(ImportedMesh& mesh, int64_t start, PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    plane.previous.resize(size_t(n)), plane.next.resize(size_t(n));
    for (int k = 0; k < n; ++k) plane.previous[size_t(k)] = (k + n - 1) % n, plane.next[size_t(k)] = (k + 1) % n;
    const size_t firstTriangle = mesh.triangles.size();
    const int* c = mesh.corners.data() + start;
    int corner = 0;
    for (int left = n; left > 3;) {
        // a round of strict ears first; corners in a straight line go only when nothing else does
        bool cut = false;
        for (int pass = 0; pass < 2 && !cut; ++pass) {
            for (int tried = 0; tried < left && !cut; ++tried, corner = plane.next[size_t(corner)]) {
                const int a = plane.previous[size_t(corner)], b = plane.next[size_t(corner)];
                if (!isEar(plane, a, corner, b, pass == 1)) continue;
                mesh.triangles.insert(mesh.triangles.end(), {c[a], c[corner], c[b]});
                plane.next[size_t(a)] = b, plane.previous[size_t(b)] = a;
                corner = a;
                cut = true;
            }
        }
        if (!cut) {
            mesh.triangles.resize(firstTriangle);
            return false;
        }
        --left;
    }
    const int a = plane.previous[size_t(corner)], b = plane.next[size_t(corner)];
    mesh.triangles.insert(mesh.triangles.end(), {c[a], c[corner], c[b]});
    return true;
}

// Every corner on the line through the first two: a face with no area and nothing to cut.
static bool isOnOneLine(const ImportedMesh& mesh, int64_t start, int64_t end)
{
    const float* position = mesh.vertices.data();
    const float* a = position + 3 * int64_t(mesh.corners[size_t(start)]);
    const float* b = position + 3 * int64_t(mesh.corners[size_t(start + 1)]);
    for (int64_t k = start + 2; k < end; ++k) {
        const float* c = position + 3 * int64_t(mesh.corners[size_t(k)]);
        for (int axis = 0; axis < 3; ++axis) {
            const int s = (axis + 1) % 3, t = (axis + 2) % 3;
            if ((double(b[s]) - a[s]) * (double(c[t]) - a[t]) != (double(b[t]) - a[t]) * (double(c[s]) - a[s]))
                return false;
        }
    }
    return true;
}

// The triangles of one face of four or more corners; false when it crosses itself and is fanned.
static bool triangulatePolygon(ImportedMesh& mesh, int64_t start, int64_t end, PolygonScratch& plane)
{
    if (!projectOntoFacePlane(mesh, start, end, plane)) {
        // no area on any axis: a line, or lobes that turn opposite ways, as a bow tie's do
        fanFace(mesh, start, end);
        return isOnOneLine(mesh, start, end);
    }
    if (isConvex(plane)) {
        fanFace(mesh, start, end);
        return true;
    }
    if (!intersectsItself(plane) && cutIntoEars(mesh, start, plane)) return true;
    fanFace(mesh, start, end);
    return false;
}

static void triangulatePolygons(ImportedMesh& mesh, bool faceColored)
{
    mesh.triangles.clear();
    mesh.triangles.reserve(mesh.corners.size());
    PolygonScratch plane;
    int64_t start = 0, fanned = 0;
    for (size_t face = 0; face < mesh.faceEnds.size(); ++face) {
        const int64_t end = mesh.faceEnds[face];
        const size_t before = mesh.triangles.size();
        if (end - start < 3)
            ++mesh.droppedFaces;
        else if (end - start == 3)
            fanFace(mesh, start, end);
        else
            fanned += !triangulatePolygon(mesh, start, end, plane);
        if (faceColored) mesh.triangleColors.insert(mesh.triangleColors.end(), (mesh.triangles.size() - before) / 3,
                                                     mesh.faceColors[face]);
        start = end;
    }
    if (fanned > 0)
        addNote(mesh, std::to_string(fanned) + (fanned == 1 ? " self-intersecting polygon fanned from its first corner"
                                                            : " self-intersecting polygons fanned from their first corners"));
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

// Writers that have no opacity to give write alpha 0 (a "transparency" of 0, or a Tr that
// means opacity): a file drawn as they wrote it would not be seen at all.
static void takeInvisibleAsOpaque(ImportedMesh& mesh)
{
    if (mesh.triangleColors.empty()) return;
    for (uint32_t color : mesh.triangleColors)
        if ((color & 0xFF) != 0) return;
    for (uint32_t& color : mesh.triangleColors) color |= 0xFF;
    addNote(mesh, "alpha 0 on every face, taken as opaque");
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
        triangulatePolygons(mesh, faceColored);
    }
    if (vertexColored) {
        const std::vector<int>& t = mesh.triangles;
        mesh.triangleColors.resize(t.size() / 3);
        for (size_t k = 0; k < mesh.triangleColors.size(); ++k)
            mesh.triangleColors[k] =
                meanColor(mesh.vertexColors[size_t(t[3 * k])], mesh.vertexColors[size_t(t[3 * k + 1])],
                          mesh.vertexColors[size_t(t[3 * k + 2])]);
    }
    takeInvisibleAsOpaque(mesh);
}
