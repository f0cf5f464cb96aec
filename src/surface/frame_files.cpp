// The one place that picks the binary or the text reader for a frame, and that knows the
// names of other programs' files, which the readers make binary frames of.
#include "surface/foreign_frames.h"

#include "core/viewer_state.h"

#include <cstring>

// Another program's file becomes a binary frame, whatever -b says.
static bool readsAsBinary(const char* path)
{
    return viewer.options.binaryInput || (readsForeignFrames() && isForeignFrameName(path));
}

void prescanFrame(int frameIndex)
{
    const char* path = viewer.options.fileNames[frameIndex].c_str();
    if (readsAsBinary(path))
        prescanBinaryOff(path, frameIndex);
    else
        prescanTextOff(path, frameIndex);
    // the window may colour such a frame otherwise later, with an opacity word a facet and a
    // place a vertex: the file buffer and the slot are sized for that
    FrameRecord& record = frameTable[frameIndex];
    if (!readsForeignFrames() || !isForeignFrameName(path)) return;
    if (!record.hasOpacity) record.fileLength += 4 * int64_t(record.facetCount);
    if (!record.hasPlaces) record.fileLength += 4 * int64_t(record.vertexCount);
    record.roomForPlaces = true;
}

// ASCII letters alike in either case, whatever the locale: extensions are ASCII.
static bool equalIgnoringCase(const char* a, const char* b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    return *a == *b;
}

const char* findImportableExtension(const char* path)
{
    static const char* const EXTENSIONS[] = {".ply", ".obj", ".stl", ".vtk", ".vtp"};
    const size_t length = std::strlen(path);
    for (const char* extension : EXTENSIONS) {
        const size_t size = std::strlen(extension);
        if (length > size && equalIgnoringCase(path + length - size, extension)) return extension;
    }
    return nullptr;
}

void loadFrame(int frameIndex)
{
    const char* path = viewer.options.fileNames[frameIndex].c_str();
    if (readsAsBinary(path))
        loadBinaryOff(path, frameIndex);
    else
        loadTextOff(path, frameIndex);
}
