// Surface files of other programs (OFF in all its variants, PLY, OBJ, STL, legacy and XML VTK,
// their parallel pieces, .pvd and .series collections) read into one plain mesh, triangulated,
// coloured by their own colours or a field, and encoded as a binary OFF frame in memory. The
// viewer loads such frames straight from the files; meshreel-import writes them to disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colours travel as 0xRRGGBBAA words, the form a true-colour frame stores.
constexpr uint32_t DEFAULT_FACET_COLOR = 0x999999FFu;  // palette entry 7, the viewer's light grey
constexpr int DEFAULT_PALETTE_INDEX = 7;

// The array --color-by names, as a reader found it: point values become a facet's colour
// through the mean of its corners' values, cell values through the faces the cell became.
struct MeshField {
    std::string wanted;             // the name asked for, or empty when not colouring by a field
    std::string available;          // the file's arrays, for the message when `wanted` is missing
    std::vector<std::string> names;  // the same arrays by name, those on the points first
    bool found = false;
    bool onPoints = false;
    std::vector<float> pointValues;  // V values when found on the points
    std::vector<float> faceValues;   // F values when found on the cells
};

// What an input file held, as its reader found it, then its triangles.
struct ImportedMesh {
    std::vector<float> vertices;         // V (x, y, z)
    std::vector<uint32_t> vertexColors;  // V colours, or empty when the file gives none
    std::vector<int64_t> faceEnds;       // F: one past each face's last entry in `corners`
    std::vector<int> corners;            // the faces' vertex indices, face after face
    std::vector<uint32_t> faceColors;    // F colours, or empty when the file gives none
    std::vector<int> triangles;          // T (i, j, k), made from the faces
    std::vector<uint32_t> triangleColors;  // T colours, or empty when neither faces nor vertices have any
    int64_t droppedFaces = 0;            // faces of fewer than three corners
    std::vector<std::string> ignored;    // what else the file held that a frame cannot keep
    std::vector<std::string> notes;      // what was read otherwise than the file says, or is missing
    MeshField field;
    // coloured by a point field: each vertex's place on the map, 0 to 1, NaN where undefined,
    // which the viewer interpolates across the triangles (VERTEX_PLACES); empty otherwise
    std::vector<float> vertexPlaces;
    std::string placeMap;
    std::string headerItems;             // LEGEND and TEXT items for the frame's first line
};

// --color-by: the array, the values the map's ends stand for, the map and its scale.
struct FieldColoring {
    std::string field;  // empty: colours as the files give them
    bool rangeGiven = false;  // --range, or the movie's range once measured
    double low = 0;
    double high = 0;
    std::string colorMap = "viridis";
    bool logScale = false;
    bool undefinedFound = false;  // the movie's range was measured and some value has no place
};

// A file that cannot be read: the reason, naming the file. Thrown by refuseInput, caught by
// whoever reads the file, which reports it as its program reports a bad file.
struct InputRefused {
    std::string message;
};

// ---- imported_mesh.cpp ----
[[noreturn]] void refuseInput(const char* format, ...) __attribute__((format(printf, 1, 2)));
uint32_t packColor(int red, int green, int blue, int alpha);
// Components in 0..1, clamped and rounded to bytes.
uint32_t packFloatColor(float red, float green, float blue, float alpha);
void noteIgnored(ImportedMesh& mesh, const std::string& what);
void addNote(ImportedMesh& mesh, const std::string& note);
// Refuses a mesh with a corner outside its vertices; `path` names the file in the message.
void checkCorners(const ImportedMesh& mesh, const char* path);
// Cuts each face of n corners into n - 2 triangles, dropping faces of fewer than three, and
// gives each triangle its face's colour or, without face colours, the mean of its corners'.
// A convex face is fanned from its first corner; a concave one is cut into ears on its own
// plane; a self-intersecting one, which has no inside to keep, is fanned and noted. Colours
// whose alpha is 0 on every triangle are taken as opaque, with a note.
void triangulateFaces(ImportedMesh& mesh);

// ---- input_file.cpp ----
// The whole file in memory; refuses what is not a regular file (a FIFO, a device, a folder)
// without waiting on it, and a file that cannot be read.
std::vector<char> readInputFile(const char* path);

// ---- off_import.cpp ----
// OFF as other programs write it: [ST][C][N][4][n]OFF, comments and blank lines, counts on
// the header line, polygons, vertex and face colours as 0..1 fractions or 0..255 integers.
void readOffFile(const char* path, ImportedMesh& mesh);

// ---- ply_import.cpp ----
// PLY (ASCII and binary, either byte order), read by hand: vertices and faces with their
// colours and, with `mesh.field.wanted` set, that vertex or face property.
void readPlyFile(const char* path, ImportedMesh& mesh);

// ---- library_import.cpp ----
// STL (ASCII and binary) through OpenMesh's reader; OBJ through tinyobjloader, faces coloured
// by their material.
void readStlFile(const char* path, ImportedMesh& mesh);
void readObjFile(const char* path, ImportedMesh& mesh);

// ---- vtk_legacy_import.cpp, vtk_xml_import.cpp ----
// Legacy VTK (2.0 to 5.1, ASCII and BINARY) and XML VTK (.vtp, .vtu: ascii, base64 and raw
// appended data, zlib-compressed or not, UInt32 or UInt64 headers, either byte order):
// polygons, strips and the boundary of volume cells; with `mesh.field.wanted` set, that array.
void readLegacyVtkFile(const char* path, ImportedMesh& mesh);
void readXmlVtkFile(const char* path, ImportedMesh& mesh);
// A parallel file (.pvtp, .pvtu): its pieces' files read into one mesh, their shared points
// matched by place so that the faces between pieces are no boundary, ghost cells left out.
void readParallelVtkFile(const char* path, ImportedMesh& mesh);

// ---- pvd_collection.cpp ----
// The files with each .pvd collection or .series file replaced by its files in time order;
// `timeLabels` gets each file's "t = TIME", empty for files not from a collection.
std::vector<std::string> expandCollections(const std::vector<std::string>& files, std::vector<std::string>& timeLabels);

// ---- field_colors.cpp ----
// Refuses a mesh without the array `coloring` names, listing the arrays it has.
void checkFieldFound(const ImportedMesh& mesh, const char* path);
// Triangulates the mesh and colours each triangle by the field: a cell's value, or the mean
// of its corners' point values, through the colour map; NaN (and with --log, values not above
// 0) grey. A point field also gives each vertex its place on the map. Adds the LEGEND item and
// a note of the grey triangles.
void triangulateByField(ImportedMesh& mesh, const FieldColoring& coloring);
// A cell field's value on each triangle of the triangulated mesh: its face's, as each face of
// n corners became n - 2 triangles in face order.
std::vector<float> findTriangleFieldValues(const ImportedMesh& mesh);
// The LEGEND item of a frame coloured so, with its leading blank; it ends in "nan", for the
// legend's grey swatch, where the movie or, `undefinedHere`, the frame has undefined values.
std::string makeLegendItem(const FieldColoring& coloring, bool undefinedHere = false);
// Reads LOW:HIGH, two numbers with LOW below HIGH, into `coloring`; returns what was wrong,
// or an empty string.
std::string parseFieldRange(const std::string& text, FieldColoring& coloring);
// Widens `low` and `high` to the mesh's field values that the scale can place, and sets
// `undefinedFound` when some it cannot; false when it has none to place.
bool widenFieldRange(const ImportedMesh& mesh, bool logScale, double& low, double& high, bool& undefinedFound);
// Called as files are measured: `finished` of `total`.
using RangeProgress = void (*)(size_t finished, size_t total);
// The lowest and highest value of the field over all files, on `jobs` threads, telling
// `progress` (when not null) as files finish and with `total` 0 at the end; files that fail
// are left to the conversion to report. False when no file has a value to colour by. Notes in
// `coloring` whether any value is undefined (or there is none).
bool measureFieldRange(const std::vector<std::string>& inputs, FieldColoring& coloring, int jobs,
                       RangeProgress progress);

// ---- frame_image.cpp ----
// How a mesh's frame keeps its colours.
struct FrameStyle {
    bool colored;    // the file gave colours
    bool trueColor;  // kept as they are (TRUECOLOR), not as palette numbers
    bool opacity;    // some alpha is below 1 (OPACITY)
};
FrameStyle chooseFrameStyle(const ImportedMesh& mesh, bool paletteColors);
// The triangles as a whole binary OFF file, words in this machine's order: true colours
// (TRUECOLOR) or, with `paletteColors` or no colours at all, palette numbers; OPACITY when
// any alpha is below 1; the vertices' places after the edges (VERTEX_PLACES MAP) when the
// mesh has them.
std::vector<unsigned char> encodeFrameImage(const ImportedMesh& mesh, bool paletteColors);
// The palette entry nearest to a colour, by distance in red, green and blue.
int findNearestPaletteIndex(uint32_t color);

// ---- natural_order.cpp ----
// True when `a` comes before `b` with digit runs compared as numbers: f2 before f10.
bool isNaturallyBefore(const std::string& a, const std::string& b);

// ---- surface_formats.cpp ----
// The formats by their extensions, in any case: the files a folder's listing gives (.off
// too), and those taken only when named, as they name such files again (.pvtp, .pvtu,
// .pvd, .series).
bool isPieceFileName(const std::string& path);
bool isNamedOnlyFileName(const std::string& path);
// A file of another program's format that a reader makes a frame of (not OFF).
bool isForeignSurfaceName(const std::string& path);
// Reads a file by its extension into `mesh`.
void readSurfaceFile(const std::string& input, ImportedMesh& mesh);
// Reads a file, triangulates it (coloured by the field `coloring` names, if any) and adds
// the time label as a TEXT item: what a frame of it holds. Refuses a file with no triangles
// or more than a frame's 32-bit counts hold, and one without the field unless
// `missingFieldGrey`, which draws it grey with a note instead.
void readFrameMesh(const std::string& input, const FieldColoring& coloring, const std::string& timeLabel,
                   ImportedMesh& mesh, bool missingFieldGrey = false);
// The second step of readFrameMesh, for a mesh read with `mesh.field.wanted` set to the field.
void finishFrameMesh(const std::string& input, const FieldColoring& coloring, const std::string& timeLabel,
                     ImportedMesh& mesh, bool missingFieldGrey);
// The arrays of a file that a field can colour by, those on the points first.
std::vector<std::string> listFieldNames(const std::string& path);
