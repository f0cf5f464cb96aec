// Draw benchmarks: displayFrame on a resident frame in a GLUT window of the private display,
// at two window sizes and in five drawing modes, with the pacing wait set to nothing.
#include "bench_groups.h"
#include "bench_movies.h"

#include "movie_fixture.h"
#include "render/render.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

struct DrawMode {
    const char* name;
    bool opacityFile;  // facets with their own alpha, drawn blended back to front
    TriSwitch smoothShading;
    TriSwitch showEdges;  // facet outlines
    bool facetEdges;      // the file has one edge per facet, not only the border's
    bool edgeOn;          // the surface seen from the side in the start view
};

const DrawMode DRAW_MODES[7] = {
    {"flat", false, SWITCH_UNSET, SWITCH_UNSET, false, false},
    {"smooth", false, SWITCH_ON, SWITCH_UNSET, false, false},
    {"blended", true, SWITCH_UNSET, SWITCH_UNSET, false, false},
    {"outlines", false, SWITCH_UNSET, SWITCH_ON, false, false},
    {"edges", false, SWITCH_UNSET, SWITCH_UNSET, true, false},
    {"edgeon", false, SWITCH_UNSET, SWITCH_UNSET, true, true},
    {"edgeonsmooth", false, SWITCH_ON, SWITCH_UNSET, true, true},
};

const int WINDOW_SIDES[2] = {400, 800};
const int EXPORT_COMPARISON_SIDE = 1080;

// Resizes the window and lets the program's reshape callback see the size.
void setWindowSide(int side)
{
    glutReshapeWindow(side, side);
    for (int attempt = 0; attempt < 2000 && glutGet(GLUT_WINDOW_WIDTH) != side; ++attempt)
        glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) != side) throw std::runtime_error("the window was not resized");
    handleReshape(side, side);
}

void drawFrame(benchmark::State& state, int triangles, DrawMode mode, int side)
{
    ensureGlutWindow();
    glutShowWindow();
    glutMainLoopEvent();
    setUpOpenGlState();
    openTestMovie({movieFrame({triangles, false, mode.opacityFile, false, mode.facetEdges, mode.edgeOn})});
    makeFrameResident(0);
    fitView();
    setWindowSide(side);
    viewer.display.smoothShading = mode.smoothShading;
    viewer.display.showEdges = mode.showEdges;
    viewer.movie.frameDelayMs = 0;
    for (auto _ : state) displayFrame();
    // out of the way of the program's own window, which the whole-program runs read pixels from
    glutHideWindow();
    glutMainLoopEvent();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void registerDrawBenchmark(int triangles, const DrawMode& mode, int side)
{
    const std::string name = "Display/" + std::to_string(side) + "/" + mode.name + "/" + triangleLabel(triangles);
    benchmark::RegisterBenchmark(name.c_str(), drawFrame, triangles, mode, side)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2)  // a slow frame otherwise gets two or three tries, and the load of the machine shows
        ->UseRealTime();
}

}  // namespace

void registerDrawBenchmarks()
{
    for (int side : WINDOW_SIDES)
        for (const DrawMode& mode : DRAW_MODES)
            for (int triangles : BENCH_SIZES) registerDrawBenchmark(triangles, mode, side);
    // the export's side, for the export benchmarks to be held against
    for (const DrawMode& mode : {DRAW_MODES[0], DRAW_MODES[1]})
        for (int triangles : BENCH_SIZES) registerDrawBenchmark(triangles, mode, EXPORT_COMPARISON_SIDE);
}
