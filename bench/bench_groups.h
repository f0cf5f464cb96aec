// The benchmark groups, each registered with Google Benchmark by the main program.
#pragma once

#include <string>

// Triangle counts every group measures.
constexpr int BENCH_SIZES[3] = {10000, 100000, 1000000};

// Text and binary full loads beside their references, the prescan of many small files, and
// the frame cache on a hit and on a miss.
void registerLoadBenchmarks();
// displayFrame in a window of the private display, without the pacing wait.
void registerDrawBenchmarks();
// A frame drawn offscreen at 1080 pixels, read back and written as PNG, and without the PNG.
void registerExportBenchmarks();
// The real program: time to the first picture, and frames per second while a movie plays.
void registerProgramBenchmarks(const std::string& programPath);
