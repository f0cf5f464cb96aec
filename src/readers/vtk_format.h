// What the legacy and the XML VTK readers share: value types and their conversion, the cells
// turned into faces (volume cells into their boundary), and the one array kept for colouring.
#pragma once

#include "readers/readers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The value types of both formats, by size and kind.
enum VtkValueKind { VTK_VALUE_SIGNED, VTK_VALUE_UNSIGNED, VTK_VALUE_FLOAT };
struct VtkValueType {
    VtkValueKind kind;
    int size;  // bytes: 1, 2, 4 or 8
};

// The legacy names (unsigned_char ... double, vtktypeint64) and the XML ones (Int8 ... Float64);
// false for a name neither uses.
bool findLegacyValueType(const std::string& name, VtkValueType& type);
bool findXmlValueType(const std::string& name, VtkValueType& type);

// `count` values from bytes in the file's byte order, converted.
void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, double* out);
void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, int64_t* out);
void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, float* out);

// Reads up to `count` numbers written as text (white space between them), moving `at` past
// them; returns how many it read before the text ended or held something else.
int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, double* out);
int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, int64_t* out);
int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, float* out);

// The cell types read, by their VTK numbers.
enum VtkCellType {
    VTK_CELL_EMPTY = 0,
    VTK_CELL_VERTEX = 1,
    VTK_CELL_POLY_VERTEX = 2,
    VTK_CELL_LINE = 3,
    VTK_CELL_POLY_LINE = 4,
    VTK_CELL_TRIANGLE = 5,
    VTK_CELL_TRIANGLE_STRIP = 6,
    VTK_CELL_POLYGON = 7,
    VTK_CELL_PIXEL = 8,
    VTK_CELL_QUAD = 9,
    VTK_CELL_TETRA = 10,
    VTK_CELL_VOXEL = 11,
    VTK_CELL_HEXAHEDRON = 12,
    VTK_CELL_WEDGE = 13,
    VTK_CELL_PYRAMID = 14,
};

// Cells as both formats give them: cell k's points are connectivity[offsets[k]] up to
// connectivity[offsets[k + 1]], so `offsets` has one more entry than there are cells.
struct VtkCellList {
    std::vector<int64_t> offsets;
    std::vector<int64_t> connectivity;
};

// The faces made so far, the cell each came from, and the volume cells' faces waiting to be
// matched; `cellsSeen` numbers the cells across the lists of a dataset (verts, lines, polys,
// strips) and across the pieces of a parallel file, whose points follow each other.
struct VtkSurfaceBuilder {
    const char* path;
    int64_t pointOffset = 0;  // the points of the pieces before, added to each cell's
    bool weldPoints = false;  // pieces repeat the points they share: faces match by place
    std::vector<int64_t> cellPoints;  // one cell's points moved by `pointOffset`
    std::vector<int64_t> faceCells;  // the cell of each face of the mesh
    std::vector<int64_t> volumeFaceCorners;  // four corners per face, the fourth -1 for triangles
    std::vector<int64_t> volumeFaceCells;
    int64_t cellsSeen = 0;
    int64_t skippedCells = 0;  // vertices and lines
    int64_t quadraticCells = 0;
};

// Checks the offsets against the connectivity and the points against `pointCount`, then
// adds the cells: polygons as they are, strips as triangles, volume cells as their faces.
// `types` holds a type per cell, or is null when all cells are of `allType`; `ghosts`, when
// not null, a ghost mark per cell: copies of another piece's cells are left out.
void addVtkCells(VtkSurfaceBuilder& builder, ImportedMesh& mesh, const VtkCellList& cells, const uint8_t* types,
                 VtkCellType allType, int64_t pointCount, const uint8_t* ghosts = nullptr);
// Adds the faces of volume cells no other cell shares, and notes what was skipped.
void finishVtkSurface(VtkSurfaceBuilder& builder, ImportedMesh& mesh);

// The array asked for with --color-by: which arrays a file has, and the one kept.
struct VtkFieldChoice {
    std::vector<std::string> pointNames;
    std::vector<std::string> cellNames;
    bool found = false;
    bool onPoints = false;
    std::vector<float> values;  // a tuple's value, or its magnitude for several components
};
// True when the array `name` of the point or cell data is the one to keep: point data wins
// over cell data of the same name, and the first of each.
bool wantVtkArray(VtkFieldChoice& choice, const ImportedMesh& mesh, const std::string& name, bool onPoints);
// One value a tuple, the magnitude of several components.
void keepVtkTuples(VtkFieldChoice& choice, const double* values, int64_t tupleCount, int components, bool onPoints);
// Adds a piece's arrays and kept values to those of the pieces before; refuses a piece whose
// array lies on points where the others' lie on cells, or the other way round.
void mergeVtkPieceField(VtkFieldChoice& all, VtkFieldChoice& piece, const char* path);
// Hands the kept array to the mesh, cell values through the faces the cells became.
void attachVtkField(VtkFieldChoice& choice, const VtkSurfaceBuilder& builder, ImportedMesh& mesh, int64_t pointCount,
                    int64_t cellCount);

// One time step of a collection: its time as written, as a number for the order, its file.
struct TimeStep {
    std::string time;
    double value;
    std::string file;
};
// The entries of a .series file (JSON) in the order it lists them, their files beside it; a
// file that is not one ends the run.
std::vector<TimeStep> readSeriesTimeSteps(const std::string& path, const std::vector<char>& bytes);
