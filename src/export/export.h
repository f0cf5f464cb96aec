// Export: the movie drawn offscreen exactly as the window draws it, frame by frame, into
// numbered PNG files or through ffmpeg into a video, also on a machine without a display.
#pragma once

#include <cstdint>
#include <string>

enum ExportFormat { EXPORT_PNG = 0, EXPORT_MP4 = 1, EXPORT_WEBM = 2, EXPORT_GIF = 3 };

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
// Reads OUT by its ending (.png, .mp4, .webm, .gif, in any case); false with `problem` set
// when it has another ending or, for PNG, not exactly one frame field.
bool parseExportTarget(const std::string& path, ExportTarget& target, std::string& problem);
// The PNG file of frame `number` (counted from 1).
std::string nameFrameFile(const ExportTarget& target, int number);
// Where a file is written before it is complete; renamed to `path` once it is.
std::string partialPath(const std::string& path);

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

// ---- export_movie.cpp ----
// Checks --export, --size and --frames against the movie; ends the program when they do not fit.
void checkExportRequest();
// Draws and writes every frame of the range; the movie is open and frame 0 fitted.
void exportMovie();
