// Sets up by hand what start-up will do for the reader and cache tests: the viewer state, the
// frame table, the prescan and the cache. Frees it all again first, so a sanitizer build
// sees no leaks when a case builds several movies.
#pragma once

#include "app/fatal.h"
#include "app/viewer_state.h"
#include "cache/frame_cache.h"
#include "surface/frame_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

inline void releaseMovieMemory()
{
    if (frameTable) {
        for (int i = 0; i < viewer.frameCount; ++i) releaseLabels(frameTable[i]);
        std::free(frameTable);
        frameTable = nullptr;
    }
    for (int i = 0; viewer.slotPool && i < viewer.slotCount; ++i) std::free(viewer.slotPool[i]);
    std::free(viewer.slotPool);
    std::free(viewer.depthOrder);
    std::free(viewer.binaryBuffer);
    viewer.slotPool = nullptr;
    viewer.depthOrder = nullptr;
    viewer.binaryBuffer = nullptr;
}

// resetViewerState, then a zeroed frame table for `paths`.
inline void startMovie(const std::vector<std::string>& paths)
{
    releaseMovieMemory();
    resetViewerState();
    viewer.fileNames = paths;
    viewer.frameCount = int(paths.size());
    allocateFrameTable(viewer.frameCount);
}

// Plenty of memory: every frame gets a slot of its own.
constexpr double AMPLE_MEMORY_BYTES = 1e12;

inline void prescanMovie()
{
    for (int i = 0; i < viewer.frameCount; ++i) {
        if (viewer.binaryInput == 1)
            prescanBinaryOff(viewer.fileNames[i].c_str(), i);
        else
            prescanTextOff(viewer.fileNames[i].c_str(), i);
    }
}

// Prescans every file and sizes and allocates the cache for `memoryBytes`, as start-up does.
inline void openMovie(const std::vector<std::string>& paths, double memoryBytes = AMPLE_MEMORY_BYTES)
{
    startMovie(paths);
    prescanMovie();
    viewer.availableMemory = memoryBytes;
    testing::internal::CaptureStdout();  // the progress and allocation lines
    sizeFrameCache();
    allocateFrameCache();
    testing::internal::GetCapturedStdout();
}

// A one-frame movie of `content`, read in full.
inline FrameRecord& loadOneFrame(const TempDir& dir, const std::string& content)
{
    openMovie({dir.write("frame.off", content)});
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
