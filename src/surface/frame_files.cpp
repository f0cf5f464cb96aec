// The one place that picks the binary or the text reader for a frame, and that knows the
// names of the files that are not frames yet but that meshreel-import makes frames of.
#include "surface/frame_record.h"

#include "core/viewer_state.h"

#include <cstring>

void prescanFrame(int frameIndex)
{
    const char* path = viewer.options.fileNames[frameIndex].c_str();
    if (viewer.options.binaryInput)
        prescanBinaryOff(path, frameIndex);
    else
        prescanTextOff(path, frameIndex);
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
    if (viewer.options.binaryInput)
        loadBinaryOff(path, frameIndex);
    else
        loadTextOff(path, frameIndex);
}
