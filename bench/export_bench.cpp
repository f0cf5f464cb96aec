// Export benchmarks: a resident frame drawn offscreen at 1080 x 1080, read back and written
// as PNG by the encoder threads, beside the same drawing read back without encoding, and the
// same export drawn twice as large and averaged down (--antialias 2).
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

// The offscreen target's hidden window, its context holding the framebuffers; made anew when
// the antialiasing changes, as the export holds one target (the benchmarks of one come
// before those of the other, so that happens once).
int exportWindow(int antialias)
{
    static int window = 0;
    static int madeFor = 0;
    if (madeFor != antialias) {
        ensureGlutWindow();
        const int shown = glutGetWindow();
        createOffscreenTarget(EXPORT_SIDE, antialias);
        window = glutGetWindow();
        madeFor = antialias;
        glutSetWindow(shown);
    }
    return window;
}

// Frame 0 of a movie of `triangles`, resident and fitted, in the export's context.
void openExportFrame(int triangles, TriSwitch smoothShading, int antialias)
{
    const int shown = glutGetWindow();
    glutSetWindow(exportWindow(antialias));
    setUpOpenGlState();
    openTestMovie({movieFrame({triangles, false, false, false})});
    makeFrameResident(0);
    fitView();
    setDrawingSize(EXPORT_SIDE * antialias, EXPORT_SIDE * antialias);
    viewer.display.smoothShading = TriSwitch(smoothShading);
    glutSetWindow(shown);
}

void exportFrames(benchmark::State& state, int triangles, TriSwitch smoothShading, bool encode, int antialias)
{
    openExportFrame(triangles, smoothShading, antialias);
    const int shown = glutGetWindow();
    glutSetWindow(exportWindow(antialias));
    TempDir out;
    std::vector<unsigned char> readBack(size_t(EXPORT_SIDE) * EXPORT_SIDE * 3);
    if (encode) startPngWriters(EXPORT_SIDE);
    int frame = 0;
    for (auto _ : state) {
        unsigned char* rgb = encode ? takePngBuffer() : readBack.data();
        drawOffscreenFrame(false, rgb);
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
    const auto nameOf = [](const char* group, const Mode& mode, int triangles) {
        return std::string(group) + "/" + std::to_string(EXPORT_SIDE) + "/" + mode.name + "/" + triangleLabel(triangles);
    };
    for (const Mode& mode : modes)
        for (int triangles : BENCH_SIZES) {
            benchmark::RegisterBenchmark(nameOf("Export", mode, triangles).c_str(), exportFrames, triangles,
                                         mode.smoothShading, true, 1)
                ->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
            benchmark::RegisterBenchmark(nameOf("ExportNoPng", mode, triangles).c_str(), exportFrames, triangles,
                                         mode.smoothShading, false, 1)
                ->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
        }
    for (const Mode& mode : modes)
        for (int triangles : BENCH_SIZES)
            benchmark::RegisterBenchmark(nameOf("ExportAntialias2", mode, triangles).c_str(), exportFrames, triangles,
                                         mode.smoothShading, true, 2)
                ->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
}
