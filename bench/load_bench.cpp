// Load benchmarks: the readers and the frame cache in this process, each beside a reference
// measured in the same run.
#include "bench_groups.h"
#include "bench_movies.h"
#include "reference_readers.h"

#include "movie_fixture.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Times loading at three levels: the file loaders called directly on a cleared slot, the cache
// asked for a frame it holds or has evicted, and the scan over thousands of small files.
// registerLoadBenchmarks pairs runners with movie shapes under a name, and the benchmark library
// later calls each runner. The runners prepare outside the timed loop and, except for the resident
// hit, report their work after it. Those that use the global frame table and viewer open their own
// movie first.
const int PRESCAN_FILES = 10000;
// A small frame of the kind a long movie of tiny surfaces holds.
const char* const SMALL_FRAME = "OFF OPACITY\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                                "3 0 1 2 1 0.5\n3 0 1 3 2 0.5\n3 0 2 3 3 0.5\n3 1 2 3 4 0.5\n";

// Reads the whole file to learn its size, so the callers keep it outside their timed loops.
int64_t fileBytes(const std::string& path)
{
    return int64_t(fileContent(path).size());
}

// Both arguments are per iteration: 10 iterations over 2,000 bytes report 20,000. It belongs after
// the loop, when the iteration count is final.
void countWork(benchmark::State& state, int64_t bytes, int64_t triangles)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * triangles);
}

// A full load needs a zero slot and zero edge counts, as the cache leaves them; that
// clearing is not part of what is measured.
void clearSlotUntimed(benchmark::State& state)
{
    state.PauseTiming();
    std::memset(frameTable[0].vertices, 0, size_t(viewer.sizes.slotSize));
    std::memset(frameTable[0].edgesPerColor, 0, sizeof frameTable[0].edgesPerColor);
    state.ResumeTiming();
}

void fullLoad(benchmark::State& state, MovieShape shape)
{
    const std::string path = movieFrame(shape);
    openTestMovie({path});
    // Gives frame 0 its slot before the first clearing. The loop then calls the loaders directly,
    // because a second request to the cache would find the frame resident and read nothing.
    makeFrameResident(0);
    for (auto _ : state) {
        clearSlotUntimed(state);
        if (shape.binary)
            loadBinaryOff(path.c_str(), 0);
        else
            loadTextOff(path.c_str(), 0);
    }
    countWork(state, fileBytes(path), frameTable[0].facetCount);
}

void sscanfReference(benchmark::State& state, MovieShape shape)
{
    const std::string path = movieFrame(shape);
    // Kept outside the loop so that later iterations reuse the vectors' storage.
    ReferenceFrame frame;
    int64_t triangles = 0;
    for (auto _ : state) triangles = readWithSscanf(path, frame);
    countWork(state, fileBytes(path), triangles);
}

void fromCharsReference(benchmark::State& state, MovieShape shape)
{
    // The file is read before timing starts, which leaves only the conversion in the figure.
    const std::string text = fileContent(movieFrame(shape));
    ReferenceFrame frame;
    int64_t triangles = 0;
    for (auto _ : state) triangles = convertWithFromChars(text, frame);
    countWork(state, int64_t(text.size()), triangles);
}

void plainReadReference(benchmark::State& state, MovieShape shape)
{
    const std::string path = movieFrame(shape);
    const int64_t bytes = fileBytes(path);
    // The buffer's length sets how much readWholeFile asks for, so it must match the file.
    std::vector<unsigned char> buffer(static_cast<size_t>(bytes));
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(path, buffer));
    countWork(state, bytes, facets);
}

std::vector<std::string> smallFramePaths()
{
    static TempDir dir;
    static std::vector<std::string> paths;
    // The library may run a benchmark function several times. The static list makes the first call
    // write the files, and later calls start at 10000 and write nothing.
    for (int i = int(paths.size()); i < PRESCAN_FILES; ++i)
        paths.push_back(dir.write("small_" + std::to_string(i) + ".off", SMALL_FRAME));
    return paths;
}

void prescanSmallFiles(benchmark::State& state)
{
    const std::vector<std::string> paths = smallFramePaths();
    startMovie(paths);
    for (auto _ : state)
        for (int i = 0; i < PRESCAN_FILES; ++i) prescanTextOff(paths[size_t(i)].c_str(), i);
    state.SetItemsProcessed(int64_t(state.iterations()) * PRESCAN_FILES);
}

void readSmallFileStarts(benchmark::State& state)
{
    const std::vector<std::string> paths = smallFramePaths();
    // Visits the same files in the same order as the prescan, so the two figures can be compared
    // directly.
    for (auto _ : state)
        for (const std::string& path : paths) readFileStart(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * PRESCAN_FILES);
}

void residentHit(benchmark::State& state, MovieShape shape)
{
    openTestMovie({movieFrame(shape)});
    // The one real load happens here, untimed; the loop's requests find the frame already there.
    makeFrameResident(0);
    for (auto _ : state) makeFrameResident(0);
}

// Two frames and one slot: every request evicts the other frame, zeroes the slot and reads.
void residentMiss(benchmark::State& state, MovieShape shape)
{
    const std::string path = movieFrame(shape);
    int64_t vertices, facets, edges;
    frameCounts(shape, vertices, facets, edges);
    // one and a half slots' worth beside the drawing buffers and a binary file's buffer, which
    // the count truncates to one
    const double buffers = double((shape.binary ? fileBytes(path) : 0) + drawingBufferBytes(facets));
    // Undoes the budget's three-quarters share. With 1,000 bytes a slot and 500 of buffers, 2,000
    // / 0.75 is about 2,667; three quarters of that less the buffers leaves 1,500, room for one
    // slot.
    openTestMovie({path, path}, 0, (1.5 * double(frameNeedBytes(vertices, facets, edges) + 64) + buffers) / 0.75);
    int frame = 0;
    for (auto _ : state) {
        makeFrameResident(frame);
        frame = 1 - frame;
    }
    countWork(state, fileBytes(path), facets);
}

void registerShape(const std::string& name, void (*run)(benchmark::State&, MovieShape), MovieShape shape)
{
    benchmark::RegisterBenchmark(name.c_str(), run, shape)->Unit(benchmark::kMillisecond);
}

}  // namespace

void registerLoadBenchmarks()
{
    for (int triangles : BENCH_SIZES) {
        const std::string size = triangleLabel(triangles);
        // The second field is the binary flag that picks the loader; the fourth is set only for
        // the TrueColor runs.
        const MovieShape text = {triangles, false, true, false}, binary = {triangles, true, true, false};
        const MovieShape trueText = {triangles, false, true, true}, trueBinary = {triangles, true, true, true};
        registerShape("TextLoad/" + size, fullLoad, text);
        registerShape("TextFromChars/" + size, fromCharsReference, text);
        registerShape("TextSscanf/" + size, sscanfReference, text);
        registerShape("BinaryLoad/" + size, fullLoad, binary);
        registerShape("BinaryPlainRead/" + size, plainReadReference, binary);
        registerShape("TextLoadTrueColor/" + size, fullLoad, trueText);
        registerShape("BinaryLoadTrueColor/" + size, fullLoad, trueBinary);
        registerShape("ResidentHit/" + size, residentHit, text);
        registerShape("ResidentMissText/" + size, residentMiss, text);
        registerShape("ResidentMissBinary/" + size, residentMiss, binary);
    }
    // The count in both names is written out by hand and has to follow PRESCAN_FILES.
    benchmark::RegisterBenchmark("Prescan/10000files", prescanSmallFiles)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PrescanReference/10000files", readSmallFileStarts)->Unit(benchmark::kMillisecond);
}
