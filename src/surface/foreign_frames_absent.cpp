// A build without the readers of other programs' formats (the 32-bit one, whose system has
// no 32-bit OpenMesh beside the 64-bit one): such files are named with the meshreel-import
// command that converts them, when the OFF readers meet them.
#include "surface/foreign_frames.h"

#include "core/fatal.h"
#include "core/viewer_state.h"

bool readsForeignFrames()
{
    return false;
}

bool isForeignFrameName(const char*)
{
    return false;
}

bool isCollectionName(const char*)
{
    return false;
}

bool isForeignDirectoryEntry(const char*)
{
    return false;
}

void orderForeignFrameList(std::vector<std::string>&, std::vector<std::string>&) {}

void startForeignFrames()
{
    if (!viewer.options.colorBy.empty())
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --color-by needs a build that reads other programs' files; "
                                         "meshreel-import --color-by converts them\n");
}

bool chooseNextField()
{
    return false;
}

bool chooseNextColorMap()
{
    return false;
}

bool toggleLogScale()
{
    return false;
}

void finishForeignFrames() {}

void probeFrameField(int, FrameProbe&) {}

SurfaceFile openForeignFrame(int, bool)
{
    fatalError(EXIT_CODE_BAD_INPUT, "meshreel: this build reads no other programs' files\n");
}
