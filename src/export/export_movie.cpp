// The export itself: every frame of the range drawn as the window draws it and written out.
#include "export/export.h"

#include "cache/frame_cache.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "render/render.h"

#include <cstdio>
#include <vector>

static ExportTarget target;

void checkExportRequest()
{
    std::string problem;
    if (!parseExportTarget(viewer.exportPath, target, problem))
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --export '%s': %s\n", viewer.exportPath.c_str(),
                   problem.c_str());
    // H.264 and VP9 in yuv420p halve the colour resolution, so their sides must be even
    if ((target.format == EXPORT_MP4 || target.format == EXPORT_WEBM) && viewer.exportSide % 2 != 0)
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --size %d: a .mp4 or .webm video needs an even size\n",
                   viewer.exportSide);
    if (viewer.exportLastFrame == 0) viewer.exportLastFrame = viewer.frameCount;
    if (viewer.exportLastFrame > viewer.frameCount)
        fatalError(EXIT_CODE_FRAME_RANGE, "meshreel: --frames %d:%d reaches past the movie's %d frames\n",
                   viewer.exportFirstFrame, viewer.exportLastFrame, viewer.frameCount);
    if (viewer.exportQuantize && target.format != EXPORT_HTML)
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --quantize goes with a page, an --export OUT ending in .html\n");
    if (viewer.exportFirstFrame > viewer.exportLastFrame)
        fatalError(EXIT_CODE_FRAME_RANGE, "meshreel: --frames %d: starts past the movie's %d frames\n",
                   viewer.exportFirstFrame, viewer.frameCount);
}

// The drawn box is that of every frame loaded so far; a range that starts late loads the
// frames before it, so it draws the box a run from the first frame would.
static void loadFramesBeforeRange()
{
    if (viewer.showBoundingBox != SWITCH_ON) return;
    for (int frame = 1; frame < viewer.exportFirstFrame - 1; ++frame) makeFrameResident(frame);
}

static void drawExportFrame(int index, unsigned char* rgb)
{
    viewer.currentFrame = index;
    makeFrameResident(index);
    drawFrameScene(viewer.showStrip == SWITCH_ON);
    readOffscreenPixels(rgb);
}

void exportMovie()
{
    const int side = viewer.exportSide;
    const int first = viewer.exportFirstFrame, last = viewer.exportLastFrame;
    loadFramesBeforeRange();
    if (target.format == EXPORT_HTML) return exportMoviePage(target);
    startExportProgress(last - first + 1);
    if (target.format == EXPORT_PNG) {
        startPngWriters(side);
        for (int number = first; number <= last; ++number) {
            unsigned char* rgb = takePngBuffer();
            drawExportFrame(number - 1, rgb);
            queuePngFrame(rgb, nameFrameFile(target, number));
            showExportProgress(number - first + 1);
        }
        finishPngWriters();
    } else {
        std::vector<unsigned char> rgb(size_t(side) * size_t(side) * 3);
        openVideoPipe(target, side, viewer.exportFps);
        for (int number = first; number <= last; ++number) {
            drawExportFrame(number - 1, rgb.data());
            sendVideoFrame(rgb.data(), side);
            showExportProgress(number - first + 1);
        }
        closeVideoPipe();
    }
    finishExportProgress(viewer.exportPath);
}
