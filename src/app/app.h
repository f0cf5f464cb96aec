// The program itself: the option scan and frame list, the movie's lifecycle, and the start-up
// sequence that ends in GLUT's event loop or, for --export, in the export.
#pragma once

// ---- file_list.cpp ----
// Option scan and sorted frame list from the command line left by glutInit.
void collectFileNames(int argc, char** argv);
// Byte-wise order of two paths: -1, 0 or 1.
int compareFileNames(const char* a, const char* b);
// True when the command line, before glutInit has taken GLUT's options out, asks for
// --export: the display must be settled before GLUT opens it.
bool asksForExport(int argc, char** argv);

// ---- movie.cpp ----
// Everything the frames need before the first is shown, for viewer.options.fileNames read as
// viewer.options.binaryInput says and frameCache.availableMemory allows: the frame table, the prescan
// of every file in frame order, the sizing pass and the slot and buffer allocation, with
// their console lines.
void openMovie();
// The last step of openMovie, after the sizing pass: the binary buffer, the slots and the
// drawing buffers, then the allocation line.
void allocateMovieMemory();
// Frees all that openMovie made; the viewer record keeps its values.
void closeMovie();

// ---- startup.cpp ----
// The start-up sequence, from the banner to GLUT's event loop.
int runViewer(int argc, char** argv);
