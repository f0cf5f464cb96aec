// Whole-program benchmarks: the real binary on the private display, timed from outside by the
// window watch. Two slots are forced with an address-space limit (prlimit --as), which the
// memory budget follows as it would on a machine with that little room.
#include "bench_groups.h"
#include "bench_movies.h"
#include "window_watch.h"

#include "surface/frame_record.h"
#include "viewer_window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const int MOVIE_FRAMES = 50;
// A pixel of the control strip's grey slider track in the 400-pixel window.
const int STRIP_X = 250, STRIP_Y = 390;
const char* const PRLIMIT = "/usr/bin/prlimit";
const int64_t ROOMY_ADDRESS_SPACE = int64_t(1) << 36;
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

std::vector<std::string> limitedCommand(int64_t addressLimit, const std::string& program,
                                        const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {PRLIMIT, "--as=" + std::to_string(addressLimit), program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

// The program's output when it has shown its first picture and quit.
std::string outputUnderLimit(int64_t addressLimit, const std::string& program, const std::vector<std::string>& arguments)
{
    ProgramRun run = startProgram(limitedCommand(addressLimit, program, arguments));
    waitForFirstPicture(run);
    return quitProgram(run);
}

// An address-space limit under which the budget, three quarters of the free space, gives two
// slots. The -m report tells how much the program had mapped when it measured; the mapping
// varies a little from run to run, so the limit is checked and nudged.
int64_t twoSlotAddressLimit(const std::string& program, const std::string& movie, int64_t slotBytes)
{
    const std::string report = outputUnderLimit(ROOMY_ADDRESS_SPACE, program, {"-m", movie});
    const int64_t freeMb = numberOnLineWith(report, "available virtual memory");
    if (freeMb < 0) throw std::runtime_error("no memory report from the program");
    const int64_t mapped = ROOMY_ADDRESS_SPACE - (freeMb << 20);
    const double slotRoom = double(slotBytes + 64) / 0.75;  // free space that buys one slot
    int64_t limit = mapped + int64_t(3.5 * slotRoom);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int slots = int(numberOnLineWith(outputUnderLimit(limit, program, {movie}), "Allocating "));
        if (slots == 2) return limit;
        limit += int64_t((slots > 2 ? -0.4 : 0.4) * slotRoom);
    }
    throw std::runtime_error("no address-space limit gives two slots");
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

// Frames per second over one pass through the movie, from the second frame's title on (the
// first one waits for the key).
double framesPerSecond(const std::vector<FrameSighting>& pass)
{
    if (pass.size() < 3 || pass.back().frameNumber != MOVIE_FRAMES) return 0;
    const FrameSighting& first = pass[1];
    const FrameSighting& last = pass.back();
    return (last.frameNumber - first.frameNumber) / (last.seconds - first.seconds);
}

// One pass that reads every frame; with every frame resident a second pass is measured.
void playback(benchmark::State& state, MovieShape shape, bool twoSlots, std::string program)
{
    const std::string movie = movieDirectory(shape, MOVIE_FRAMES);
    std::vector<std::string> command = {program, movie};
    try {
        if (twoSlots) command = limitedCommand(twoSlotAddressLimit(program, movie, slotBytesOf(shape)), program, {movie});
    } catch (const std::runtime_error& fault) {
        // a small frame leaves too little room beside two slots for OpenGL's own needs
        state.SkipWithError(fault.what());
        for (auto _ : state) {
        }
        return;
    }
    double fps = 0;
    int slots = 0;
    for (auto _ : state) {
        ProgramRun run = startProgram(command);
        if (waitForFirstPicture(run) < 0) {
            state.SkipWithError("no picture");
            break;
        }
        run.window->pressKeys(FAST_FORWARD_KEYS);
        std::vector<FrameSighting> pass = run.watch->watchTitleUntil(MOVIE_FRAMES, 600);
        if (!twoSlots) {
            run.window->pressKeys({"F"});
            pass = run.watch->watchTitleUntil(MOVIE_FRAMES, 600);
        }
        fps = framesPerSecond(pass);
        if (fps <= 0) state.SkipWithError("the movie did not play to its end");
        state.SetIterationTime(fps > 0 ? (MOVIE_FRAMES - 2) / fps : 1);
        slots = int(numberOnLineWith(quitProgram(run), "Allocating "));
    }
    state.counters["fps"] = fps;
    state.counters["slots"] = slots;
}

}  // namespace

void registerProgramBenchmarks(const std::string& program)
{
    for (int triangles : BENCH_SIZES)
        for (bool binary : {false, true}) {
            const MovieShape shape = {triangles, binary, false};
            const std::string kind = std::string(binary ? "binary/" : "text/") + triangleLabel(triangles);
            benchmark::RegisterBenchmark(("FirstPicture/" + kind).c_str(), firstPicture, shape, program)
                ->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("PlayResident/" + kind).c_str(), playback, shape, false, program)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("PlayTwoSlots/" + kind).c_str(), playback, shape, true, program)
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
        }
}
