// The benchmark program: runs the groups under a private X display and prints, after Google
// Benchmark's own table, each figure beside its reference and the goal it is held against.
#include "bench_groups.h"
#include "bench_movies.h"

#include "platform/platform.h"
#include "test_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace {

struct Figure {
    double seconds;  // real (or manual) time of one iteration
    std::map<std::string, double> counters;
};

// The console table as usual, and every run's figures kept by name for the ratios.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            Figure& figure = figures[run.run_name.function_name];
            figure.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& [name, counter] : run.counters) figure.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Figure> figures;
};

class RatioTable {
public:
    explicit RatioTable(const std::map<std::string, Figure>& figures) : figures(figures) {}

    // How many times faster `name` is than `reference`, with the goal it should reach.
    void speedRatio(const std::string& name, const std::string& reference, double goal)
    {
        if (!has(name) || !has(reference)) return;
        const double ratio = figures.at(reference).seconds / figures.at(name).seconds;
        std::printf("  %-34s %-30s %8.2fx   goal %5.2fx  %s\n", name.c_str(), ("vs " + reference).c_str(), ratio,
                    goal, verdict(ratio >= goal));
    }
    // A counter against a floor.
    void counterAtLeast(const std::string& name, const char* counter, double goal)
    {
        if (!has(name) || !figures.at(name).counters.count(counter)) return;
        const double value = figures.at(name).counters.at(counter);
        std::printf("  %-34s %-30s %8.2f    goal %5.2f   %s\n", name.c_str(), counter, value, goal,
                    verdict(value >= goal));
    }
    // How `name`'s counter compares with `reference`'s, as a share of it, against a floor.
    void counterShare(const std::string& name, const std::string& reference, const char* counter, double goal)
    {
        if (!hasCounter(name, counter) || !hasCounter(reference, counter)) return;
        const double share = figures.at(name).counters.at(counter) / figures.at(reference).counters.at(counter);
        std::printf("  %-34s %-30s %8.2fx   goal %5.2fx  %s\n", name.c_str(), (std::string(counter) + " vs " + reference).c_str(),
                    share, goal, verdict(share >= goal));
    }
    // The time of one iteration against a ceiling.
    void secondsAtMost(const std::string& name, const char* what, double goal)
    {
        if (!has(name)) return;
        const double seconds = figures.at(name).seconds;
        std::printf("  %-34s %-30s %8.3f s  goal %5.2f s %s\n", name.c_str(), what, seconds, goal, verdict(seconds <= goal));
    }
    // A counter against a ceiling.
    void counterAtMost(const std::string& name, const char* counter, double goal)
    {
        if (!hasCounter(name, counter)) return;
        const double value = figures.at(name).counters.at(counter);
        std::printf("  %-34s %-30s %8.2f    goal %5.2f   %s\n", name.c_str(), counter, value, goal,
                    verdict(value <= goal));
    }
    // Seconds a frame takes by its frames-per-second counter, against a ceiling.
    void secondsPerFrameAtMost(const std::string& name, double goal)
    {
        if (!has(name) || figures.at(name).counters["fps"] <= 0) return;
        const double seconds = 1 / figures.at(name).counters.at("fps");
        std::printf("  %-34s %-30s %8.3f s  goal %5.2f s %s\n", name.c_str(), "read and shown per frame", seconds,
                    goal, verdict(seconds <= goal));
    }

private:
    bool has(const std::string& name) const { return figures.count(name) != 0; }
    bool hasCounter(const std::string& name, const char* counter) const
    {
        return has(name) && figures.at(name).counters.count(counter) && figures.at(name).counters.at(counter) > 0;
    }
    static const char* verdict(bool met) { return met ? "met" : "NOT MET"; }
    std::map<std::string, Figure> figures;
};

void printRatios(const std::map<std::string, Figure>& figures)
{
    RatioTable table(figures);
    std::printf("\nRatios from this run (speed = reference time / our time; a load in at most 0.35x the\n"
                "reference's time is a speed of at least 2.86x, in at most 2x its time one of 0.5x):\n");
    for (int triangles : BENCH_SIZES) {
        const std::string size = triangleLabel(triangles);
        // the loads on every core are held to their goal at 1M; the smaller frames to the
        // one-core goals, as starting the pool's threads weighs on them
        const bool allCores = triangles == BENCH_SIZES[std::size(BENCH_SIZES) - 1];
        table.speedRatio("TextLoad/" + size, "TextFromChars/" + size, allCores ? 1 / 0.35 : 0.7);
        table.speedRatio("TextLoad/" + size, "TextSscanf/" + size, 6);
        table.speedRatio("BinaryLoad/" + size, "BinaryPlainRead/" + size, allCores ? 1 / 2.0 : 0.6);
    }
    table.speedRatio("Prescan/10000files", "PrescanReference/10000files", 0);
    table.counterAtLeast("Display/800/flat/100k", "fps", 30);
    table.counterAtLeast("Display/800/flat/1M", "fps", 8);
    table.counterAtLeast("Display/800/smooth/100k", "fps", 30);
    table.counterAtLeast("Display/800/smooth/1M", "fps", 6);
    table.secondsPerFrameAtMost("PlayTwoSlots/text/1M", 0.5);
    // every frame read from disk while the one before shows, against playback from memory
    for (const char* kind : {"text/", "binary/"})
        for (const char* size : {"100k", "1M"})
            table.counterShare(std::string("PlayTwoSlots/") + kind + size, std::string("PlayResident/") + kind + size,
                               "fps", 0.8);
    table.secondsAtMost("StartUp/10000frames/1k", "launch to first picture", 0.3);
    table.counterAtMost("StartUp/10000frames/1k", "residentMB", 150);
    // the program's own window is 400 pixels square, with the strip, as the display benchmark's
    for (const char* kind : {"text/", "binary/"})
        for (int triangles : BENCH_SIZES) {
            const std::string size = triangleLabel(triangles);
            table.counterShare(std::string("PlayResident/") + kind + size, "Display/400/flat/" + size, "fps", 0.9);
        }
    for (const char* side : {"400", "800"})
        for (int triangles : BENCH_SIZES) {
            const std::string prefix = std::string("Display/") + side + "/", size = triangleLabel(triangles);
            table.counterShare(prefix + "edges/" + size, prefix + "flat/" + size, "fps", 0.85);
        }
    table.secondsAtMost("FirstPicture/text/1M", "launch to first picture", 0.4);
    table.secondsAtMost("FirstPicture/binary/1M", "launch to first picture", 0.3);
    for (const char* mode : {"flat", "smooth"})
        for (int triangles : BENCH_SIZES) {
            const std::string suffix = std::string("1080/") + mode + "/" + triangleLabel(triangles);
            table.speedRatio("Export/" + suffix, "Display/" + suffix, 0.8);
            table.speedRatio("ExportAntialias2/" + suffix, "Export/" + suffix, 0.4);
        }
    table.speedRatio("ImportPly/1M", "OpenMeshRead/1M", 0.7);
    table.speedRatio("ImportPly/1M", "ImportPlyReadOnly/1M", 0);
    table.speedRatio("ImportObj/1M", "TinyObjRead/1M", 0.7);
    table.speedRatio("Import200Files/allCores", "Import200Files/oneCore", 0);
    table.speedRatio("ImportVtp/1M", "ImportPly/1M", 0.5);
    table.speedRatio("ImportVtpColorBy/1M", "ImportVtp/1M", 0);
    table.speedRatio("ColorBy200Files/allCores", "ColorBy200Files/oneCore", 0);
}

}  // namespace

int main(int argc, char** argv)
{
    // the heap as the program keeps it, so that displayFrame is measured as the program runs it
    setUpHeapForGraphicsDriver();
    // room for the 1080-pixel window
    ensurePrivateDisplay("1920x1200x24");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerLoadBenchmarks();
    registerDrawBenchmarks();
    registerExportBenchmarks();
    registerProgramBenchmarks(MESHREEL_BINARY);
#ifdef MESHREEL_IMPORT_BENCH
    registerImportBenchmarks();
#endif
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter.figures);
    benchmark::Shutdown();
    return 0;
}
