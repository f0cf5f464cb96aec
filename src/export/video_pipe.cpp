// A video through the ffmpeg program: raw RGB frames into its standard input, the file
// written under a partial name and renamed once ffmpeg has finished it, whole: ffmpeg ends with
// status 0 when only its last writes fail (a full disk), so its words and the file are checked.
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
static ExportFormat videoFormat;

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
    takeChildErrors(encoder);
    removePartialVideo();
}

// The partial file made before ffmpeg starts, which then writes it: a folder that is missing or
// not writable gets the message a PNG export gives, not ffmpeg's.
static void checkVideoWritable()
{
    std::string problem;
    std::FILE* file = createPartialFile(finalPath, problem);
    if (!file) fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: %s\n", problem.c_str());
    std::fclose(file);
}

void openVideoPipe(const ExportTarget& target, int side, double fps)
{
    static bool abandonsAtExit = false;
    if (!abandonsAtExit) std::atexit(abandonVideoPipe);
    abandonsAtExit = true;
    finalPath = target.path;
    videoFormat = target.format;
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
    if (!startChildProcess(command, PIPE_TO_CHILD_STDIN, encoder, true)) {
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
    std::fputs(takeChildErrors(encoder).c_str(), stderr);
    removePartialVideo();
    fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: ffmpeg failed (exit code %d) writing %s\n",
               exitCode, finalPath.c_str());
}

void sendVideoFrame(const unsigned char* rgb, int side)
{
    if (!writeToChild(encoder, rgb, size_t(side) * size_t(side) * 3)) failVideo(waitForChild(encoder));
}

static uint64_t readBigEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int k = 0; k < count; ++k) value = value << 8 | bytes[k];
    return value;
}

// MP4: boxes (32-bit size, type; size 1 for a 64-bit one after the type) that tile the file,
// the index, moov, among them, which ffmpeg writes last.
static bool isWholeMp4(std::FILE* file, int64_t length)
{
    bool index = false;
    unsigned char head[16];
    for (int64_t at = 0; at < length;) {
        if (readFileAt(file, at, head, 16) < 8) return false;
        uint64_t size = readBigEndian(head, 4);
        if (size == 1) size = readFileAt(file, at, head, 16) == 16 ? readBigEndian(head + 8, 8) : 0;
        if (size < 8 || size > uint64_t(length - at)) return false;
        index = index || std::memcmp(head + 4, "moov", 4) == 0;
        at += int64_t(size);
    }
    return index;
}

// An EBML number at `at`: its length from the first byte's leading zeros; the length marker is
// kept for an element's ID and dropped for its size. 0 when it does not fit.
static int readEbmlNumber(std::FILE* file, int64_t at, bool keepMarker, uint64_t& value)
{
    unsigned char bytes[8];
    if (readFileAt(file, at, bytes, 1) != 1 || bytes[0] == 0) return 0;
    int length = 1;
    while (!(bytes[0] & (0x80 >> (length - 1)))) ++length;
    if (readFileAt(file, at, bytes, length) != length) return 0;
    value = readBigEndian(bytes, length);
    if (!keepMarker) value &= ~(uint64_t(1) << (7 * length));
    return length;
}

// WebM: the EBML header, then the Segment, whose size ffmpeg writes last and which holds the
// rest of the file exactly; while unwritten its size is "unknown", all ones.
static bool isWholeWebm(std::FILE* file, int64_t length)
{
    const uint64_t EBML_HEADER = 0x1A45DFA3, SEGMENT = 0x18538067;
    int64_t at = 0;
    for (uint64_t expected : {EBML_HEADER, SEGMENT}) {
        uint64_t id = 0, size = 0;
        const int idLength = readEbmlNumber(file, at, true, id);
        const int sizeLength = idLength ? readEbmlNumber(file, at + idLength, false, size) : 0;
        if (sizeLength == 0 || id != expected || size == (uint64_t(1) << (7 * sizeLength)) - 1) return false;
        if (size > uint64_t(length - at - idLength - sizeLength)) return false;
        at += idLength + sizeLength + int64_t(size);
    }
    return at == length;
}

// GIF: its signature and, last, the trailer byte 0x3B.
static bool isWholeGif(std::FILE* file, int64_t length)
{
    unsigned char head[4], last = 0;
    return readFileAt(file, 0, head, 4) == 4 && std::memcmp(head, "GIF8", 4) == 0 &&
           readFileAt(file, length - 1, &last, 1) == 1 && last == 0x3B;
}

// Whether the file is a whole video: what ffmpeg writes only at its end is there.
static bool isWholeVideo(const std::string& path, ExportFormat format)
{
    bool notRegular = false;
    std::FILE* file = openRegularFile(path.c_str(), "rb", notRegular);
    if (!file) return false;
    const int64_t length = measureOpenFile(file);
    const bool whole = length > 0 && (format == EXPORT_MP4    ? isWholeMp4(file, length)
                                      : format == EXPORT_WEBM ? isWholeWebm(file, length)
                                                              : isWholeGif(file, length));
    std::fclose(file);
    return whole;
}

// The reason in ffmpeg's last line about the file, "Error writing trailer of file:PATH: No space
// left on device" say; empty when none names it.
static std::string findWriteError(const std::string& errors, const std::string& partial)
{
    const std::string named = "file:" + partial + ": ";
    const size_t at = errors.rfind(named);
    if (at == std::string::npos) return std::string();
    const size_t end = errors.find('\n', at);
    return errors.substr(at + named.size(), end == std::string::npos ? std::string::npos : end - at - named.size());
}

bool closeVideoPipe()
{
    // a GIF's palette is made from the whole movie once its input ends, which can take long
    const int exitCode = waitForChildUnlessStopped(encoder);
    if (exitCode == CHILD_STILL_RUNNING) return false;
    if (exitCode != 0) failVideo(exitCode);
    const std::string partial = partialPath(finalPath);
    const std::string errors = takeChildErrors(encoder);
    std::fputs(errors.c_str(), stderr);
    const std::string writeError = findWriteError(errors, partial);
    if (!writeError.empty() || !isWholeVideo(partial, videoFormat)) {
        removePartialVideo();
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot write %s: %s\n", partial.c_str(),
                   writeError.empty() ? "ffmpeg left it unfinished" : writeError.c_str());
    }
    if (std::rename(partial.c_str(), finalPath.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        removePartialVideo();
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot rename %s to %s: %s\n", partial.c_str(),
                   finalPath.c_str(), reason.c_str());
    }
    return true;
}
