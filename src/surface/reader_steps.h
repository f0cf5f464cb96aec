// Steps the text and binary OFF readers share: opening a file, its first line, the checks of
// counts, facets and slot room, the slot layout and the running bounding box.
#pragma once

#include "surface/frame_record.h"

#include <cstdio>
#include <memory>

// An open surface file, closed when it goes out of scope: also when a fatal error's hook
// throws out of the reader, as the tests and fuzz targets do many thousand times a run.
struct SurfaceFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using SurfaceFile = std::unique_ptr<FILE, SurfaceFileCloser>;

// Opens a surface file or ends the program with the system's report; a name that is not a
// regular file ends it with "path: Not a regular file".
SurfaceFile openSurfaceFile(const char* path, const char* mode);

// Reads the first line into `line` (LINE_BUFFER_BYTES) as fgets does and ends the program
// when it does not contain OFF.
void readFirstLine(FILE* file, char* line, const char* path);

// Refuses counts a frame cannot be given memory for: negative ones (with `negativeExitCode`,
// which differs between the readers) and ones whose need exceeds the address space.
void refuseBadCounts(const FrameRecord& record, const char* path, int negativeExitCode);

// Refuses a full load whose counts need more than a slot holds, or more facets than the
// drawing buffers hold: the file changed after the prescan sized them.
void refuseOversizedFrame(const FrameRecord& record, const char* path);

// Points normals, facets, facetColors and edges into the slot that starts at vertices.
void layOutSlot(FrameRecord& record);

// Widens the run's bounding box by `count` vertices; a coordinate that is NaN or infinite
// changes nothing.
void widenBoundingBox(const float* vertices, int64_t count);

// True when one of `count` indices is negative or not below `limit` (which is not negative).
// No early exit, so the compiler vectorizes it; a caller that finds a fault walks the
// indices again to name it.
bool hasIndexOutside(const int* indices, int64_t count, int limit);

// Ends the program when a facet's corner is not a vertex of the frame.
void checkFacetCorners(const int* corners, int vertexCount);

// Stores a facet's RGBA: the palette's red, green and blue with the facet's own alpha.
void storeFacetColor(float* rgba, int colour, float alpha, const char* path);
