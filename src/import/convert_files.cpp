// One file read, triangulated and written; many files on worker threads, their lines printed
// in input order under a progress bar.
#include "import/import.h"

#include "core/fatal.h"
#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

// "a.ply -> out/frame_0001.off: 12 triangles, true colours with opacity; NOTES; dropped ...; ignored ..."
static std::string describeFrame(const std::string& input, const std::string& output, const ImportedMesh& mesh,
                                 bool paletteColors)
{
    // The writer asks the same function for the style, so the line tells what the frame really
    // holds.
    const FrameStyle style = chooseFrameStyle(mesh, paletteColors);
    char figures[160];
    const long long triangleCount = (long long)(mesh.triangles.size() / 3);
    std::snprintf(figures, sizeof figures, ": %lld triangle%s, %s%s", triangleCount, triangleCount == 1 ? "" : "s",
                  !style.colored ? "no colours" : style.trueColor ? "true colours" : "palette colours",
                  style.opacity ? " with opacity" : "");
    // The paths are joined as strings, outside the fixed buffer, so a long one is not cut.
    std::string line = input + " -> " + output + figures;
    for (const std::string& note : mesh.notes) line += "; " + note;
    if (mesh.droppedFaces > 0)
        line += "; dropped " + std::to_string(mesh.droppedFaces) + (mesh.droppedFaces == 1 ? " face" : " faces") +
                " of fewer than 3 corners";
    for (size_t k = 0; k < mesh.ignored.size(); ++k) line += (k == 0 ? "; ignored " : ", ") + mesh.ignored[k];
    return line;
}

ImportResult convertFile(const std::string& input, const std::string& output, bool paletteColors,
                         const FieldColoring& coloring, const std::string& timeLabel,
                         const std::function<void(ImportResult&)>& whenWritten)
{
    ImportResult result;
    try {
        ImportedMesh mesh;
        readFrameMesh(input, coloring, timeLabel, mesh);
        result.line = describeFrame(input, output, mesh, paletteColors);
        writeFrameFile(mesh, paletteColors, output, [&] {
            result.converted = true;
            if (whenWritten) whenWritten(result);
        });
    } catch (const InputRefused& refused) {
        result.line = "meshreel-import error: " + refused.message;
    } catch (const std::bad_alloc&) {
        result.line = "meshreel-import error: " + input + ": too large for the memory";
    } catch (const std::exception& failure) {
        result.line = "meshreel-import error: " + input + ": " + failure.what();
    }
    return result;
}

// The files' results as they come in, printed once all before them are.
struct ConversionRun {
    ConversionRun(const std::vector<std::string>& inputFiles, const std::vector<std::string>& outputFiles,
                  bool palette, bool progress, const FieldColoring& fieldColoring,
                  const std::vector<std::string>& labels)
        : inputs(inputFiles), outputs(outputFiles), paletteColors(palette), showProgress(progress),
          coloring(fieldColoring), timeLabels(labels), results(inputFiles.size()), finished(inputFiles.size(), 0)
    {
    }
    const std::vector<std::string>& inputs;
    const std::vector<std::string>& outputs;
    bool paletteColors;
    bool showProgress;
    const FieldColoring& coloring;
    const std::vector<std::string>& timeLabels;
    std::atomic<size_t> nextFile{0};
    std::mutex lock;  // the fields below and the output streams
    std::vector<ImportResult> results;
    std::vector<char> finished;
    size_t printed = 0;
    size_t finishedCount = 0;
    int64_t failed = 0;
    size_t written = 0;
};

constexpr int PROGRESS_BAR_WIDTH = 40;

void drawProgressBar(size_t finished, size_t total)
{
    if (finished == 0) return clearProgressBar();
    const int filled = int(finished * PROGRESS_BAR_WIDTH / total);
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu files", filled, "########################################",
                 PROGRESS_BAR_WIDTH - filled, "", finished, total);
    std::fflush(stderr);
}

void clearProgressBar()
{
    std::fputs("\r\033[K", stderr);
}

// Prints the lines of the files finished since, up to the first one still under way; past it
// too with `pastGaps`, when no more will finish.
static void printFinishedInOrder(ConversionRun& run, bool pastGaps = false)
{
    if (run.showProgress) clearProgressBar();
    // Called with the lock held, or after the workers are joined. If files 0 and 2 are finished,
    // only 0 is printed; once 1 is finished, 1 and 2 follow together.
    for (; run.printed < run.inputs.size() && (pastGaps || run.finished[run.printed]); ++run.printed) {
        if (!run.finished[run.printed]) continue;
        ImportResult& result = run.results[run.printed];
        std::fprintf(result.converted ? stdout : stderr, "%s\n", result.line.c_str());
        // Flushed line by line, so results and errors keep their order when both streams reach one
        // terminal.
        std::fflush(stdout);
        result.line = std::string();
    }
    if (run.showProgress && !pastGaps && run.finishedCount < run.inputs.size())
        drawProgressBar(run.finishedCount, run.inputs.size());
}

// Under the run's lock: the file's result, and the lines that can be printed now.
static void recordResult(ConversionRun& run, size_t k, ImportResult& result)
{
    run.failed += !result.converted;
    run.written += result.converted;
    run.results[k] = std::move(result);
    run.finished[k] = 1;
    ++run.finishedCount;
    printFinishedInOrder(run);
}

static void convertUntilDone(ConversionRun& run)
{
    // after a stop signal no file is begun, and one refused for it is not told
    for (size_t k; receivedStopSignal() == 0 && (k = run.nextFile++) < run.inputs.size();) {
        // a converted file is recorded as its frame is put in place, so a stop counts it exactly
        ImportResult result = convertFile(run.inputs[k], run.outputs[k], run.paletteColors, run.coloring,
                                          run.timeLabels.empty() ? std::string() : run.timeLabels[k],
                                          [&run, k](ImportResult& written) {
                                              std::lock_guard<std::mutex> guard(run.lock);
                                              recordResult(run, k, written);
                                          });
        if (result.converted) continue;
        if (receivedStopSignal() != 0) return;
        std::lock_guard<std::mutex> guard(run.lock);
        recordResult(run, k, result);
    }
}

// "out/frame_0001.off to out/frame_0094.off, out/frame_0097.off are complete": the frames in
// place, in runs, as files finish in no fixed order.
static std::string describeCompleteFrames(const ConversionRun& run)
{
    std::string text;
    size_t runs = 0;
    for (size_t k = 0; k < run.inputs.size(); ++k) {
        if (!run.finished[k] || !run.results[k].converted) continue;
        size_t last = k;
        while (last + 1 < run.inputs.size() && run.finished[last + 1] && run.results[last + 1].converted) ++last;
        text += (runs++ == 0 ? "" : ", ") + run.outputs[k] + (last > k ? " to " + run.outputs[last] : "");
        k = last;
    }
    if (run.written == 0) return "no frame is complete";
    return text + (run.written == 1 ? " is complete" : " are complete");
}

// The frames under way go and the lines of the files finished are printed; the workers, which
// may be deep in a reader, are left running as the program ends.
[[noreturn]] static void endStoppedConversion(ConversionRun& run, int signal)
{
    sealFrameFiles();
    std::lock_guard<std::mutex> guard(run.lock);
    printFinishedInOrder(run, true);
    fatalErrorLeavingThreads(stopSignalExitCode(signal), "meshreel-import: stopped by %s after %zu of %zu frames; %s\n",
                             nameStopSignal(signal), run.written, run.inputs.size(),
                             describeCompleteFrames(run).c_str());
}

int64_t convertFiles(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                     bool paletteColors, int jobs, bool showProgress, const FieldColoring& coloring,
                     const std::vector<std::string>& timeLabels)
{
    ConversionRun run(inputs, outputs, paletteColors, showProgress, coloring, timeLabels);
    setStopAction([&run](int signal) { endStoppedConversion(run, signal); });
    const size_t threadCount = std::max<size_t>(1, std::min(size_t(jobs), inputs.size()));
    std::vector<std::thread> workers;
    for (size_t k = 0; k < threadCount; ++k) workers.emplace_back(convertUntilDone, std::ref(run));
    for (std::thread& worker : workers) worker.join();
    // a signal from now on finds the run over; until then it waits for its action
    setStopAction([](int) {});
    return run.failed;
}
