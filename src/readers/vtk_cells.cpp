// VTK cells as a frame's faces: polygons as they are, strips cut into triangles, the faces of
// volume cells that no other cell shares (the grid's boundary), and the array kept for
// colouring carried from the cells to their faces.
#include "readers/vtk_format.h"

#include <algorithm>
#include <climits>
#include <cmath>

// The outward faces of the volume cells in VTK's point order, each face's corners seen from
// outside counter-clockwise; a triangle's fourth corner is -1.
struct VolumeCellFaces {
    int pointCount;
    int faceCount;
    int corners[6][4];
};

static const VolumeCellFaces TETRA_FACES = {4, 4, {{0, 2, 1, -1}, {0, 1, 3, -1}, {1, 2, 3, -1}, {2, 0, 3, -1}}};
static const VolumeCellFaces HEXAHEDRON_FACES = {
    8, 6, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}};
// a voxel's points run x fastest, then y, then z
static const VolumeCellFaces VOXEL_FACES = {
    8, 6, {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}}};
static const VolumeCellFaces WEDGE_FACES = {
    6, 5, {{0, 1, 2, -1}, {3, 5, 4, -1}, {0, 3, 4, 1}, {1, 4, 5, 2}, {2, 5, 3, 0}}};
static const VolumeCellFaces PYRAMID_FACES = {
    5, 5, {{0, 3, 2, 1}, {0, 1, 4, -1}, {1, 2, 4, -1}, {2, 3, 4, -1}, {3, 0, 4, -1}}};

static const VolumeCellFaces* findVolumeFaces(int type)
{
    switch (type) {
    case VTK_CELL_TETRA: return &TETRA_FACES;
    case VTK_CELL_VOXEL: return &VOXEL_FACES;
    case VTK_CELL_HEXAHEDRON: return &HEXAHEDRON_FACES;
    case VTK_CELL_WEDGE: return &WEDGE_FACES;
    case VTK_CELL_PYRAMID: return &PYRAMID_FACES;
    default: return nullptr;
    }
}

// The quadratic and bi-quadratic cells whose first points are the corners of a linear cell:
// drawn by those corners.
static int linearTypeOf(int type)
{
    switch (type) {
    case 22: return VTK_CELL_TRIANGLE;  // quadratic triangle
    case 23: return VTK_CELL_QUAD;  // quadratic quad
    case 24: return VTK_CELL_TETRA;  // quadratic tetra
    case 25: return VTK_CELL_HEXAHEDRON;  // quadratic hexahedron
    case 26: return VTK_CELL_WEDGE;  // quadratic wedge
    case 27: return VTK_CELL_PYRAMID;  // quadratic pyramid
    case 28: return VTK_CELL_QUAD;  // bi-quadratic quad
    case 29: return VTK_CELL_HEXAHEDRON;  // tri-quadratic hexahedron
    case 30: return VTK_CELL_QUAD;  // quadratic linear quad
    case 31: return VTK_CELL_WEDGE;  // quadratic linear wedge
    case 32: return VTK_CELL_WEDGE;  // bi-quadratic quadratic wedge
    case 33: return VTK_CELL_HEXAHEDRON;  // bi-quadratic quadratic hexahedron
    case 34: return VTK_CELL_TRIANGLE;  // bi-quadratic triangle
    default: return -1;
    }
}

static int minimumPointsOf(int type)
{
    switch (type) {
    case VTK_CELL_TRIANGLE: return 3;
    case VTK_CELL_PIXEL:
    case VTK_CELL_QUAD: return 4;
    case VTK_CELL_TRIANGLE_STRIP:
    case VTK_CELL_POLYGON: return 0;
    default: {
        const VolumeCellFaces* faces = findVolumeFaces(type);
        return faces ? faces->pointCount : 0;
    }
    }
}

static void addFace(VtkSurfaceBuilder& builder, ImportedMesh& mesh, const int64_t* points, int count, int64_t cell)
{
    mesh.corners.insert(mesh.corners.end(), points, points + count);
    mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
    builder.faceCells.push_back(cell);
}

// A strip's triangle k turns the other way every second step, so each is wound alike.
static void addStrip(VtkSurfaceBuilder& builder, ImportedMesh& mesh, const int64_t* points, int64_t count, int64_t cell)
{
    for (int64_t k = 0; k + 2 < count; ++k) {
        const int64_t triangle[3] = {points[k + (k & 1)], points[k + 1 - (k & 1)], points[k + 2]};
        addFace(builder, mesh, triangle, 3, cell);
    }
}

static void addVolumeFaces(VtkSurfaceBuilder& builder, const VolumeCellFaces& faces, const int64_t* points,
                           int64_t cell)
{
    for (int f = 0; f < faces.faceCount; ++f) {
        for (int c = 0; c < 4; ++c) {
            const int corner = faces.corners[f][c];
            builder.volumeFaceCorners.push_back(corner < 0 ? -1 : points[corner]);
        }
        builder.volumeFaceCells.push_back(cell);
    }
}

static void addCell(VtkSurfaceBuilder& builder, ImportedMesh& mesh, int type, const int64_t* points, int64_t count,
                    int64_t cell)
{
    if (linearTypeOf(type) >= 0) type = linearTypeOf(type), ++builder.quadraticCells;
    if (count < minimumPointsOf(type))
        refuseInput("%s: cell %lld of type %d has only %lld points", builder.path, (long long)cell, type,
                    (long long)count);
    if (type == VTK_CELL_TRIANGLE || type == VTK_CELL_QUAD)
        return addFace(builder, mesh, points, type == VTK_CELL_QUAD ? 4 : 3, cell);
    if (type == VTK_CELL_POLYGON) return addFace(builder, mesh, points, int(std::min<int64_t>(count, INT_MAX)), cell);
    if (type == VTK_CELL_TRIANGLE_STRIP) return addStrip(builder, mesh, points, count, cell);
    if (type == VTK_CELL_PIXEL) {
        const int64_t quad[4] = {points[0], points[1], points[3], points[2]};
        return addFace(builder, mesh, quad, 4, cell);
    }
    if (const VolumeCellFaces* faces = findVolumeFaces(type)) return addVolumeFaces(builder, *faces, points, cell);
    if (type == VTK_CELL_VERTEX || type == VTK_CELL_POLY_VERTEX || type == VTK_CELL_LINE ||
        type == VTK_CELL_POLY_LINE || type == 21 /* quadratic edge */ || type == VTK_CELL_EMPTY)
        return void(++builder.skippedCells);
    refuseInput("%s: cell %lld has the cell type %d, which is not read", builder.path, (long long)cell, type);
}

static void checkCellList(const VtkSurfaceBuilder& builder, const VtkCellList& cells, int64_t pointCount)
{
    const std::vector<int64_t>& offsets = cells.offsets;
    if (offsets.empty() || offsets[0] != 0) refuseInput("%s: cell offsets do not start at 0", builder.path);
    for (size_t k = 1; k < offsets.size(); ++k)
        if (offsets[k] < offsets[k - 1]) refuseInput("%s: cell offsets go backwards", builder.path);
    if (offsets.back() != int64_t(cells.connectivity.size()))
        refuseInput("%s: cell offsets end at %lld but the connectivity holds %zu points", builder.path,
                    (long long)offsets.back(), cells.connectivity.size());
    for (int64_t point : cells.connectivity)
        if (point < 0 || point >= pointCount)
            refuseInput("%s: a cell has the point %lld outside its %lld points", builder.path, (long long)point,
                        (long long)pointCount);
    if (builder.pointOffset + pointCount > INT_MAX) refuseInput("%s: more points than a frame holds", builder.path);
}

// VTK's mark of a cell that another piece owns and this one repeats.
constexpr uint8_t DUPLICATE_GHOST_CELL = 1;

void addVtkCells(VtkSurfaceBuilder& builder, ImportedMesh& mesh, const VtkCellList& cells, const uint8_t* types,
                 VtkCellType allType, int64_t pointCount, const uint8_t* ghosts)
{
    checkCellList(builder, cells, pointCount);
    const int64_t cellCount = int64_t(cells.offsets.size()) - 1;
    for (int64_t k = 0; k < cellCount; ++k) {
        if (ghosts && (ghosts[k] & DUPLICATE_GHOST_CELL)) continue;
        const int64_t start = cells.offsets[size_t(k)];
        const int64_t count = cells.offsets[size_t(k + 1)] - start;
        const int64_t* points = cells.connectivity.data() + start;
        if (builder.pointOffset != 0) {
            builder.cellPoints.assign(points, points + count);
            for (int64_t& point : builder.cellPoints) point += builder.pointOffset;
            points = builder.cellPoints.data();
        }
        addCell(builder, mesh, types ? int(types[k]) : int(allType), points, count, builder.cellsSeen + k);
    }
    builder.cellsSeen += cellCount;
}

// A face's corners in ascending order: two cells share a face when these are equal.
struct FaceKey {
    int64_t corners[4];
    int64_t face;
};

static bool isKeyBefore(const FaceKey& a, const FaceKey& b)
{
    return std::lexicographical_compare(a.corners, a.corners + 4, b.corners, b.corners + 4);
}

static bool haveSameCorners(const FaceKey& a, const FaceKey& b)
{
    return std::equal(a.corners, a.corners + 4, b.corners);
}

// Each point's first twin at the same place, by a sort of the points on their coordinates.
static std::vector<int64_t> findFirstTwins(const std::vector<float>& vertices)
{
    const int64_t count = int64_t(vertices.size() / 3);
    std::vector<int64_t> order(static_cast<size_t>(count)), twins(static_cast<size_t>(count));
    for (int64_t k = 0; k < count; ++k) order[size_t(k)] = k;
    const float* v = vertices.data();
    auto isBefore = [v](int64_t a, int64_t b) {
        return std::lexicographical_compare(v + 3 * a, v + 3 * a + 3, v + 3 * b, v + 3 * b + 3);
    };
    std::stable_sort(order.begin(), order.end(), isBefore);
    for (size_t k = 0; k < order.size(); ++k)
        twins[size_t(order[k])] = k > 0 && !isBefore(order[k - 1], order[k]) ? twins[size_t(order[k - 1])] : order[k];
    return twins;
}

void finishVtkSurface(VtkSurfaceBuilder& builder, ImportedMesh& mesh)
{
    const int64_t faceCount = int64_t(builder.volumeFaceCells.size());
    const std::vector<int64_t> twins =
        builder.weldPoints && faceCount > 0 ? findFirstTwins(mesh.vertices) : std::vector<int64_t>();
    std::vector<FaceKey> keys(static_cast<size_t>(faceCount));
    for (int64_t f = 0; f < faceCount; ++f) {
        FaceKey& key = keys[size_t(f)];
        std::copy_n(&builder.volumeFaceCorners[size_t(4 * f)], 4, key.corners);
        if (!twins.empty())
            for (int64_t& corner : key.corners) corner = corner < 0 ? corner : twins[size_t(corner)];
        std::sort(key.corners, key.corners + 4);
        key.face = f;
    }
    std::sort(keys.begin(), keys.end(), isKeyBefore);
    // faces used by one cell only, kept in the order the cells gave them
    std::vector<int64_t> boundary;
    for (size_t k = 0; k < keys.size();) {
        size_t same = k + 1;
        while (same < keys.size() && haveSameCorners(keys[k], keys[same])) ++same;
        if (same == k + 1) boundary.push_back(keys[k].face);
        k = same;
    }
    std::sort(boundary.begin(), boundary.end());
    for (int64_t f : boundary) {
        const int64_t* corners = &builder.volumeFaceCorners[size_t(4 * f)];
        addFace(builder, mesh, corners, corners[3] < 0 ? 3 : 4, builder.volumeFaceCells[size_t(f)]);
    }
    if (builder.skippedCells > 0)
        noteIgnored(mesh, std::to_string(builder.skippedCells) +
                              (builder.skippedCells == 1 ? " vertex or line cell" : " vertex and line cells"));
    if (builder.quadraticCells > 0)
        addNote(mesh, std::to_string(builder.quadraticCells) + (builder.quadraticCells == 1
                                                                    ? " quadratic cell drawn by its corners"
                                                                    : " quadratic cells drawn by their corners"));
}

bool wantVtkArray(VtkFieldChoice& choice, const ImportedMesh& mesh, const std::string& name, bool onPoints)
{
    (onPoints ? choice.pointNames : choice.cellNames).push_back(name);
    if (mesh.field.wanted.empty() || name != mesh.field.wanted) return false;
    return !choice.found || (onPoints && !choice.onPoints);
}

void keepVtkTuples(VtkFieldChoice& choice, const double* values, int64_t tupleCount, int components, bool onPoints)
{
    choice.found = true;
    choice.onPoints = onPoints;
    choice.values.resize(size_t(tupleCount));
    for (int64_t t = 0; t < tupleCount; ++t) {
        const double* tuple = values + t * components;
        if (components == 1) {
            choice.values[size_t(t)] = float(tuple[0]);
            continue;
        }
        double sum = 0;
        for (int c = 0; c < components; ++c) sum += tuple[c] * tuple[c];
        choice.values[size_t(t)] = float(std::sqrt(sum));
    }
}

void mergeVtkPieceField(VtkFieldChoice& all, VtkFieldChoice& piece, const char* path)
{
    for (std::string& name : piece.pointNames)
        if (std::find(all.pointNames.begin(), all.pointNames.end(), name) == all.pointNames.end())
            all.pointNames.push_back(name);
    for (std::string& name : piece.cellNames)
        if (std::find(all.cellNames.begin(), all.cellNames.end(), name) == all.cellNames.end())
            all.cellNames.push_back(name);
    if (!piece.found) return;
    if (all.found && all.onPoints != piece.onPoints)
        refuseInput("%s: the pieces give the array on points and on cells", path);
    all.found = true;
    all.onPoints = piece.onPoints;
    all.values.insert(all.values.end(), piece.values.begin(), piece.values.end());
}

static std::string listNames(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

void attachVtkField(VtkFieldChoice& choice, const VtkSurfaceBuilder& builder, ImportedMesh& mesh, int64_t pointCount,
                    int64_t cellCount)
{
    MeshField& field = mesh.field;
    field.available = "point data: " + listNames(choice.pointNames) + "; cell data: " + listNames(choice.cellNames);
    field.names = choice.pointNames;
    field.names.insert(field.names.end(), choice.cellNames.begin(), choice.cellNames.end());
    if (!choice.found) return;
    if (int64_t(choice.values.size()) != (choice.onPoints ? pointCount : cellCount))
        refuseInput("%s: the array %s has %zu values for %lld %s", builder.path, field.wanted.c_str(),
                    choice.values.size(), (long long)(choice.onPoints ? pointCount : cellCount),
                    choice.onPoints ? "points" : "cells");
    field.found = true;
    field.onPoints = choice.onPoints;
    if (choice.onPoints) {
        field.pointValues = std::move(choice.values);
        return;
    }
    field.faceValues.resize(builder.faceCells.size());
    for (size_t f = 0; f < builder.faceCells.size(); ++f)
        field.faceValues[f] = choice.values[size_t(builder.faceCells[f])];
}
