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

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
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

// Prescans every file, as binary ones with `binaryInput`, and sizes and allocates the cache
// for `memoryBytes`, as start-up does.
inline void openMovie(const std::vector<std::string>& paths, int binaryInput = 0,
                      double memoryBytes = AMPLE_MEMORY_BYTES)
{
    startMovie(paths);
    viewer.binaryInput = binaryInput;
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

// The bit pattern of one 32-bit word of a binary OFF file.
inline uint32_t intWord(int value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

inline uint32_t floatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// A binary OFF file: the first line, then the words in this machine's byte order or, when
// `reversed`, each with its bytes the other way round.
inline std::string binaryOff(const std::string& firstLine, const std::vector<uint32_t>& words, bool reversed = false)
{
    std::string file = firstLine;
    for (uint32_t word : words) {
        unsigned char bytes[4];
        std::memcpy(bytes, &word, 4);
        if (reversed) std::swap(bytes[0], bytes[3]), std::swap(bytes[1], bytes[2]);
        file.append(reinterpret_cast<const char*>(bytes), 4);
    }
    return file;
}

// Counts and records of the triangle (0,0,0) (1,0,0) (0,1,0) in colour 4, with one edge from
// vertex 0 to 1 in colour 2; each facet carries opacity 0.25 when `withOpacity`.
inline std::vector<uint32_t> triangleWords(bool withOpacity)
{
    std::vector<uint32_t> words = {intWord(3), intWord(1), intWord(1)};
    for (float coordinate : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f}) words.push_back(floatWord(coordinate));
    for (int value : {3, 0, 1, 2, 4}) words.push_back(intWord(value));
    if (withOpacity) words.push_back(floatWord(0.25f));
    for (int value : {2, 0, 1, 2}) words.push_back(intWord(value));
    return words;
}
