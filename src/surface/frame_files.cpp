// The one place that picks the binary or the text reader for a frame, and that knows the
// names of the files that are not frames yet but that meshreel-import makes frames of.
#include "surface/frame_record.h"

#include "core/viewer_state.h"

#include <cstring>
#include <strings.h>

void prescanFrame(int frameIndex)
{
    const char* path = viewer.options.fileNames[frameIndex].c_str();
    if (viewer.options.binaryInput)
        prescanBinaryOff(path, frameIndex);
    else
        prescanTextOff(path, frameIndex);
}

const char* findImportableExtension(const char* path)
{
    static const char* const EXTENSIONS[] = {".ply", ".obj", ".stl", ".vtk", ".vtp"};
    const size_t length = std::strlen(path);
    for (const char* extension : EXTENSIONS) {
        const size_t size = std::strlen(extension);
        if (length > size && strcasecmp(path + length - size, extension) == 0) return extension;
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
