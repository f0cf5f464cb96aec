// The export itself: every frame of the range drawn as the window draws it and written out.
#include "export/export.h"

#include "cache/frame_cache.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "render/render.h"

#include <cstdio>
#include <vector>

static ExportTarget target;

static const int MAX_GIF_FPS = 50;

void checkExportRequest()
{
    std::string problem;
    if (!parseExportTarget(viewer.options.exportPath, target, problem))
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --export '%s': %s\n", viewer.options.exportPath.c_str(),
                   problem.c_str());
    // H.264 and VP9 in yuv420p halve the colour resolution, so their sides must be even
    if ((target.format == EXPORT_MP4 || target.format == EXPORT_WEBM) && viewer.options.exportSide % 2 != 0)
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --size %d: a .mp4 or .webm video needs an even size\n",
                   viewer.options.exportSide);
    // a GIF counts each frame's delay in whole hundredths of a second: 2 is the shortest
    // that players keep, and one shorter they show at about 10 frames a second
    if (target.format == EXPORT_GIF && viewer.options.exportFps > MAX_GIF_FPS)
        fatalError(EXIT_CODE_BAD_OPTION,
                   "meshreel: --fps %g: a .gif plays at most %d frames a second, as it counts its delays in hundredths of a second\n",
                   viewer.options.exportFps, MAX_GIF_FPS);
    if (viewer.options.exportLastFrame == 0) viewer.options.exportLastFrame = viewer.options.frameCount;
    if (viewer.options.exportLastFrame > viewer.options.frameCount)
        fatalError(EXIT_CODE_FRAME_RANGE, "meshreel: --frames %d:%d reaches past the movie's %d frames\n",
                   viewer.options.exportFirstFrame, viewer.options.exportLastFrame, viewer.options.frameCount);
    if (viewer.options.exportQuantize && target.format != EXPORT_HTML)
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --quantize goes with a page, an --export OUT ending in .html\n");
    if (viewer.options.exportFirstFrame > viewer.options.exportLastFrame)
        fatalError(EXIT_CODE_FRAME_RANGE, "meshreel: --frames %d: starts past the movie's %d frames\n",
                   viewer.options.exportFirstFrame, viewer.options.frameCount);
}

// What a stop signal leaves: the PNG files complete so far, counted from the range's first, or
// no video, as a video is only kept whole.
static std::string describeCompleteFiles(int complete)
{
    if (target.format != EXPORT_PNG) return target.path + " is not written";
    if (complete == 0) return "no frame of " + target.path + " is complete";
    const int first = viewer.options.exportFirstFrame;
    if (complete == 1) return nameFrameFile(target, first) + " is complete";
    return nameFrameFile(target, first) + " to " + nameFrameFile(target, first + complete - 1) + " are complete";
}

// Ends the export a stop signal asked to end; the exit handlers stop the private Xvfb.
[[noreturn]] static void endStoppedExport(int signal, int complete)
{
    endExportProgressLine();
    fatalError(stopSignalExitCode(signal), "meshreel: export stopped by %s after %d frame%s; %s\n",
               nameStopSignal(signal), complete, complete == 1 ? "" : "s", describeCompleteFiles(complete).c_str());
}

void stopExportOnSignal(int sent)
{
    const int signal = receivedStopSignal();
    if (signal == 0) return;
    if (target.format == EXPORT_PNG) endStoppedExport(signal, abandonPngWriters());
    abandonVideoPipe();
    endStoppedExport(signal, sent);
}

// The drawn box is that of every frame loaded so far; a range that starts late loads the
// frames before it, so it draws the box a run from the first frame would.
static void loadFramesBeforeRange()
{
    if (viewer.display.showBoundingBox != SWITCH_ON) return;
    for (int frame = 1; frame < viewer.options.exportFirstFrame - 1; ++frame) {
        if (receivedStopSignal() != 0) endStoppedExport(receivedStopSignal(), 0);
        makeFrameResident(frame);
    }
}

static void drawExportFrame(int index, unsigned char* rgb)
{
    viewer.movie.currentFrame = index;
    makeFrameResident(index);
    drawOffscreenFrame(viewer.options.showStrip == SWITCH_ON, rgb);
}

void exportMovie()
{
    const int side = viewer.options.exportSide;
    const int first = viewer.options.exportFirstFrame, last = viewer.options.exportLastFrame;
    watchStopSignals();
    loadFramesBeforeRange();
    if (target.format == EXPORT_HTML) return exportMoviePage(target);
    if (target.format == EXPORT_PNG) {
        startPngWriters(side);
        startExportProgress(last - first + 1);
        for (int number = first; number <= last; ++number) {
            stopExportOnSignal(0);
            unsigned char* rgb = takePngBuffer();
            drawExportFrame(number - 1, rgb);
            queuePngFrame(rgb, nameFrameFile(target, number));
            showExportProgress(number - first + 1);
        }
        finishPngWriters();
    } else {
        std::vector<unsigned char> rgb;
        resizeBuffer(rgb, uint64_t(side) * uint64_t(side) * 3, "a video frame");
        openVideoPipe(target, side, viewer.options.exportFps);
        startExportProgress(last - first + 1);
        for (int number = first; number <= last; ++number) {
            stopExportOnSignal(number - first);
            drawExportFrame(number - 1, rgb.data());
            sendVideoFrame(rgb.data(), side);
            showExportProgress(number - first + 1);
        }
        if (!closeVideoPipe()) stopExportOnSignal(last - first + 1);
    }
    finishExportProgress(viewer.options.exportPath);
}
