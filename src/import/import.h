// meshreel-import: surface files of other programs read through the readers, triangulated,
// coloured and written as meshreel binary OFF frames, many files at once.
#pragma once

#include "readers/readers.h"

#include <cstdint>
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
void writeFrameFile(const ImportedMesh& mesh, bool paletteColors, const std::string& path);

// ---- input_list.cpp ----
// The files the inputs name, folders and wildcards expanded, in natural order; a name that
// matches nothing is fatal.
std::vector<std::string> collectInputFiles(const std::vector<std::string>& inputs);
// The frame names for `count` files: prefix_0001.off on, zero-padded to one width.
std::vector<std::string> makeFrameNames(const std::string& prefix, int64_t count);

// ---- convert_files.cpp ----
// Reads one file, triangulates it and writes its frame; the result's line says what was
// kept and dropped, or why it failed.
// With a field in `coloring`, colours by it; a `timeLabel` becomes a TEXT item.
ImportResult convertFile(const std::string& input, const std::string& output, bool paletteColors,
                         const FieldColoring& coloring = FieldColoring(), const std::string& timeLabel = "");
// Converts file k to outputs[k] on `jobs` threads; each result line is printed on the
// standard output (failures on the error stream) in input order, with a progress bar on the
// error stream when `showProgress`. Returns the number of files that failed.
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
