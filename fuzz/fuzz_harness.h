// What the fuzz targets share: fatal errors caught in the process, the input handed to the
// readers as a file, a fresh movie for every input, and the facts every loaded frame must show.
#pragma once

#include <cstddef>
#include <cstdint>

// Aborts with `what` on the standard error stream when a fact does not hold: libFuzzer then
// keeps the input as a finding.
void checkFact(bool holds, const char* what);

// Once per process, from LLVMFuzzerInitialize: fatal errors throw instead of exiting, and
// failed checks are reported even when libFuzzer closes the target's output.
void startFuzzing();

// Makes a movie of two frames that are both the input, read as binary OFF when `binaryInput`
// is 1: prescans it, sizes the cache for a small memory budget with one slot in use, and
// loads frame 0, frame 1 and frame 0 again, so that every load after the first evicts.
// Every load must give the same frame, that frame must be fit to draw, and what the drawing
// computes from it (facet normals, the fitted view) must be finite; anything else aborts. A fatal error ends the movie early. Nothing survives into the next input.
void fuzzSurfaceFile(const uint8_t* data, size_t size, bool binaryInput);
