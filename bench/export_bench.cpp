// Export benchmarks: a resident frame drawn offscreen at 1080 x 1080, read back and written
// as PNG by the encoder threads, beside the same drawing read back without encoding.
#include "bench_groups.h"
#include "bench_movies.h"

#include "export/export.h"
#include "movie_fixture.h"
#include "render/render.h"

#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

namespace {

constexpr int EXPORT_SIDE = 1080;
// more names than frames can be queued at once, so no two encoders write one file
constexpr int FILES_IN_TURN = 64;

// The offscreen target's hidden window, made once; its context holds the framebuffer.
int exportWindow()
{
    static int window = 0;
    if (window == 0) {
        ensureGlutWindow();
        const int shown = glutGetWindow();
        createOffscreenTarget(EXPORT_SIDE);
        window = glutGetWindow();
        glutSetWindow(shown);
    }
    return window;
}

// Frame 0 of a movie of `triangles`, resident and fitted, in the export's context.
void openExportFrame(int triangles, TriSwitch smoothShading)
{
    const int shown = glutGetWindow();
    glutSetWindow(exportWindow());
    setUpOpenGlState();
    openTestMovie({movieFrame({triangles, false, false, false})});
    makeFrameResident(0);
    fitView();
    setDrawingSize(EXPORT_SIDE, EXPORT_SIDE);
    viewer.smoothShading = TriSwitch(smoothShading);
    glutSetWindow(shown);
}

void exportFrames(benchmark::State& state, int triangles, TriSwitch smoothShading, bool encode)
{
    openExportFrame(triangles, smoothShading);
    const int shown = glutGetWindow();
    glutSetWindow(exportWindow());
    TempDir out;
    std::vector<unsigned char> readBack(size_t(EXPORT_SIDE) * EXPORT_SIDE * 3);
    if (encode) startPngWriters(EXPORT_SIDE);
    int frame = 0;
    for (auto _ : state) {
        unsigned char* rgb = encode ? takePngBuffer() : readBack.data();
        drawFrameScene(false);
        readOffscreenPixels(rgb);
        if (encode)
            queuePngFrame(rgb, out.path() + "/f" + std::to_string(frame++ % FILES_IN_TURN) + ".png");
    }
    // the frames still queued count too
    if (encode) finishPngWriters();
    glutSetWindow(shown);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

void registerExportBenchmarks()
{
    struct Mode {
        const char* name;
        TriSwitch smoothShading;
    } modes[] = {{"flat", SWITCH_UNSET}, {"smooth", SWITCH_ON}};
    for (const Mode& mode : modes)
        for (int triangles : BENCH_SIZES) {
            const std::string size = triangleLabel(triangles);
            const std::string suffix = std::to_string(EXPORT_SIDE) + "/" + mode.name + "/" + size;
            benchmark::RegisterBenchmark(("Export/" + suffix).c_str(), exportFrames, triangles,
                                         mode.smoothShading, true)
                ->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
            benchmark::RegisterBenchmark(("ExportNoPng/" + suffix).c_str(), exportFrames, triangles,
                                         mode.smoothShading, false)
                ->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
        }
}
