// The binary OFF reader's own parts: binary_off.cpp reads the first line and the counts and
// tests the length, binary_sections.cpp reads the sections after them on the worker pool.
#pragma once

#include "surface/frame_record.h"
#include "surface/reader_steps.h"

#include <cstdint>
#include <cstdio>

constexpr int64_t COUNT_BYTES = 12;

// A full load under way: the open file, and the bytes read from it so far.
struct BinaryLoad {
    FILE* file;
    const char* path;
    FrameRecord* record;
    int64_t lineBytes;
    int64_t position;
    FacetNotes notes;
    // a load read ahead converts its facets and edges through the journal's one buffer; null
    // for a load on the main thread, which reads them into the binary buffer at their place
    unsigned char* ownBuffer;
};

// ---- binary_off.cpp ----
int wordsPerFacet(const FrameRecord& record);
int64_t expectedFileLength(const FrameRecord& record, int64_t lineBytes);
// Ends the program with the length message of a file read in its own byte order.
[[noreturn]] void refuseOwnOrderLength(const FrameRecord& record, const char* path, int64_t expected);
void reverseAllWords(unsigned char* data, int64_t bytes);

// ---- binary_sections.cpp ----
// Reads the vertices, facets and edges into the slot and acts on what the pieces found in
// the order a reader from start to end meets it.
void readBinarySections(BinaryLoad& load);
