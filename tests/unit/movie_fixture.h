// Sets up by hand what start-up will do for the reader and cache tests: the viewer state, the
// frame table, the prescan and the cache. Frees it all again first, so a sanitizer build
// sees no leaks when a case builds several movies.
#pragma once

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "cache/frame_cache.h"
#include "surface/frame_record.h"
#include "movie_setup.h"
#include "render/render.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Plenty of memory: every frame gets a slot of its own.
constexpr double AMPLE_MEMORY_BYTES = 1e12;

// Memory for exactly `slots` slots of the sized movie's largest frame, 64 bytes each, beside
// its drawing and file buffers.
inline double memoryForSlots(int slots)
{
    const double buffers = double(viewer.sizes.maxFileLength + drawingBufferBytes(viewer.sizes.maxFacets));
    return (double(slots) * double(viewer.sizes.slotSize + 64) + buffers) / 0.75;
}

// Prescans every file, as binary ones with `binaryInput`, and sizes and allocates the cache
// for `memoryBytes`, as start-up does.
inline void openTestMovie(const std::vector<std::string>& paths, bool binaryInput = false,
                          double memoryBytes = AMPLE_MEMORY_BYTES)
{
    setMovieFiles(paths);
    viewer.options.binaryInput = binaryInput;
    frameCache.availableMemory = memoryBytes;
    testing::internal::CaptureStdout();  // the progress and allocation lines
    try {
        openMovie();
    } catch (const FatalExit&) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    testing::internal::GetCapturedStdout();
}

// A one-frame movie of `content`, read in full.
inline FrameRecord& loadOneFrame(const TempDir& dir, const std::string& content)
{
    openTestMovie({dir.write("frame.off", content)});
    makeFrameResident(0);
    return frameTable[0];
}

// The fatal error `action` ends in; a failure when it returns.
inline FatalExit fatalExitOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FatalExit& fatal) {
        return fatal;
    }
    ADD_FAILURE() << "no fatal error";
    return {-1, ""};
}
