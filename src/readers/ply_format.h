// What the PLY reader knows of a file before its data: the elements and their properties, as
// its header gives them, checked against the file's length.
#pragma once

#include "readers/vtk_format.h"

#include <cstdint>
#include <string>
#include <vector>

enum PlyFormat { PLY_ASCII, PLY_BINARY_LITTLE_ENDIAN, PLY_BINARY_BIG_ENDIAN };

// One property of an element: a scalar, or a list with its count's type.
struct PlyProperty {
    std::string name;
    bool list;
    VtkValueType countType;  // a list's
    VtkValueType type;       // the scalar's, or a list's entries'
};

struct PlyElement {
    std::string name;
    int64_t count;  // below 2^32
    std::vector<PlyProperty> properties;
};

struct PlyHeader {
    PlyFormat format;
    std::vector<PlyElement> elements;
    int64_t dataOffset;  // the first byte after the end_header line
};

// ---- ply_header.cpp ----
// The header of the PLY file `bytes`; refuses one that is cut short, has lines PLY does not
// know, counts that do not parse or reach 2^32, faces without a corner list, or counts whose
// records cannot fit in the bytes after it.
PlyHeader readPlyHeader(const char* path, const char* bytes, int64_t size);
