// meshreel-import: surface files of other programs read through the readers, triangulated,
// coloured and written as meshreel binary OFF frames, many files at once.
#pragma once

#include "readers/readers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the files are converted and where they go.
struct ImportOptions {
    std::vector<std::string> inputs;  // files, folders or wildcards, as given
    std::string outputDirectory;
    std::string prefix = "frame";  // output names are prefix_NNNN.off
    bool paletteColors = false;    // nearest palette entry instead of true colours
    int jobs = 0;                  // worker threads; 0 for one per core
    FieldColoring coloring;
};

// What became of one input file.
struct ImportResult {
    bool converted = false;
    std::string line;  // the per-file report, or the reason it failed
};

// ---- frame_writer.cpp ----
// Writes the mesh's binary OFF frame at `path`; it appears under its name only when complete.
// `whenInPlace` runs as it does, before a stop can seal the frames. A FIFO or device under the
// name is refused, not put aside.
void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path,
                    const std::function<void()>& whenInPlace = nullptr);
// Ends the writing of frames at once, from any thread: the partial files under way go, and no
// frame is begun or put under its name from now on (writeFrameFile refuses it as stopped).
void sealFrameFiles();

// ---- stop_watcher.cpp ----
// What a stop signal does; it ends the program, with fatalErrorLeavingThreads.
using StopAction = std::function<void(int signal)>;
// From now on a stop signal ends the program at once, whatever the readers are doing (one can
// be in a long loop or a large allocation, and no reader is asked to stop): a thread of its
// own waits for the signal and runs the action.
void startStopWatcher(StopAction action);
// The action from now on; waits while one runs, which then ends the program.
void setStopAction(StopAction action);

// ---- input_list.cpp ----
// The files the inputs name, folders and wildcards expanded, in natural order; a name that
// matches nothing is fatal.
std::vector<std::string> collectInputFiles(const std::vector<std::string>& inputs);
// The frame names for `count` files: prefix_0001.off on, zero-padded to one width.
std::vector<std::string> makeFrameNames(const std::string& prefix, int64_t count);

// ---- convert_files.cpp ----
// Reads one file, triangulates it and writes its frame; the result's line says what was
// kept and dropped, or why it failed.
// With a field in `coloring`, colours by it; a `timeLabel` becomes a TEXT item. `whenWritten`
// gets the result as the frame is put under its name (writeFrameFile's `whenInPlace`).
ImportResult convertFile(const std::string& input, const std::string& output, bool paletteColors,
                         const FieldColoring& coloring = FieldColoring(), const std::string& timeLabel = "",
                         const std::function<void(ImportResult&)>& whenWritten = nullptr);
// Converts file k to outputs[k] on `jobs` threads; each result line is printed on the
// standard output (failures on the error stream) in input order, with a progress bar on the
// error stream when `showProgress`. Returns the number of files that failed. A stop signal ends
// the program meanwhile, with the lines of the files finished and the frames that are complete.
// `timeLabels`, when not empty, has one label a file.
int64_t convertFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                     bool paletteColors, int jobs, bool showProgress, const FieldColoring& coloring = FieldColoring(),
                     const std::vector<std::string>& timeLabels = {});
// The bar on the error stream: `finished` of `total` files; a total of 0 clears it.
void drawProgressBar(size_t finished, size_t total);
void clearProgressBar();

// ---- import_program.cpp ----
// The program: options, the input list, the output folder, the conversion and its exit code.
int runImport(int argc, char** argv);
