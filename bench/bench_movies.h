// Movies the benchmark writes for itself: a rippling height field of a chosen number of
// triangles, as text or binary OFF, with or without per-facet opacity and true colours, with
// boundary edges or one edge per facet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MovieShape {
    int triangles;  // asked for; the grid rounds it (see gridCells)
    bool binary;
    bool opacity;
    bool trueColor;  // facet colours as 0xRRGGBBAA, a colour map of the height
    bool facetEdges = false;  // one edge per facet, its first side, instead of the border
    bool edgeOn = false;      // the height along z, as simulations write it: the start view sees it from the side
};

// Cells along each side of the square grid of about `triangles` triangles, two per cell.
int gridCells(int triangles);
// Vertex, facet and edge counts of one frame of the shape.
void frameCounts(const MovieShape& shape, int64_t& vertices, int64_t& facets, int64_t& edges);

// Writes frames 0 .. frameCount - 1 of the shape into `directory`, which must exist, as
// frame_000.off and so on; the surface moves from frame to frame. Returns the paths.
std::vector<std::string> writeMovie(const std::string& directory, const MovieShape& shape, int frameCount);

// "10k", "100k", "1M".
std::string triangleLabel(int triangles);

// The directory of a movie of the shape with `frameCount` frames, written on the first
// request into a temporary folder that is removed when the benchmark ends.
const std::string& movieDirectory(const MovieShape& shape, int frameCount);
// Frame 0 of that movie.
std::string movieFrame(const MovieShape& shape, int frameCount = 1);
