// Whole-program benchmarks: the real binary on the private display, timed from outside by the
// window watch. Two slots are forced by what the program is told of the free memory (see
// twoSlotCommand), which the budget follows as it would on a machine with that little.
#include "bench_groups.h"
#include "bench_movies.h"
#include "window_watch.h"

#include "render/render.h"
#include "surface/frame_record.h"
#include "viewer_window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

const int MOVIE_FRAMES = 50;
// The long movie of small frames whose start-up is measured.
const int STARTUP_FRAMES = 10000;
const int STARTUP_TRIANGLES = 1000;
// A pixel of the control strip's grey slider track in the 400-pixel window.
const int STRIP_X = 250, STRIP_Y = 390;
const char* const UNSHARE = "/usr/bin/unshare";
// Halving the delay five times from 50 ms leaves 1 ms; then play forward from frame 1.
const std::vector<std::string> FAST_FORWARD_KEYS = {"m", "m", "m", "m", "m", "F"};

struct ProgramRun {
    double started;
    std::unique_ptr<ViewerWindow> window;
    std::unique_ptr<WindowWatch> watch;
};

ProgramRun startProgram(const std::vector<std::string>& command)
{
    ProgramRun run;
    run.started = steadySeconds();
    run.window = std::make_unique<ViewerWindow>(command[0], std::vector<std::string>(command.begin() + 1, command.end()), "");
    if (!run.window->waitForWindow(120)) return run;
    run.watch = std::make_unique<WindowWatch>(run.window->id());
    return run;
}

// Seconds from the start to the first swapped picture; negative when none came.
double waitForFirstPicture(ProgramRun& run, double seconds = 120)
{
    if (!run.watch) return -1;
    const double deadline = steadySeconds() + seconds;
    while (steadySeconds() < deadline && run.window->isRunning()) {
        if (run.watch->showsStripGrey(STRIP_X, STRIP_Y)) return steadySeconds() - run.started;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

// Quits with the program's own key, so its buffered output is written, and returns it.
std::string quitProgram(ProgramRun& run)
{
    if (run.watch && run.window->isRunning()) run.window->pressKeys({"q"});
    return run.window->waitForExit(30).out;
}

// The first number on the first line of the output that holds `text`; -1 when none does.
int64_t numberOnLineWith(const std::string& output, const std::string& text)
{
    const size_t at = output.find(text);
    if (at == std::string::npos) return -1;
    const size_t lineStart = output.rfind('\n', at);
    long long value = -1;
    std::sscanf(output.c_str() + (lineStart == std::string::npos ? 0 : lineStart + 1), "%*[^0-9]%lld", &value);
    return value;
}

// The program in a mount namespace of its own whose /proc/meminfo reports two and a half
// slots' worth of free memory beside the buffers sized for the largest frame, so that the
// budget of three quarters of it affords two slots: one for the frame shown and the spare one
// the next frame is read into. Everything else, the address space included, is as usual:
// OpenGL's own needs still fit.
std::vector<std::string> twoSlotCommand(const std::string& program, const std::string& movie, int64_t slotBytes,
                                        int64_t bufferBytes, const TempDir& scratch)
{
    const int64_t freeKb = int64_t((2.5 * double(slotBytes + 64) + double(bufferBytes)) / 0.75 / 1024);
    const std::string meminfo = scratch.write("meminfo", "MemTotal:       " + std::to_string(64 * freeKb) +
                                                             " kB\nMemAvailable:   " + std::to_string(freeKb) + " kB\n");
    return {UNSHARE, "--mount", "sh", "-c", "mount --bind \"$0\" /proc/meminfo && exec \"$1\" \"$2\"", meminfo,
            program, movie};
}

// The drawing buffers and, for a binary movie, the file buffer, which share the budget.
int64_t bufferBytesOf(const MovieShape& shape, const std::string& movie)
{
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    const int64_t fileBytes = shape.binary ? int64_t(std::filesystem::file_size(movie + "/frame_000.off")) : 0;
    return fileBytes + drawingBufferBytes(int(facets));
}

int64_t slotBytesOf(const MovieShape& shape)
{
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    return frameNeedBytes(vertices, facets, edges);
}

void firstPicture(benchmark::State& state, MovieShape shape, std::string program)
{
    const std::string movie = movieDirectory(shape, MOVIE_FRAMES);
    for (auto _ : state) {
        ProgramRun run = startProgram({program, movie});
        const double seconds = waitForFirstPicture(run);
        if (seconds < 0) state.SkipWithError("no picture");
        state.SetIterationTime(seconds);
        quitProgram(run);
    }
}

// Resident passes are played until they have taken as long as a draw benchmark runs, so that
// the figure stands for as much of the machine's time as the redraw it is held against.
constexpr double RESIDENT_SECONDS = 2;

// One pass that reads every frame; with every frame resident, further passes are measured.
void playback(benchmark::State& state, MovieShape shape, bool twoSlots, std::string program)
{
    const std::string movie = movieDirectory(shape, MOVIE_FRAMES);
    const TempDir scratch;
    const std::vector<std::string> command =
        twoSlots ? twoSlotCommand(program, movie, slotBytesOf(shape), bufferBytesOf(shape, movie), scratch) : std::vector<std::string>{program, movie};
    double fps = 0;
    int slots = 0;
    for (auto _ : state) {
        ProgramRun run = startProgram(command);
        if (waitForFirstPicture(run) < 0) {
            state.SkipWithError("no picture");
            break;
        }
        run.window->pressKeys(FAST_FORWARD_KEYS);
        double frames = 0, seconds = 0;
        bool played = addPass(run.watch->watchTitleUntil(MOVIE_FRAMES, 600), MOVIE_FRAMES, frames, seconds);
        if (!twoSlots) {
            frames = seconds = 0;
            do {
                run.window->pressKeys({"F"});
                played = addPass(run.watch->watchTitleUntil(MOVIE_FRAMES, 600), MOVIE_FRAMES, frames, seconds);
            } while (played && seconds < RESIDENT_SECONDS);
        }
        fps = played && seconds > 0 ? frames / seconds : 0;
        if (fps <= 0) state.SkipWithError("the movie did not play to its end");
        state.SetIterationTime(fps > 0 ? (MOVIE_FRAMES - 2) / fps : 1);
        slots = int(numberOnLineWith(quitProgram(run), "Allocating "));
    }
    state.counters["fps"] = fps;
    state.counters["slots"] = slots;
}

// Kilobytes on the line of /proc/PID/status that starts with `field`, such as "VmHWM:"; -1 when
// there is none.
int64_t statusKilobytes(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size(), field) == 0) return std::stoll(line.substr(field.size()));
    }
    return -1;
}

// A long movie of small frames: the time from launch to the first picture, and the most the
// process held resident by then (its VmHWM), which counts every page start-up touched.
void startUpManyFrames(benchmark::State& state, std::string program)
{
    const std::string movie = movieDirectory({STARTUP_TRIANGLES, false, false, false}, STARTUP_FRAMES);
    int64_t peakKb = 0;
    for (auto _ : state) {
        ProgramRun run = startProgram({program, movie});
        const double seconds = waitForFirstPicture(run);
        if (seconds < 0) state.SkipWithError("no picture");
        peakKb = statusKilobytes(run.window->pid(), "VmHWM:");
        state.SetIterationTime(seconds);
        quitProgram(run);
    }
    state.counters["residentMB"] = double(peakKb) / 1024;
}

}  // namespace

void registerProgramBenchmarks(const std::string& program)
{
    for (int triangles : BENCH_SIZES)
        for (bool binary : {false, true}) {
            const MovieShape shape = {triangles, binary, false, false};
            const std::string kind = std::string(binary ? "binary/" : "text/") + triangleLabel(triangles);
            benchmark::RegisterBenchmark(("FirstPicture/" + kind).c_str(), firstPicture, shape, program)
                ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("PlayResident/" + kind).c_str(), playback, shape, false, program)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("PlayTwoSlots/" + kind).c_str(), playback, shape, true, program)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
    benchmark::RegisterBenchmark("StartUp/10000frames/1k", startUpManyFrames, program)
        ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}
