// What the readers are measured against: the same text records read with fgets and sscanf,
// a bare std::from_chars pass over the same numbers, and plain reads of the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Room for one frame's numbers as the references store them.
struct ReferenceFrame {
    std::vector<float> vertices;     // 3V
    std::vector<int> facets;         // 3F
    std::vector<int> facetColours;   // F
    std::vector<float> opacities;    // F
    std::vector<int> edges;          // 3E
    void reserve(int64_t vertexCount, int64_t facetCount, int64_t edgeCount);
};

// Reads a text OFF file record by record as a plain C reader would: fgets, then sscanf.
// Returns the triangles read.
int64_t readWithSscanf(const std::string& path, ReferenceFrame& frame);

// Converts the numbers of a text OFF file held in memory with std::from_chars alone, skipping
// blanks and newlines between them. Returns the triangles converted.
int64_t convertWithFromChars(const std::string& text, ReferenceFrame& frame);

// Reads the whole file into `buffer` (large enough) with fread; returns the bytes read.
int64_t readWholeFile(const std::string& path, std::vector<unsigned char>& buffer);

// Opens the file, reads its first 64 bytes and closes it.
void readFileStart(const std::string& path);

// The file's bytes, read once.
std::string fileContent(const std::string& path);
