// Reference readers for the load benchmarks: the obvious C way, a bare conversion pass, and
// plain byte reads. Each stores what it reads, so no work can be optimised away.
#include "reference_readers.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Reads or converts frames in simple ways to give the loaders something to be compared with. The
// two parsing readers take the counts from the file, call reserve, then fill the arrays in file
// order: vertices, facets, edges. Despite its name, reserve sets the vectors' lengths and zeroes
// them, and the readers rely on that because they write by index. The byte readers store no
// numbers in a frame.
void ReferenceFrame::reserve(int64_t vertexCount, int64_t facetCount, int64_t edgeCount)
{
    vertices.assign(size_t(3 * vertexCount), 0);
    facets.assign(size_t(3 * facetCount), 0);
    facetColours.assign(size_t(facetCount), 0);
    opacities.assign(size_t(facetCount), 0);
    edges.assign(size_t(3 * edgeCount), 0);
}

// Throws instead of returning null, so callers use the handle unchecked; closing it is up to them.
static FILE* openForReading(const std::string& path, const char* mode)
{
    FILE* file = std::fopen(path.c_str(), mode);
    if (!file) throw std::runtime_error("cannot open " + path);
    return file;
}

int64_t readWithSscanf(const std::string& path, ReferenceFrame& frame)
{
    FILE* file = openForReading(path, "r");
    char line[2000];
    int v = 0, f = 0, e = 0;
    // The second fgets overwrites the header line, leaving the counts line: "4 4 0" gives v = 4, f
    // = 4, e = 0.
    if (!std::fgets(line, sizeof line, file) || !std::fgets(line, sizeof line, file) ||
        std::sscanf(line, "%d %d %d", &v, &f, &e) != 3)
        throw std::runtime_error("bad counts in " + path);
    frame.reserve(v, f, e);
    for (int k = 0; k < v && std::fgets(line, sizeof line, file); ++k)
        std::sscanf(line, "%f %f %f", &frame.vertices[3 * k], &frame.vertices[3 * k + 1], &frame.vertices[3 * k + 2]);
    for (int k = 0; k < f && std::fgets(line, sizeof line, file); ++k) {
        int n;
        // "3 0 2 3 3 0.5" stores corners 0, 2, 3, colour 3 and opacity 0.5. On a line without an
        // opacity, the zero from reserve stays.
        std::sscanf(line, "%d %d %d %d %d %f", &n, &frame.facets[3 * k], &frame.facets[3 * k + 1],
                    &frame.facets[3 * k + 2], &frame.facetColours[k], &frame.opacities[k]);
    }
    for (int k = 0; k < e && std::fgets(line, sizeof line, file); ++k) {
        int n;
        std::sscanf(line, "%d %d %d %d", &n, &frame.edges[3 * k], &frame.edges[3 * k + 1], &frame.edges[3 * k + 2]);
    }
    std::fclose(file);
    return f;
}

// One number after blanks and newlines; the position moves past it.
template <typename Number>
static void convertNext(const char*& p, const char* end, Number& value)
{
    while (p < end && (*p == ' ' || *p == '\n')) ++p;
    // from_chars skips no leading blanks itself, hence the loop above. If no number matches, value
    // and position stay unchanged.
    p = std::from_chars(p, end, value).ptr;
}

int64_t convertWithFromChars(const std::string& text, ReferenceFrame& frame)
{
    const char* p = text.data();
    const char* end = p + text.size();
    // Stops just past the first newline, which skips the header line.
    while (p < end && *p++ != '\n') {
    }
    int v = 0, f = 0, e = 0;
    convertNext(p, end, v), convertNext(p, end, f), convertNext(p, end, e);
    frame.reserve(v, f, e);
    for (float& coordinate : frame.vertices) convertNext(p, end, coordinate);
    // Newlines count as blanks here, so only the order of the numbers separates records: each
    // facet must have all six, opacity included.
    for (int k = 0; k < f; ++k) {
        int n;
        convertNext(p, end, n);
        for (int c = 0; c < 3; ++c) convertNext(p, end, frame.facets[3 * k + c]);
        convertNext(p, end, frame.facetColours[k]);
        convertNext(p, end, frame.opacities[k]);
    }
    for (int k = 0; k < e; ++k) {
        int n;
        convertNext(p, end, n);
        for (int c = 0; c < 3; ++c) convertNext(p, end, frame.edges[3 * k + c]);
    }
    return f;
}

int64_t readWholeFile(const std::string& path, std::vector<unsigned char>& buffer)
{
    FILE* file = openForReading(path, "rb");
    // Reads at most the buffer's current length and never grows it.
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    return int64_t(got);
}

void readFileStart(const std::string& path)
{
    FILE* file = openForReading(path, "rb");
    unsigned char start[64];
    // A file shorter than 64 bytes is accepted; only one that yields no byte throws.
    if (std::fread(start, 1, sizeof start, file) == 0) throw std::runtime_error("empty " + path);
    std::fclose(file);
}

std::string fileContent(const std::string& path)
{
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string,
    // not an exception.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
