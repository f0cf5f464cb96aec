// meshreel-import: surface files of other programs (OFF, PLY, OBJ, STL) read into one plain
// mesh, triangulated, coloured and written as meshreel binary OFF frames, many files at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Colours travel as 0xRRGGBBAA words, the form a true-colour frame stores.
constexpr uint32_t DEFAULT_FACET_COLOR = 0x999999FFu;  // palette entry 7, the viewer's light grey
constexpr int DEFAULT_PALETTE_INDEX = 7;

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
};

// How the files are converted and where they go.
struct ImportOptions {
    std::vector<std::string> inputs;  // files, folders or wildcards, as given
    std::string outputDirectory;
    std::string prefix = "frame";  // output names are prefix_NNNN.off
    bool paletteColors = false;    // nearest palette entry instead of true colours
    int jobs = 0;                  // worker threads; 0 for one per core
};

// What became of one input file.
struct ImportResult {
    bool converted = false;
    std::string line;  // the per-file report, or the reason it failed
};

// A file that cannot be converted: the reason, naming the file. Thrown by refuseInput, caught
// by the file loop, which reports it and goes on with the next file.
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

// ---- off_import.cpp ----
// OFF as other programs write it: [ST][C][N][4][n]OFF, comments and blank lines, counts on
// the header line, polygons, vertex and face colours as 0..1 fractions or 0..255 integers.
void readOffFile(const char* path, ImportedMesh& mesh);

// ---- library_import.cpp ----
// PLY (ASCII and binary) and STL (ASCII and binary) through OpenMesh's readers, with their
// face and vertex colours; OBJ through tinyobjloader, faces coloured by their material.
void readPlyFile(const char* path, ImportedMesh& mesh);
void readStlFile(const char* path, ImportedMesh& mesh);
void readObjFile(const char* path, ImportedMesh& mesh);

// ---- frame_writer.cpp ----
// How a mesh's frame keeps its colours.
struct FrameStyle {
    bool colored;    // the file gave colours
    bool trueColor;  // kept as they are (TRUECOLOR), not as palette numbers
    bool opacity;    // some alpha is below 1 (OPACITY)
};
FrameStyle chooseFrameStyle(const ImportedMesh& mesh, bool paletteColors);
// Writes the triangles as a binary OFF frame at `path`: true colours (TRUECOLOR) or, with
// `paletteColors` or no colours at all, palette numbers; OPACITY when any alpha is below 1.
// The frame appears under its name only when complete.
void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path);
// The palette entry nearest to a colour, by distance in red, green and blue.
int findNearestPaletteIndex(uint32_t color);

// ---- input_list.cpp ----
// True when `a` comes before `b` with digit runs compared as numbers: f2 before f10.
bool isNaturallyBefore(const std::string& a, const std::string& b);
// The files the inputs name, folders and wildcards expanded, in natural order; a name that
// matches nothing is fatal.
std::vector<std::string> collectInputFiles(const std::vector<std::string>& inputs);
// The frame names for `count` files: prefix_0001.off on, zero-padded to one width.
std::vector<std::string> makeFrameNames(const std::string& prefix, int64_t count);

// ---- convert_files.cpp ----
// Reads a file by its extension (.off, .ply, .obj, .stl, in any case) into `mesh`.
void readSurfaceFile(const std::string& input, ImportedMesh& mesh);
// Reads one file by its extension, triangulates it and writes its frame; the result's line
// says what was kept and dropped, or why it failed.
ImportResult convertFile(const std::string& input, const std::string& output, bool paletteColors);
// Converts file k to outputs[k] on `jobs` threads; each result line is printed on the
// standard output (failures on the error stream) in input order, with a progress bar on the
// error stream when `showProgress`. Returns the number of files that failed.
int64_t convertFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                     bool paletteColors, int jobs, bool showProgress);

// ---- import_program.cpp ----
// The program: options, the input list, the output folder, the conversion and its exit code.
int runImport(int argc, char** argv);
