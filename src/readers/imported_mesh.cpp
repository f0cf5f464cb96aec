// The mesh every reader fills: colour packing, the refusal of a bad file, and triangulation.
#include "readers/readers.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <set>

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

// One face's corners laid into its own plane, the ring of corners left to cut, and the grid of
// its reflex corners. Kept between faces so that a file of polygons allocates only for its
// largest one.
struct PolygonScratch {
    std::vector<double> u, v;  // counter-clockwise seen along the face's normal
    std::vector<int> previous, next;
    // the corners left that do not turn left, by cell of a grid over the face's box, about one
    // a cell: cell k holds filed[cellStart[k]] up to cellStart[k] + cellCount[k] (those
    // beyond are gone), and the blocks of BLOCK_CELLS x BLOCK_CELLS cells count theirs, so that
    // a look over a large box passes empty stretches quickly
    int gridSide, blockSide;
    double uLow, vLow, uScale, vScale;
    std::vector<int> cellStart, cellCount, blockCount, filed;
    std::vector<int> placeInGrid;  // of each corner in `filed`; -1 once gone, or never filed
    std::vector<int> cellOfCorner;
    // the sweep over the sides that looks for two that cross: their ends in sweep order
    std::vector<int> sweepEvents;
};

constexpr int BLOCK_CELLS = 8;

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

static bool isSamePoint(const PolygonScratch& plane, int a, int b)
{
    return plane.u[a] == plane.u[b] && plane.v[a] == plane.v[b];
}

static bool crossesProperly(const PolygonScratch& plane, int a, int b, int c, int d)
{
    const double abc = turn(plane, a, b, c), abd = turn(plane, a, b, d);
    const double cda = turn(plane, c, d, a), cdb = turn(plane, c, d, b);
    return ((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0));
}

// The sweep's order of corners: by u, then by v.
static bool comesBefore(const PolygonScratch& plane, int a, int b)
{
    return plane.u[a] < plane.u[b] || (plane.u[a] == plane.u[b] && plane.v[a] < plane.v[b]);
}

// Side k runs from corner k to the next; its ends in the sweep's order.
static int sideStart(const PolygonScratch& plane, int side)
{
    const int other = (side + 1) % int(plane.u.size());
    return comesBefore(plane, other, side) ? other : side;
}

static int sideEnd(const PolygonScratch& plane, int side)
{
    const int other = (side + 1) % int(plane.u.size());
    return comesBefore(plane, other, side) ? side : other;
}

// The order of the sides the sweep line meets, from low v to high: the side that began later
// is placed by where it begins (or, beginning on the other, where it ends) beside the other.
struct SweepOrder {
    const PolygonScratch* plane;
    bool operator()(int a, int b) const
    {
        if (a == b) return false;
        const bool aLater = !comesBefore(*plane, sideStart(*plane, a), sideStart(*plane, b));
        const int probe = aLater ? a : b, other = aLater ? b : a;
        const int low = sideStart(*plane, other), high = sideEnd(*plane, other);
        double side = turn(*plane, low, high, sideStart(*plane, probe));
        if (side == 0) side = turn(*plane, low, high, sideEnd(*plane, probe));
        if (side == 0) return a < b;
        return aLater ? side < 0 : side > 0;
    }
};

// Two sides that cross each other; sides that only touch, as at a slit to a hole, do not count.
// A sweep over the sides in u (Shamos and Hoey): the leftmost crossing is between two sides
// next to each other on the sweep line before it, so only such neighbours are tried.
static bool intersectsItself(PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    // a corner at no finite place has no order to sweep in: such a face is taken as crossing itself
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(plane.u[k]) || !std::isfinite(plane.v[k])) return true;
    // an event is 2 side for a side's start, 2 side + 1 for its end; sides of no length touch only
    std::vector<int>& events = plane.sweepEvents;
    events.clear();
    for (int side = 0; side < n; ++side)
        if (!isSamePoint(plane, side, (side + 1) % n)) events.insert(events.end(), {2 * side, 2 * side + 1});
    const auto cornerOf = [&](int event) {
        return event % 2 ? sideEnd(plane, event / 2) : sideStart(plane, event / 2);
    };
    // at one corner, the sides that end there leave before those that start there come
    std::sort(events.begin(), events.end(), [&](int a, int b) {
        const int p = cornerOf(a), q = cornerOf(b);
        if (comesBefore(plane, p, q)) return true;
        if (comesBefore(plane, q, p)) return false;
        return a % 2 > b % 2 || (a % 2 == b % 2 && a < b);
    });
    std::set<int, SweepOrder> line(SweepOrder{&plane});
    std::vector<std::set<int, SweepOrder>::iterator> placeOf(size_t(n), line.end());
    const auto cross = [&](std::set<int, SweepOrder>::iterator a, std::set<int, SweepOrder>::iterator b) {
        return crossesProperly(plane, *a, (*a + 1) % n, *b, (*b + 1) % n);
    };
    for (int event : events) {
        const int side = event / 2;
        if (event % 2 == 0) {
            const auto [at, placed] = line.insert(side);
            // two sides the sweep cannot tell apart (a coordinate that is NaN) leave no order
            // to keep: the face is taken as crossing itself
            if (!placed) return true;
            placeOf[size_t(side)] = at;
            if (at != line.begin() && cross(std::prev(at), at)) return true;
            if (std::next(at) != line.end() && cross(at, std::next(at))) return true;
        } else {
            const auto at = placeOf[size_t(side)];
            if (at != line.begin() && std::next(at) != line.end() && cross(std::prev(at), std::next(at)))
                return true;
            line.erase(at);
        }
    }
    return false;
}

static bool isInsideOrOn(const PolygonScratch& plane, int r, int a, int b, int c)
{
    return turn(plane, a, b, r) >= 0 && turn(plane, b, c, r) >= 0 && turn(plane, c, a, r) >= 0;
}

static int gridCell(double place, double low, double scale, int side)
{
    // a NaN, of a face too large for doubles, fails both tests and falls in the first cell
    const double cell = (place - low) * scale;
    return cell >= side - 1 ? side - 1 : cell >= 0 ? int(cell) : 0;
}

static int blockOfCell(const PolygonScratch& plane, int cell)
{
    return cell / plane.gridSide / BLOCK_CELLS * plane.blockSide + cell % plane.gridSide / BLOCK_CELLS;
}

// Files the corners that do not turn left into a grid over the face's box. Cutting an ear
// only narrows its neighbours' angles, so no corner turns reflex later: the grid holds every
// corner that can ever lie in an ear, and a corner leaves it when it turns left or is cut.
static void fileReflexCorners(PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    const auto [uLow, uHigh] = std::minmax_element(plane.u.begin(), plane.u.end());
    const auto [vLow, vHigh] = std::minmax_element(plane.v.begin(), plane.v.end());
    int reflexCount = 0;
    for (int k = 0; k < n; ++k) reflexCount += turn(plane, (k + n - 1) % n, k, (k + 1) % n) <= 0;
    const int side = plane.gridSide = std::max(1, int(std::sqrt(double(reflexCount))));
    plane.blockSide = (side + BLOCK_CELLS - 1) / BLOCK_CELLS;
    plane.uLow = *uLow, plane.vLow = *vLow;
    plane.uScale = *uHigh > *uLow ? side / (*uHigh - *uLow) : 0;
    plane.vScale = *vHigh > *vLow ? side / (*vHigh - *vLow) : 0;
    // count the corners of each cell, then place them, cell by cell
    plane.cellStart.assign(size_t(side) * size_t(side) + 1, 0);
    plane.cellCount.assign(size_t(side) * size_t(side), 0);
    plane.blockCount.assign(size_t(plane.blockSide) * size_t(plane.blockSide), 0);
    plane.placeInGrid.assign(size_t(n), -1);
    plane.cellOfCorner.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        if (turn(plane, (k + n - 1) % n, k, (k + 1) % n) > 0) continue;
        const int cell = gridCell(plane.v[k], plane.vLow, plane.vScale, side) * side +
                         gridCell(plane.u[k], plane.uLow, plane.uScale, side);
        plane.cellOfCorner[size_t(k)] = cell;
        plane.placeInGrid[size_t(k)] = 0;
        ++plane.cellCount[size_t(cell)];
        ++plane.blockCount[size_t(blockOfCell(plane, cell))];
    }
    for (size_t cell = 1; cell < plane.cellStart.size(); ++cell)
        plane.cellStart[cell] = plane.cellStart[cell - 1] + plane.cellCount[cell - 1];
    plane.filed.resize(size_t(reflexCount));
    std::fill(plane.cellCount.begin(), plane.cellCount.end(), 0);
    for (int k = 0; k < n; ++k) {
        if (plane.placeInGrid[size_t(k)] < 0) continue;
        const size_t cell = size_t(plane.cellOfCorner[size_t(k)]);
        const int place = plane.cellStart[cell] + plane.cellCount[cell]++;
        plane.filed[size_t(place)] = k;
        plane.placeInGrid[size_t(k)] = place;
    }
}

// Takes corner k out of the grid: the last corner of its cell takes its place.
static void unfileCorner(PolygonScratch& plane, int k)
{
    const int place = plane.placeInGrid[size_t(k)];
    if (place < 0) return;
    const int cell = plane.cellOfCorner[size_t(k)];
    const int last = plane.cellStart[size_t(cell)] + --plane.cellCount[size_t(cell)];
    const int moved = plane.filed[size_t(last)];
    plane.filed[size_t(place)] = moved;
    plane.placeInGrid[size_t(moved)] = place;
    plane.placeInGrid[size_t(k)] = -1;
    --plane.blockCount[size_t(blockOfCell(plane, cell))];
}

// The least and greatest u of the triangle a b c between v = low and v = high.
static void spanWithin(const PolygonScratch& plane, const int corners[3], double low, double high, double* first,
                       double* last)
{
    *first = INFINITY, *last = -INFINITY;
    for (int k = 0; k < 3; ++k) {
        const int p = corners[k], q = corners[(k + 1) % 3];
        const double vp = plane.v[p], vq = plane.v[q];
        // the side from p to q clipped to the band, as the places where it enters and leaves it
        for (double place : {std::clamp(vp, low, high), std::clamp(vq, low, high)}) {
            if (place < std::min(vp, vq) || place > std::max(vp, vq)) continue;
            const double u = vp == vq ? plane.u[p] : plane.u[p] + (plane.u[q] - plane.u[p]) * (place - vp) / (vq - vp);
            *first = std::min(*first, u), *last = std::max(*last, u);
            if (vp == vq) *first = std::min(*first, plane.u[q]), *last = std::max(*last, plane.u[q]);
        }
    }
}

// Whether corner r, one left in the grid, lies in the triangle a b c or on it, apart from
// the triangle's own corners and their points.
static bool liesInEar(const PolygonScratch& plane, int r, int a, int b, int c)
{
    if (r == a || r == b || r == c) return false;
    if (isSamePoint(plane, r, a) || isSamePoint(plane, r, b) || isSamePoint(plane, r, c)) return false;
    return isInsideOrOn(plane, r, a, b, c);
}

// Whether a corner left in the grid lies in the triangle a b c or on it. Only the blocks the
// triangle crosses are looked at, a row of blocks at a time (with a cell to spare at each end
// of its span over the row, for rounding), and of them only those that hold any.
static bool holdsFiledCorner(const PolygonScratch& plane, int a, int b, int c)
{
    const int side = plane.gridSide;
    const int corners[3] = {a, b, c};
    const double uMin = std::min({plane.u[a], plane.u[b], plane.u[c]});
    const double uMax = std::max({plane.u[a], plane.u[b], plane.u[c]});
    const double vMin = std::min({plane.v[a], plane.v[b], plane.v[c]});
    const double vMax = std::max({plane.v[a], plane.v[b], plane.v[c]});
    const int vFirst = gridCell(vMin, plane.vLow, plane.vScale, side);
    const int vLast = gridCell(vMax, plane.vLow, plane.vScale, side);
    for (int blockRow = vFirst / BLOCK_CELLS; blockRow <= vLast / BLOCK_CELLS; ++blockRow) {
        const int rowFirst = std::max(vFirst, blockRow * BLOCK_CELLS);
        const int rowLast = std::min(vLast, blockRow * BLOCK_CELLS + BLOCK_CELLS - 1);
        double uFrom = uMin, uTo = uMax;
        if (vFirst != vLast) {
            // half a cell more each way, for the rounding of which row a corner falls in
            const double low = std::max(vMin, plane.vLow + (rowFirst - 0.5) / plane.vScale);
            const double high = std::min(vMax, plane.vLow + (rowLast + 1.5) / plane.vScale);
            spanWithin(plane, corners, std::min(low, high), high, &uFrom, &uTo);
            if (uFrom > uTo) continue;
        }
        const int uFirst = std::max(0, gridCell(uFrom, plane.uLow, plane.uScale, side) - 1);
        const int uLast = std::min(side - 1, gridCell(uTo, plane.uLow, plane.uScale, side) + 1);
        for (int blockColumn = uFirst / BLOCK_CELLS; blockColumn <= uLast / BLOCK_CELLS; ++blockColumn) {
            if (plane.blockCount[size_t(blockRow * plane.blockSide + blockColumn)] == 0) continue;
            const int columnFirst = std::max(uFirst, blockColumn * BLOCK_CELLS);
            const int columnLast = std::min(uLast, blockColumn * BLOCK_CELLS + BLOCK_CELLS - 1);
            for (int row = rowFirst; row <= rowLast; ++row)
                for (int column = columnFirst; column <= columnLast; ++column) {
                    const size_t cell = size_t(row * side + column);
                    for (int k = plane.cellStart[cell]; k < plane.cellStart[cell] + plane.cellCount[cell]; ++k) {
                        const int r = plane.filed[size_t(k)];
                        const double u = plane.u[r], v = plane.v[r];
                        if (u >= uMin && u <= uMax && v >= vMin && v <= vMax && liesInEar(plane, r, a, b, c))
                            return true;
                    }
                }
        }
    }
    return false;
}

// Corner b with its neighbours a and c is an ear when it turns left (or, with `flatAllowed`,
// goes straight on) and no reflex corner left in the ring lies in the triangle or on it.
static bool isEar(const PolygonScratch& plane, int a, int b, int c, bool flatAllowed)
{
    const double cross = turn(plane, a, b, c);
    if (cross < 0 || (cross == 0 && !flatAllowed)) return false;
    return !holdsFiledCorner(plane, a, b, c);
}

// After an ear is cut between a and c, the corner it was leaves the grid, as do its neighbours
// once they turn left.
static void unfileCutCorners(PolygonScratch& plane, int a, int corner, int c)
{
    unfileCorner(plane, corner);
    for (int k : {a, c})
        if (turn(plane, plane.previous[size_t(k)], k, plane.next[size_t(k)]) > 0) unfileCorner(plane, k);
}

// Cuts ears off the ring until a triangle is left; false when a round finds none, and the
// face's triangles are taken back. After an ear the next try skips a corner, as a run of ears
// cut one after another would otherwise fan from one corner into triangles whose boxes cover
// ever more of the grid.
static bool cutIntoEars(ImportedMesh& mesh, int64_t start, PolygonScratch& plane)
{
    const int n = int(plane.u.size());
    plane.previous.resize(size_t(n)), plane.next.resize(size_t(n));
    for (int k = 0; k < n; ++k) plane.previous[size_t(k)] = (k + n - 1) % n, plane.next[size_t(k)] = (k + 1) % n;
    fileReflexCorners(plane);
    const size_t firstTriangle = mesh.triangles.size();
    const int* c = mesh.corners.data() + start;
    // a round of strict ears first; corners in a straight line go only when a round finds none
    bool flatAllowed = false;
    int corner = 0, roundEnd = 0;
    for (int left = n; left > 3;) {
        const int a = plane.previous[size_t(corner)], b = plane.next[size_t(corner)];
        if (isEar(plane, a, corner, b, flatAllowed)) {
            mesh.triangles.insert(mesh.triangles.end(), {c[a], c[corner], c[b]});
            plane.next[size_t(a)] = b, plane.previous[size_t(b)] = a;
            unfileCutCorners(plane, a, corner, b);
            --left;
            corner = roundEnd = b;
            flatAllowed = false;
            continue;
        }
        corner = b;
        if (corner != roundEnd) continue;
        if (flatAllowed) {
            mesh.triangles.resize(firstTriangle);
            return false;
        }
        flatAllowed = true;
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
