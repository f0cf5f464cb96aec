// The one place that picks the binary or the text reader for a frame.
#include "surface/frame_record.h"

#include "core/viewer_state.h"

void prescanFrame(int frameIndex)
{
    const char* path = viewer.fileNames[frameIndex].c_str();
    if (viewer.binaryInput)
        prescanBinaryOff(path, frameIndex);
    else
        prescanTextOff(path, frameIndex);
}

void loadFrame(int frameIndex)
{
    const char* path = viewer.fileNames[frameIndex].c_str();
    if (viewer.binaryInput)
        loadBinaryOff(path, frameIndex);
    else
        loadTextOff(path, frameIndex);
}
