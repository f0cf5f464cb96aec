// Writes the benchmark's height-field movies, numbers formatted with std::to_chars so that a
// million-triangle frame takes a fraction of a second to write.
#include "bench_movies.h"

#include "test_support.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

// Builds a rippling square surface and writes it as OFF frames, in text or binary. writeMovie
// makes one Grid per frame and hands it to writeTextFrame or writeBinaryFrame. Both take their
// header counts from frameCounts and walk vertices, facets and edges through the same helpers, so
// the two formats describe the same surface. The counts and the walks must change together, or a
// header would no longer match its body. movieDirectory remembers what it has written in a static
// map, so a repeated request only looks up the path.
const double PI = 3.14159265358979323846;
const double AMPLITUDE = 0.15;
// palette colours from trough to crest, and the opacity of each band
const int BAND_COLOURS[5] = {1, 3, 2, 14, 4};
// band() returns 0 to 4, so this table and both colour tables need five entries.
const float BAND_OPACITY[5] = {0.9f, 0.85f, 0.8f, 0.7f, 0.55f};
const int EDGE_COLOUR = 5;
// A colour map over the bands, blue to red, each with the band's opacity as its alpha.
const uint32_t BAND_TRUE_COLOURS[5] = {0x3050e0e6u, 0x30b0d0d9u, 0x60d060ccu, 0xe0d040b3u, 0xe040208cu};

struct Grid {
    int cells;
    int frame;
    int frameCount;
    bool edgeOn;
};

// The phase grows by 2 PI / frameCount a frame, so the frame after the last would equal frame 0
// and the movie loops without a jump. With 4 frames, frame 1 is shifted by PI / 2. The height
// stays within plus and minus AMPLITUDE, which band() relies on.
double heightAt(const Grid& grid, double u, double v)
{
    const double phase = 2 * PI * grid.frame / grid.frameCount;
    return AMPLITUDE * std::sin(PI * (3 * u + v) - phase) * std::cos(PI * 2 * v);
}

double gridCoordinate(const Grid& grid, int i)
{
    return -1 + 2.0 * i / grid.cells;
}

// Vertices run row by row, cells + 1 to a row: with 2 cells a side, (1, 2) is 2 * 3 + 1 = 7.
// forEachVertex visits them in this order.
int vertexIndex(const Grid& grid, int i, int j)
{
    return j * (grid.cells + 1) + i;
}

// Takes the height at the cell's centre, 1 / cells past its corner, and maps -AMPLITUDE ..
// AMPLITUDE onto 0 .. 5: a height of 0 gives 2.5, so band 2.
int band(const Grid& grid, int i, int j)
{
    const double h = heightAt(grid, gridCoordinate(grid, i) + 1.0 / grid.cells,
                              gridCoordinate(grid, j) + 1.0 / grid.cells);
    const int b = int((h / AMPLITUDE + 1) * 2.5);
    // A height of exactly AMPLITUDE gives 5, one past the last band, and is brought back to 4.
    return b < 0 ? 0 : b > 4 ? 4 : b;
}

// Text output through one growing buffer, written out in large pieces.
class TextOut {
public:
    explicit TextOut(FILE* file) : file(file) {}
    // Writes what is left in the buffer, so the object must be gone before its file is closed:
    // writeTextFrame returns before writeMovie calls fclose.
    ~TextOut() { flush(); }
    void text(const char* s) { append(s, std::strlen(s)); }
    void integer(int64_t value) { convert([&](char* b, char* e) { return std::to_chars(b, e, value); }); }
    void fixed(double value, int decimals)
    {
        convert([&](char* b, char* e) { return std::to_chars(b, e, value, std::chars_format::fixed, decimals); });
    }
    void flush()
    {
        std::fwrite(buffer.data(), 1, used, file);
        used = 0;
    }

private:
    template <typename Convert>
    void convert(Convert convert)
    {
        // 64 characters are ample: an int64_t takes at most 20, and a coordinate such as -1.000000
        // takes 9.
        char digits[64];
        const std::to_chars_result result = convert(digits, digits + sizeof digits);
        append(digits, size_t(result.ptr - digits));
    }
    void append(const char* s, size_t n)
    {
        // The buffer stays at 1 MiB, so one piece must not be longer than that; the pieces written
        // here are short words and numbers.
        if (used + n > buffer.size()) flush();
        std::memcpy(buffer.data() + used, s, n);
        used += n;
    }
    FILE* file;
    std::vector<char> buffer = std::vector<char>(1 << 20);
    size_t used = 0;
};

// The two triangles of cell (i, j), corners in the order that makes them face the viewer.
void cellCorners(const Grid& grid, int i, int j, int corners[6])
{
    const int a = vertexIndex(grid, i, j), b = vertexIndex(grid, i + 1, j);
    const int c = vertexIndex(grid, i, j + 1), d = vertexIndex(grid, i + 1, j + 1);
    const int order[6] = {a, b, c, b, d, c};
    std::memcpy(corners, order, sizeof order);
}

// The edges run round the border of the square.
void borderEdge(const Grid& grid, int k, int ends[2])
{
    // k must stay below 4 * cells, or side would index past the tables. With 10 cells, k = 13 is
    // side 1, step 3: from (10, 3) to (10, 4). Each edge starts where the one before ended, and
    // the last returns to (0, 0).
    const int n = grid.cells, side = k / n, s = k % n;
    const int from[4][2] = {{s, 0}, {n, s}, {n - s, n}, {0, n - s}};
    const int to[4][2] = {{s + 1, 0}, {n, s + 1}, {n - s - 1, n}, {0, n - s - 1}};
    ends[0] = vertexIndex(grid, from[side][0], from[side][1]);
    ends[1] = vertexIndex(grid, to[side][0], to[side][1]);
}

// Edge k of a movie with one edge per facet: the first side of facet k.
void facetEdge(const Grid& grid, int k, int ends[2])
{
    int corners[6];
    // k / 2 is the cell, counted in forEachFacet's order, and k % 2 the triangle within it. With
    // 10 cells, k = 47 is cell 23 at i = 3, j = 2, second triangle, so the edge joins corners[3]
    // and corners[4].
    cellCorners(grid, k / 2 % grid.cells, k / 2 / grid.cells, corners);
    ends[0] = corners[3 * (k % 2)];
    ends[1] = corners[3 * (k % 2) + 1];
}

void frameEdge(const Grid& grid, const MovieShape& shape, int k, int ends[2])
{
    if (shape.facetEdges)
        facetEdge(grid, k, ends);
    else
        borderEdge(grid, k, ends);
}

// Eye depth is model x: with the height along x the surface faces the viewer, along z it is
// seen from the side.
void vertexAt(const Grid& grid, int i, int j, float xyz[3])
{
    const double u = gridCoordinate(grid, i), v = gridCoordinate(grid, j), h = heightAt(grid, u, v);
    xyz[0] = float(grid.edgeOn ? u : h);
    xyz[1] = float(grid.edgeOn ? v : u);
    xyz[2] = float(grid.edgeOn ? h : v);
}

// Calls visit(xyz) for every vertex in index order.
template <typename Visit>
void forEachVertex(const Grid& grid, Visit visit)
{
    for (int j = 0; j <= grid.cells; ++j)
        for (int i = 0; i <= grid.cells; ++i) {
            float xyz[3];
            vertexAt(grid, i, j, xyz);
            visit(xyz);
        }
}

// Calls visit(corners, band) for every triangle in facet order.
template <typename Visit>
void forEachFacet(const Grid& grid, Visit visit)
{
    for (int j = 0; j < grid.cells; ++j)
        for (int i = 0; i < grid.cells; ++i) {
            int corners[6];
            cellCorners(grid, i, j, corners);
            // One band for the whole cell, so its two triangles share colour and opacity.
            const int b = band(grid, i, j);
            visit(corners, b);
            visit(corners + 3, b);
        }
}

void writeTextFrame(FILE* file, const Grid& grid, const MovieShape& shape)
{
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    TextOut out(file);
    out.text(shape.opacity ? "OFF OPACITY" : "OFF"), out.text(shape.trueColor ? " TRUECOLOR\n" : "\n");
    out.integer(vertices), out.text(" "), out.integer(facets), out.text(" "), out.integer(edges), out.text("\n");
    forEachVertex(grid, [&](const float* xyz) {
        out.fixed(xyz[0], 6), out.text(" "), out.fixed(xyz[1], 6), out.text(" "), out.fixed(xyz[2], 6);
        out.text("\n");
    });
    forEachFacet(grid, [&](const int* corners, int b) {
        out.text("3 "), out.integer(corners[0]), out.text(" "), out.integer(corners[1]);
        out.text(" "), out.integer(corners[2]), out.text(" ");
        if (shape.trueColor) {
            char colour[16];
            // The prefix, eight digits and the terminator take 11 of the 16 characters.
            std::snprintf(colour, sizeof colour, "0x%08x", unsigned(BAND_TRUE_COLOURS[b]));
            out.text(colour);
        } else {
            out.integer(BAND_COLOURS[b]);
        }
        out.text(" "), out.fixed(BAND_OPACITY[b], 2), out.text("\n");
    });
    for (int k = 0; k < edges; ++k) {
        int ends[2];
        frameEdge(grid, shape, k, ends);
        out.text("2 "), out.integer(ends[0]), out.text(" "), out.integer(ends[1]), out.text(" ");
        out.integer(EDGE_COLOUR), out.text("\n");
    }
}

void writeBinaryFrame(FILE* file, const Grid& grid, const MovieShape& shape)
{
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    std::fputs(shape.opacity ? "OFF BINARY OPACITY" : "OFF BINARY", file);
    std::fputs(shape.trueColor ? " TRUECOLOR\n" : "\n", file);
    std::vector<uint32_t> words;
    // Copies the four bytes of an int, float or uint32_t unchanged, in the machine's byte order. A
    // wider value would lose its other bytes, so the 64-bit counts are narrowed to int first.
    auto put = [&](auto value) {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        words.push_back(word);
    };
    put(int(vertices)), put(int(facets)), put(int(edges));
    forEachVertex(grid, [&](const float* xyz) { put(xyz[0]), put(xyz[1]), put(xyz[2]); });
    forEachFacet(grid, [&](const int* corners, int b) {
        // A facet takes five words, or six with opacity, which a reader must know from the header
        // line.
        put(3), put(corners[0]), put(corners[1]), put(corners[2]);
        if (shape.trueColor)
            put(BAND_TRUE_COLOURS[b]);
        else
            put(BAND_COLOURS[b]);
        if (shape.opacity) put(BAND_OPACITY[b]);
    });
    for (int k = 0; k < edges; ++k) {
        int ends[2];
        frameEdge(grid, shape, k, ends);
        put(2), put(ends[0]), put(ends[1]), put(EDGE_COLOUR);
    }
    // The whole frame is gathered in memory first: about 26 MB for 1M triangles with border edges
    // and no opacity.
    std::fwrite(words.data(), 4, words.size(), file);
}

}  // namespace

// The side is the rounded root of half the count: 1000000 gives 707 cells and 999698 triangles,
// 10000 gives 71 cells and 10082. The count must be at least 1, as gridCoordinate divides by the
// cells.
int gridCells(int triangles)
{
    return int(std::lround(std::sqrt(triangles / 2.0)));
}

void frameCounts(const MovieShape& shape, int64_t& vertices, int64_t& facets, int64_t& edges)
{
    // 64 bits wide so that the products are too. For 707 cells they are 501264 vertices, 999698
    // facets and 2828 border edges.
    const int64_t n = gridCells(shape.triangles);
    vertices = (n + 1) * (n + 1);
    facets = 2 * n * n;
    edges = shape.facetEdges ? facets : 4 * n;
}

std::vector<std::string> writeMovie(const std::string& directory, const MovieShape& shape, int frameCount)
{
    std::vector<std::string> paths;
    for (int frame = 0; frame < frameCount; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%03d.off", frame);
        const std::string path = directory + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) throw std::runtime_error("cannot write " + path);
        const Grid grid = {gridCells(shape.triangles), frame, frameCount, shape.edgeOn};
        if (shape.binary)
            writeBinaryFrame(file, grid, shape);
        else
            writeTextFrame(file, grid, shape);
        std::fclose(file);
        paths.push_back(path);
    }
    return paths;
}

// The division drops the remainder, so 999698 would read 999k: pass the count asked for, not the
// grid's rounded one.
std::string triangleLabel(int triangles)
{
    if (triangles >= 1000000) return std::to_string(triangles / 1000000) + "M";
    return std::to_string(triangles / 1000) + "k";
}

const std::string& movieDirectory(const MovieShape& shape, int frameCount)
{
    static TempDir root;
    static std::map<std::tuple<int, bool, bool, bool, bool, bool, int>, std::string> written;
    const auto key =
        std::make_tuple(shape.triangles, shape.binary, shape.opacity, shape.trueColor, shape.facetEdges, shape.edgeOn,
                        frameCount);
    auto found = written.find(key);
    // The reference stays valid as more movies are added, since std::map does not move its
    // entries.
    if (found != written.end()) return found->second;
    const std::string name = triangleLabel(shape.triangles) + (shape.binary ? "_binary" : "_text") +
                             (shape.opacity ? "_opacity" : "") + (shape.trueColor ? "_truecolor" : "") +
                             (shape.facetEdges ? "_edges" : "") + "_" + std::to_string(frameCount);
    const std::string directory = root.makeDirectory(name);
    // The key is stored only after this returns, so a movie whose writing threw is written again
    // on the next request.
    writeMovie(directory, shape, frameCount);
    return written[key] = directory;
}

// The first request for a shape writes the whole movie, so this belongs before a timed loop.
std::string movieFrame(const MovieShape& shape, int frameCount)
{
    return movieDirectory(shape, frameCount) + "/frame_000.off";
}
