// Setting up a movie by hand as start-up would, tearing it down again, and building binary
// OFF files in code; free of GoogleTest, so the fuzz targets and their seed generator share
// it with the unit tests.
#pragma once

#include "app/app.h"
#include "core/viewer_state.h"
#include "surface/frame_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Frees what the previous movie of this process made and puts the viewer record back to its
// start values, with `paths` as the frame list; openMovie can follow.
inline void setMovieFiles(const std::vector<std::string>& paths)
{
    closeMovie();
    resetViewerState();
    viewer.options.fileNames = paths;
    viewer.options.frameCount = int(paths.size());
}

// setMovieFiles, then a zeroed frame table, for the tests that take the steps of openMovie
// one at a time.
inline void startMovie(const std::vector<std::string>& paths)
{
    setMovieFiles(paths);
    allocateFrameTable(viewer.options.frameCount);
}

inline void prescanMovie()
{
    for (int i = 0; i < viewer.options.frameCount; ++i) prescanFrame(i);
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
