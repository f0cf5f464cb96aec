// Export: the movie drawn offscreen exactly as the window draws it, frame by frame, into
// numbered PNG files or through ffmpeg into a video, also on a machine without a display.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum ExportFormat { EXPORT_PNG = 0, EXPORT_MP4 = 1, EXPORT_WEBM = 2, EXPORT_GIF = 3, EXPORT_HTML = 4 };

// An --export OUT path taken apart. For PNG, OUT holds one frame field, %d or %0Nd, which
// is filled in here, never by printf.
struct ExportTarget {
    ExportFormat format = EXPORT_PNG;
    std::string path;         // as given
    std::string prefix;       // PNG: the text before the frame field, with %% read as %
    std::string suffix;       //      and after it
    int digits = 0;           //      the field's width, zero-padded
};

// ---- export_target.cpp ----
// Reads OUT by its ending (.png, .mp4, .webm, .gif, .html, in any case); false with `problem` set
// when it has another ending or, for PNG, not exactly one frame field.
bool parseExportTarget(const std::string& path, ExportTarget& target, std::string& problem);
// The PNG file of frame `number` (counted from 1).
std::string nameFrameFile(const ExportTarget& target, int number);
// Where a file is written before it is complete; renamed to `path` once it is.
std::string partialPath(const std::string& path);
// Opens the partial file of `path` for writing, without waiting on a FIFO there; null, with
// "cannot write NAME: reason" in `problem`, when it cannot, or when a FIFO or device lies under
// `path`, which the finished file would be put in place of.
std::FILE* createPartialFile(const std::string& path, std::string& problem);

// ---- headless_display.cpp ----
// Makes sure GLUT will find a display: the one in DISPLAY when it opens, otherwise a private
// Xvfb started now on a free display number and stopped when the program ends.
void ensureExportDisplay();

// ---- offscreen_target.cpp ----
// GLUT's window for the OpenGL context and the fonts, never shown, and a framebuffer to draw
// into, not bounded by the screen: of side x side pixels, or with `antialias` above 1 that
// many times larger on each side; ends the program when OpenGL draws nothing that large.
void createOffscreenTarget(int side, int antialias);
// Draws the current frame, already resident, as the window does (smoothed when antialiased)
// and reads it, RGB, rows from the top, into side * side * 3 bytes.
void drawOffscreenFrame(bool withStrip, unsigned char* rgb);

// ---- pixel_blocks.cpp ----
// An antialiased picture's parts: the large picture drawn n times its side, and what goes
// over it at the picture's own size (RGBA, only its opaque pixels count), both RGBA with rows
// from the bottom as OpenGL reads them.
struct PixelBlocks {
    const unsigned char* large;
    const unsigned char* overlay;  // null when nothing goes over the picture
    int side;
    int n;
    unsigned char* rgb;  // the picture: side x side RGB, rows from the top
};
// Each pixel of the picture the mean of its n x n block of the large one in linear light, or
// the overlay's opaque pixel; on the worker pool.
void averagePixelBlocks(const PixelBlocks& blocks);

// ---- png_writer.cpp ----
// Encoder threads that write each queued frame to a partial file and rename it when complete.
void startPngWriters(int side);
// A buffer of side * side * 3 bytes to read the next frame into; waits while all are queued.
unsigned char* takePngBuffer();
// Queues the buffer for `path`; ends the program if an earlier frame failed.
void queuePngFrame(unsigned char* rgb, const std::string& path);
// Waits for every queued frame; ends the program if one failed.
void finishPngWriters();
// Drops the queued frames no encoder has begun and waits for the rest: the number of frames
// complete under their names, counted from the first, as the encoders take them in order.
// Ends the program if one failed.
int abandonPngWriters();

// ---- video_pipe.cpp ----
// Starts ffmpeg reading raw RGB frames of side x side at fps from a pipe into the target.
void openVideoPipe(const ExportTarget& target, int side, double fps);
void sendVideoFrame(const unsigned char* rgb, int side);
// Ends ffmpeg's input, waits for it and renames the video into place; false, with ffmpeg
// still running, when a stop signal comes first.
bool closeVideoPipe();
// Stops ffmpeg and removes what it wrote; nothing when it is not running.
void abandonVideoPipe();

// ---- export_progress.cpp ----
// Called as the first frame begins: the frames per second count from then.
void startExportProgress(int total);
// After `done` of the total frames: a bar on a terminal, nothing otherwise.
void showExportProgress(int done);
// The bar redrawn with the final figure, then the closing summary line.
void finishExportProgress(const std::string& target);
// Ends the bar's line, for a message after it.
void endExportProgressLine();

// ---- html_movie.cpp ----
// A page above this many bytes is refused: browsers give up on larger files.
constexpr uint64_t MAX_PAGE_BYTES = 500ull << 20;
// The movie as a page holds it: every array of every frame compressed and in base64 one after
// another in `data`, an array equal to one kept before (the facet list of a mesh that only
// moves) stored once, and what the player needs to know of each frame as JSON.
struct PageMovie {
    std::string data;
    std::string chunksJson;  // [text offset, text length, raw bytes, byte planes] per array
    std::string framesJson;
    int chunkCount = 0;
    int frameCount = 0;
    double largestQuantizeError = 0;  // --quantize: the farthest a position moved
    double largestBoxSide = 0;
    unsigned placeMaps = 0;  // a bit for each colour map that frames with places are drawn through
};
// Adds frame `index`, resident, to the movie; `number` is the one the title shows.
void addPageFrame(PageMovie& movie, int index, int number, bool quantize);
// `count` numbers as a JSON array, each printed with `format`.
void appendJsonNumbers(std::string& json, const double* values, int count, const char* format);
// A label's text as a JSON string that cannot end the page's script element: quotes,
// backslashes and '<' escaped, newlines kept, the bytes no font of the window draws left out.
void appendLabelText(std::string& json, const char* text);
// Frees the lookup of arrays kept so far and the frame before's positions, before a movie (an
// earlier one may have ended in a fatal error the tests caught) and after it; its text stays.
void forgetKeptArrays();

// ---- html_page.cpp ----
// The player's script and style, embedded by the build from src/export/player.
extern const char PLAYER_SCRIPT[];
extern const char PLAYER_STYLE[];
// Bytes the page around the movie's data takes, for the size check before it is written.
uint64_t pageBytesBesideData(const PageMovie& movie);
// Writes the page under its partial name and renames it; ends the program when it cannot.
void writeMoviePage(const ExportTarget& target, const PageMovie& movie);

// ---- html_export.cpp ----
// --export OUT.html: every frame of the range into one page; prints the page's size.
void exportMoviePage(const ExportTarget& target);

// ---- export_movie.cpp ----
// Checks --export, --size and --frames against the movie; ends the program when they do not fit.
void checkExportRequest();
// Draws and writes every frame of the range; the movie is open and frame 0 fitted.
void exportMovie();
// Between two frames: a stop signal ends the export with the PNG files complete so far, or
// with no video or page, `sent` frames having gone into it.
void stopExportOnSignal(int sent);
