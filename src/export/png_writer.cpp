// Numbered PNG frames, encoded by a few threads while the next frames are drawn: each file is
// written under a partial name and renamed once complete, so no half-written frame is left.
#include "export/export.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct PngJob {
    unsigned char* rgb;
    std::string path;
};

// zlib's level 3 with the Up filter alone: a quarter of the time of libpng's defaults, for
// files about twice as large; the default level would take twice the time
static const int PNG_COMPRESSION_LEVEL = 3;
static const int MAX_ENCODERS = 8;

// `side` and `buffers` are set before the encoders start and stay until they are joined;
// `lock` guards the free buffers, the queue, `closing` and `failure`. A buffer taken from the
// free ones is its holder's alone: the drawing thread's until it queues it, then one
// encoder's until it gives it back.
static struct {
    int side = 0;
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<unsigned char*> freeBuffers;
    std::deque<PngJob> queue;
    std::vector<std::thread> encoders;
    std::mutex lock;
    std::condition_variable changed;
    bool closing = false;
    int written = 0;      // frames complete under their names
    std::string failure;  // the first error, told by the drawing thread
} pngWriters;

// libpng would print its own words; the caller tells the file's error instead.
static void quietPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void quietPngWarning(png_structp, png_const_charp)
{
}

// Encodes one picture into an open file; false when libpng or the file fails.
static bool encodePng(std::FILE* file, const unsigned char* rgb, int side)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietPngError,
                                              quietPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, PNG_COMPRESSION_LEVEL);
    png_set_filter(png, 0, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < side; ++y) png_write_row(png, rgb + size_t(y) * size_t(side) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Writes the frame under its partial name, then renames it; the error text when that fails.
static std::string writePngFile(const PngJob& job, int side)
{
    const std::string partial = partialPath(job.path);
    std::string problem;
    std::FILE* file = createPartialFile(job.path, problem);
    if (!file) return problem;
    errno = 0;
    bool written = encodePng(file, job.rgb, side) && std::fflush(file) == 0;
    const int writeError = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        std::remove(partial.c_str());
        return "cannot write " + partial + ": " + std::strerror(writeError ? writeError : errno);
    }
    if (std::rename(partial.c_str(), job.path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(partial.c_str());
        return "cannot rename " + partial + " to " + job.path + ": " + reason;
    }
    return std::string();
}

static void runEncoder()
{
    std::unique_lock<std::mutex> hold(pngWriters.lock);
    for (;;) {
        pngWriters.changed.wait(hold, [] { return pngWriters.closing || !pngWriters.queue.empty(); });
        if (pngWriters.queue.empty()) return;
        const PngJob job = pngWriters.queue.front();
        pngWriters.queue.pop_front();
        // after a failure the rest are dropped: the program is about to end
        const bool skip = !pngWriters.failure.empty();
        hold.unlock();
        const std::string failure = skip ? std::string() : writePngFile(job, pngWriters.side);
        hold.lock();
        if (!failure.empty() && pngWriters.failure.empty()) pngWriters.failure = failure;
        pngWriters.written += !skip && failure.empty();
        pngWriters.freeBuffers.push_back(job.rgb);
        pngWriters.changed.notify_all();
    }
}

// Lets the encoders finish and join them; the first failure, if any.
static std::string stopEncoders()
{
    {
        std::lock_guard<std::mutex> hold(pngWriters.lock);
        pngWriters.closing = true;
    }
    pngWriters.changed.notify_all();
    for (std::thread& encoder : pngWriters.encoders) encoder.join();
    pngWriters.encoders.clear();
    return pngWriters.failure;
}

// A fatal error elsewhere ends the program while encoders run; they finish the frames they
// hold, and the threads are joined before the program's objects go.
static void stopEncodersAtExit()
{
    stopEncoders();
}

// Two frames per encoder keep each busy while the next is drawn, but the buffers take at most
// half the memory the system can give and the address space has room for (a frame of the
// largest size takes 805 MB): at least one, and one encoder less than buffers, the drawing
// holding one, so that none waits for a buffer with nothing to do.
static int countPngBuffers(int side, int& encoders)
{
    const uint64_t bufferBytes = uint64_t(side) * uint64_t(side) * 3;
    const MemoryStatus memory = queryMemoryStatus();
    const uint64_t room = std::min(memory.availablePhysicalBytes, memory.availableVirtualBytes) / 2;
    const int buffers = int(std::clamp<uint64_t>(room / bufferBytes, 1, uint64_t(2 * encoders)));
    encoders = std::max(1, std::min(encoders, buffers - 1));
    return buffers;
}

void startPngWriters(int side)
{
    static bool stopsAtExit = false;
    if (!stopsAtExit) std::atexit(stopEncodersAtExit);
    stopsAtExit = true;
    int encoders = std::max(1, std::min(MAX_ENCODERS, int(std::thread::hardware_concurrency()) - 1));
    const int buffers = countPngBuffers(side, encoders);
    pngWriters.side = side;
    pngWriters.closing = false;
    pngWriters.written = 0;
    pngWriters.failure.clear();
    pngWriters.freeBuffers.clear();
    pngWriters.buffers.resize(size_t(buffers));
    for (std::vector<unsigned char>& buffer : pngWriters.buffers) {
        resizeBuffer(buffer, uint64_t(side) * uint64_t(side) * 3, "a PNG frame");
        pngWriters.freeBuffers.push_back(buffer.data());
    }
    for (int i = 0; i < encoders; ++i) pngWriters.encoders.emplace_back(runEncoder);
}

[[noreturn]] static void failPngExport()
{
    const std::string failure = stopEncoders();
    fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: %s\n", failure.c_str());
}

unsigned char* takePngBuffer()
{
    std::unique_lock<std::mutex> hold(pngWriters.lock);
    pngWriters.changed.wait(hold, [] { return !pngWriters.freeBuffers.empty(); });
    unsigned char* buffer = pngWriters.freeBuffers.back();
    pngWriters.freeBuffers.pop_back();
    return buffer;
}

void queuePngFrame(unsigned char* rgb, const std::string& path)
{
    bool failed;
    {
        std::lock_guard<std::mutex> hold(pngWriters.lock);
        failed = !pngWriters.failure.empty();
        if (failed)
            pngWriters.freeBuffers.push_back(rgb);
        else
            pngWriters.queue.push_back({rgb, path});
    }
    pngWriters.changed.notify_all();
    if (failed) failPngExport();
}

void finishPngWriters()
{
    if (!stopEncoders().empty()) failPngExport();
}

int abandonPngWriters()
{
    {
        // the encoders take frames in order, so those they hold finish the complete ones
        std::lock_guard<std::mutex> hold(pngWriters.lock);
        for (const PngJob& job : pngWriters.queue) pngWriters.freeBuffers.push_back(job.rgb);
        pngWriters.queue.clear();
    }
    if (!stopEncoders().empty()) failPngExport();
    return pngWriters.written;
}
