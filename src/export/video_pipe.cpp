// A video through the ffmpeg program: raw RGB frames into its standard input, the file
// written under a partial name and renamed once ffmpeg has finished it.
#include "export/export.h"

#include "core/fatal.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

static ChildProcess encoder;
static std::string finalPath;

// The encoder's own options for each container; yuv420p is what players expect of H.264 and VP9.
static std::vector<std::string> codecArguments(ExportFormat format)
{
    switch (format) {
    case EXPORT_MP4: return {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "18", "-f", "mp4"};
    case EXPORT_WEBM:
        return {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-crf", "30", "-b:v", "0",
                "-deadline", "realtime", "-row-mt", "1", "-f", "webm"};
    default:
        // one palette made from the whole movie keeps a GIF's 256 colours faithful
        return {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse", "-f", "gif"};
    }
}

static void removePartialVideo()
{
    std::remove(partialPath(finalPath).c_str());
}

// A fatal error elsewhere, a frame that cannot be read say, or a stop signal ends the program
// with ffmpeg still running: it would finish a video of the frames so far, so it is killed,
// which leaves it no time to write a trailer or complain, and its file goes.
void abandonVideoPipe()
{
    if (encoder.pid <= 0) return;
    killChild(encoder);
    removePartialVideo();
}

// The partial file made before ffmpeg starts, which then writes it: a folder that is missing or
// not writable gets the message a PNG export gives, not ffmpeg's.
static void checkVideoWritable()
{
    const std::string partial = partialPath(finalPath);
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file)
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot write %s: %s\n", partial.c_str(), std::strerror(errno));
    std::fclose(file);
}

void openVideoPipe(const ExportTarget& target, int side, double fps)
{
    static bool abandonsAtExit = false;
    if (!abandonsAtExit) std::atexit(abandonVideoPipe);
    abandonsAtExit = true;
    finalPath = target.path;
    char size[32], rate[32];
    std::snprintf(size, sizeof size, "%dx%d", side, side);
    std::snprintf(rate, sizeof rate, "%g", fps);
    std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                        "-f", "rawvideo", "-pixel_format", "rgb24",
                                        "-video_size", size, "-framerate", rate, "-i", "pipe:0"};
    for (const std::string& argument : codecArguments(target.format)) command.push_back(argument);
    // "file:" keeps a path that starts with "-" or names a protocol a plain file
    command.push_back("file:" + partialPath(finalPath));
    checkVideoWritable();
    if (!startChildProcess(command, PIPE_TO_CHILD_STDIN, encoder)) {
        const std::string reason = std::strerror(errno);
        removePartialVideo();
        fatalError(EXIT_CODE_EXPORT_WRITE,
                   "meshreel: cannot run ffmpeg to write %s: %s (install the ffmpeg package)\n",
                   finalPath.c_str(), reason.c_str());
    }
}

// ffmpeg has said why on the error stream; the partial file goes.
[[noreturn]] static void failVideo(int exitCode)
{
    removePartialVideo();
    fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: ffmpeg failed (exit code %d) writing %s\n",
               exitCode, finalPath.c_str());
}

void sendVideoFrame(const unsigned char* rgb, int side)
{
    if (!writeToChild(encoder, rgb, size_t(side) * size_t(side) * 3)) failVideo(waitForChild(encoder));
}

bool closeVideoPipe()
{
    // a GIF's palette is made from the whole movie once its input ends, which can take long
    const int exitCode = waitForChildUnlessStopped(encoder);
    if (exitCode == CHILD_STILL_RUNNING) return false;
    if (exitCode != 0) failVideo(exitCode);
    const std::string partial = partialPath(finalPath);
    if (std::rename(partial.c_str(), finalPath.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        removePartialVideo();
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot rename %s to %s: %s\n", partial.c_str(),
                   finalPath.c_str(), reason.c_str());
    }
    return true;
}
