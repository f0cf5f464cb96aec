// Surface files of other programs' formats built in code: the bytes of binary PLY and STL,
// and the square most cases draw; and the listing of an output folder.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Appends numbers as bytes, little-endian unless `bigEndian`.
struct ByteWriter {
    std::string bytes;
    bool bigEndian = false;

    ByteWriter& put(const void* value, size_t size)
    {
        std::string piece(static_cast<const char*>(value), size);
        if (bigEndian) piece.assign(piece.rbegin(), piece.rend());
        bytes += piece;
        return *this;
    }
    ByteWriter& f32(float value) { return put(&value, 4); }
    ByteWriter& i32(int32_t value) { return put(&value, 4); }
    ByteWriter& u32(uint32_t value) { return put(&value, 4); }
    ByteWriter& u16(uint16_t value) { return put(&value, 2); }
    ByteWriter& u8(uint8_t value) { return put(&value, 1); }
};

// The square (0,0,0) (1,0,0) (1,1,0) (0,1,0) and its two triangles, as most readers give it.
inline std::vector<float> squareVertices()
{
    return {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
}

inline std::vector<int> squareTriangles()
{
    return {0, 1, 2, 0, 2, 3};
}

// A binary STL of the square's two triangles: 80 header bytes (starting with `headerText`),
// the count, then per triangle a normal, three corners and two attribute bytes.
inline std::string binarySquareStl(const std::string& headerText = "")
{
    ByteWriter writer;
    writer.bytes = headerText;
    writer.bytes.resize(80, ' ');
    writer.u32(2);
    const float corners[2][9] = {{0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 1, 0}};
    for (const auto& triangle : corners) {
        writer.f32(0).f32(0).f32(1);
        for (float coordinate : triangle) writer.f32(coordinate);
        writer.u16(0);
    }
    return writer.bytes;
}

inline std::string asciiSquareStl()
{
    return "solid square\n"
           "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n      vertex 1 1 0\n"
           "    endloop\n  endfacet\n"
           "  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 1 0\n      vertex 0 1 0\n"
           "    endloop\n  endfacet\n"
           "endsolid square\n";
}

// A PLY header for the square: four vertices of `vertexProperties` and `faceCount` faces of
// `faceProperties` after the corner list.
inline std::string plyHeader(const std::string& format, const std::string& vertexProperties, int faceCount,
                             const std::string& faceProperties)
{
    return "ply\nformat " + format + " 1.0\ncomment made in code\nelement vertex 4\n"
           "property float x\nproperty float y\nproperty float z\n" + vertexProperties +
           "element face " + std::to_string(faceCount) + "\nproperty list uchar int vertex_indices\n" +
           faceProperties + "end_header\n";
}

// The names in `folder` but "." and "..", hidden ones too, in byte order.
inline std::vector<std::string> listFolder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
