// meshreel-import benchmarks: a 1M-triangle PLY, OBJ and .vtp converted into frames beside the
// libraries' own reads of the same files, and 200 small files on all cores and on one, also
// coloured by a field.
#include "bench_groups.h"

#include "import/import.h"
#include "test_support.h"

#include <OpenMesh/Core/IO/MeshIO.hh>
#include <libdeflate.h>
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace {

// Times the conversion of generated PLY and OBJ meshes into frames, beside OpenMesh and
// tinyobjloader reading the same large files, and the triangulation of polygons by itself. gridPly
// and gridObj build the inputs as strings, which are written to one shared temporary folder on
// first use and kept for later runs by function-local statics. convertLarge and convertSmallFiles
// fetch their inputs before the timed loop, so making them is not measured there. Each iteration
// converts to the same output paths again.
constexpr int LARGE_GRID = 708;  // vertices a side: 2 x 707 x 707 = 999698 triangles
constexpr int SMALL_GRID = 72;   // about 10000 triangles a file
constexpr int SMALL_FILES = 200;

TempDir& benchFolder()
{
    static TempDir folder;
    return folder;
}

// Appends the value's raw bytes, so its type sets the width and must be the one the PLY header
// declares. The bytes keep the machine's order, which agrees with binary_little_endian on a
// little-endian machine.
template <typename T>
void putValue(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Calls `take` with the corners of the two triangles of each cell of an n x n vertex grid.
template <typename Take>
void forEachGridTriangle(int n, Take take)
{
    // The last row and column start no cell: n = 72 gives 71 * 71 * 2 = 10082 triangles. The two
    // triangles of a cell share the diagonal from a to d and turn the same way.
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i, b = a + 1, c = a + n, d = c + 1;
            take(a, b, d);
            take(a, d, c);
        }
}

// Climbs in steps of 1/64 up to 15/64, then drops back to 0: i = 10, j = 9, phase 0 gives 19 % 16
// = 3, so 3/64. Phases 16 apart give the same heights.
float heightAt(int i, int j, int phase)
{
    return float((i + j + phase) % 16) / 64.0f;
}

// A rippled height field as binary PLY with vertex colours and translucent face colours.
std::string gridPly(int n, int phase)
{
    // n must be at least 2, as the coordinates are divided by n - 1. The counts in the header must
    // match the two loops below.
    const int faces = 2 * (n - 1) * (n - 1);
    std::string bytes = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(n * n) +
                        "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                        "property uchar green\nproperty uchar blue\nelement face " + std::to_string(faces) +
                        "\nproperty list uchar int vertex_indices\nproperty uchar red\nproperty uchar green\n"
                        "property uchar blue\nproperty uchar alpha\nend_header\n";
    // A vertex takes 15 bytes, three floats and three colour bytes, in the order the header lists
    // them.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            for (float coordinate : {float(i) / float(n - 1), float(j) / float(n - 1), heightAt(i, j, phase)})
                putValue(bytes, coordinate);
            for (int c = 0; c < 3; ++c) putValue(bytes, uint8_t((i * 7 + j * 3 + c * 50) & 0xFF));
        }
    // A face takes 17 bytes: the corner count, three 4-byte indices and four colour bytes. Its
    // alpha of 128 out of 255 is about half opaque.
    forEachGridTriangle(n, [&](int a, int b, int c) {
        putValue(bytes, uint8_t(3));
        for (int corner : {a, b, c}) putValue(bytes, int32_t(corner));
        for (int channel : {a & 0xFF, b & 0xFF, 200, 128}) putValue(bytes, uint8_t(channel));
    });
    return bytes;
}

// The same field as OBJ, its two halves in two materials, one of them translucent.
std::string gridObj(int n)
{
    std::string text = "mtllib grid.mtl\n";
    char line[96];
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", double(i) / (n - 1), double(j) / (n - 1),
                          double(heightAt(i, j, 0)));
            text += line;
        }
    int64_t face = 0;
    // Half of the 2 * (n - 1) * (n - 1) triangles: 499849 for n = 708.
    const int64_t half = int64_t(n - 1) * (n - 1);
    forEachGridTriangle(n, [&](int a, int b, int c) {
        // A usemtl line holds for the faces after it, so one before each half is enough.
        if (face == 0 || face == half) text += face == 0 ? "usemtl red\n" : "usemtl glass\n";
        // OBJ numbers its vertices from 1, the grid from 0.
        std::snprintf(line, sizeof line, "f %d %d %d\n", a + 1, b + 1, c + 1);
        text += line;
        ++face;
    });
    return text;
}

// VTK's appended zlib layout: the header [blocks, block size, last block's size, each block's
// packed size] in UInt64 words, then the blocks, each up to 32 kB before packing.
std::string zlibAppendedArray(const std::string& raw)
{
    constexpr size_t BLOCK = 32768;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    const uint64_t blocks = (raw.size() + BLOCK - 1) / BLOCK;
    std::vector<uint64_t> header = {blocks, BLOCK, raw.size() % BLOCK};
    std::string packed;
    std::vector<char> out(libdeflate_zlib_compress_bound(compressor, BLOCK));
    for (size_t at = 0; at < raw.size(); at += BLOCK) {
        const size_t size = libdeflate_zlib_compress(compressor, raw.data() + at, std::min(BLOCK, raw.size() - at),
                                                     out.data(), out.size());
        header.push_back(size);
        packed.append(out.data(), size);
    }
    libdeflate_free_compressor(compressor);
    std::string bytes;
    for (uint64_t word : header) putValue(bytes, word);
    return bytes + packed;
}

// The field as VTK's XML writer gives it by default: PolyData, appended raw zlib data, UInt64
// headers, Int64 cells, with a point array `height`.
std::string gridVtp(int n, int phase)
{
    std::string points, heights, connectivity, offsets;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            for (float coordinate : {float(i) / float(n - 1), float(j) / float(n - 1), heightAt(i, j, phase)})
                putValue(points, coordinate);
            putValue(heights, heightAt(i, j, phase));
        }
    int64_t end = 0;
    forEachGridTriangle(n, [&](int a, int b, int c) {
        for (int corner : {a, b, c}) putValue(connectivity, int64_t(corner));
        putValue(offsets, end += 3);
    });
    const std::string arrays[4] = {zlibAppendedArray(heights), zlibAppendedArray(points),
                                   zlibAppendedArray(connectivity), zlibAppendedArray(offsets)};
    size_t offset[4] = {0};
    for (int k = 1; k < 4; ++k) offset[k] = offset[k - 1] + arrays[k - 1].size();
    const std::string faces = std::to_string(2 * (n - 1) * (n - 1));
    std::string xml = "<?xml version=\"1.0\"?>\n<VTKFile type=\"PolyData\" version=\"1.0\" byte_order=\"LittleEndian\" "
                      "header_type=\"UInt64\" compressor=\"vtkZLibDataCompressor\">\n<PolyData>\n<Piece NumberOfPoints=\"" +
                      std::to_string(n * n) + "\" NumberOfPolys=\"" + faces + "\">\n<PointData Scalars=\"height\">\n"
                      "<DataArray type=\"Float32\" Name=\"height\" format=\"appended\" offset=\"0\"/>\n</PointData>\n"
                      "<Points>\n<DataArray type=\"Float32\" Name=\"Points\" NumberOfComponents=\"3\" format=\"appended\" offset=\"" +
                      std::to_string(offset[1]) + "\"/>\n</Points>\n<Polys>\n"
                      "<DataArray type=\"Int64\" Name=\"connectivity\" format=\"appended\" offset=\"" + std::to_string(offset[2]) +
                      "\"/>\n<DataArray type=\"Int64\" Name=\"offsets\" format=\"appended\" offset=\"" +
                      std::to_string(offset[3]) + "\"/>\n</Polys>\n</Piece>\n</PolyData>\n<AppendedData encoding=\"raw\">\n   _";
    for (const std::string& array : arrays) xml += array;
    return xml + "\n</AppendedData>\n</VTKFile>\n";
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

const std::string& largePly()
{
    // The initializer runs on the first call only; later calls return the same path without
    // writing again.
    static const std::string path = [] {
        const std::string at = benchFolder().path() + "/grid.ply";
        writeFile(at, gridPly(LARGE_GRID, 0));
        return at;
    }();
    return path;
}

const std::string& largeObj()
{
    static const std::string path = [] {
        const std::string at = benchFolder().path() + "/grid.obj";
        writeFile(at, gridObj(LARGE_GRID));
        // The material file goes beside the OBJ, whose mtllib line names it without a folder.
        writeFile(benchFolder().path() + "/grid.mtl", "newmtl red\nKd 1 0 0\nnewmtl glass\nKd 0 0.5 1\nd 0.5\n");
        return at;
    }();
    return path;
}

const std::string& largeVtp()
{
    static const std::string path = [] {
        const std::string at = benchFolder().path() + "/grid.vtp";
        writeFile(at, gridVtp(LARGE_GRID, 0));
        return at;
    }();
    return path;
}

// The rate is the count times the iterations over the elapsed time: 200 files in 0.5 s an
// iteration show as 400.
void countFrames(benchmark::State& state, int64_t framesPerIteration)
{
    state.counters["fps"] = benchmark::Counter(double(framesPerIteration), benchmark::Counter::kIsIterationInvariantRate);
}

// Takes the function that makes the input rather than its path, so the file is written when the
// benchmark runs, not when it is registered.
void convertLarge(benchmark::State& state, const std::string& (*source)())
{
    const std::string& input = source();
    const std::string output = benchFolder().path() + "/frame.off";
    for (auto _ : state) {
        const ImportResult result = convertFile(input, output, false);
        if (!result.converted) state.SkipWithError(result.line.c_str());
    }
    countFrames(state, 1);
}

// OpenMesh's read of the PLY into its own mesh, with the colours, as its users read a file.
void openMeshRead(benchmark::State& state)
{
    using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
    for (auto _ : state) {
        Mesh mesh;
        // OpenMesh stores colours only in a mesh that has requested them, so both requests come
        // before the read.
        mesh.request_vertex_colors();
        mesh.request_face_colors();
        OpenMesh::IO::Options options = OpenMesh::IO::Options::VertexColor | OpenMesh::IO::Options::FaceColor;
        if (!OpenMesh::IO::read_mesh(mesh, largePly(), options)) state.SkipWithError("OpenMesh read failed");
        benchmark::DoNotOptimize(mesh.n_faces());
    }
    countFrames(state, 1);
}

// The importer's own PLY reader alone, into the plain mesh.
void plainPlyRead(benchmark::State& state)
{
    // The mesh is made anew each time, so allocating and freeing its arrays is part of the figure.
    for (auto _ : state) {
        ImportedMesh mesh;
        readPlyFile(largePly().c_str(), mesh);
        benchmark::DoNotOptimize(mesh.corners.data());
    }
    countFrames(state, 1);
}

// The 1M-triangle .vtp coloured by its point array over a given range.
void convertVtpByField(benchmark::State& state)
{
    const std::string output = benchFolder().path() + "/frame.off";
    FieldColoring coloring;
    coloring.field = "height";
    coloring.rangeGiven = true;
    coloring.high = 0.25;
    for (auto _ : state) {
        const ImportResult result = convertFile(largeVtp(), output, false, coloring);
        if (!result.converted) state.SkipWithError(result.line.c_str());
    }
    countFrames(state, 1);
}

void tinyObjRead(benchmark::State& state)
{
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        tinyobj::ObjReaderConfig config;
        // Leaves faces as the file has them; these are triangles already.
        config.triangulate = false;
        if (!reader.ParseFromFile(largeObj(), config)) state.SkipWithError("tinyobjloader read failed");
        benchmark::DoNotOptimize(reader.GetShapes().data());
    }
    countFrames(state, 1);
}

// SMALL_FILES files of the small field in `folder`, made once by `write` (`gridPly` or `gridVtp`).
std::vector<std::string> makeSmallFiles(const std::string& folder, const std::string& extension,
                                        std::string (*write)(int, int))
{
    std::vector<std::string> made;
    benchFolder().makeDirectory(folder);
    for (int k = 0; k < SMALL_FILES; ++k) {
        made.push_back(benchFolder().path() + "/" + folder + "/f" + std::to_string(k) + extension);
        writeFile(made.back(), write(SMALL_GRID, k));
    }
    return made;
}

const std::vector<std::string>& smallInputs()
{
    static const std::vector<std::string> paths = makeSmallFiles("small", ".ply", gridPly);
    return paths;
}

const std::vector<std::string>& smallVtpInputs()
{
    static const std::vector<std::string> paths = makeSmallFiles("smallvtp", ".vtp", gridVtp);
    return paths;
}

// The frames' paths in a folder of the benchmark's own.
std::vector<std::string> makeOutputs(const std::string& folder, size_t count)
{
    benchFolder().makeDirectory(folder);
    std::vector<std::string> outputs;
    for (const std::string& name : makeFrameNames("frame", int64_t(count)))
        outputs.push_back(benchFolder().path() + "/" + folder + "/" + name);
    return outputs;
}

// The per-file lines go to the standard output, which would bury the table: /dev/null instead.
class SilencedStdout {
public:
    // The duplicate of descriptor 1 is taken before the body redirects it, so that the destructor
    // can put it back. The flush comes before the switch, or text already buffered would end up in
    // /dev/null.
    SilencedStdout() : saved(dup(1))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        // Descriptor 1 keeps /dev/null open by itself now, so this one can go.
        close(null);
    }
    ~SilencedStdout()
    {
        // Sends what was printed meanwhile to /dev/null; flushed after the switch back, it would
        // appear in the table.
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }

private:
    int saved;
};

// --color-by over 200 .vtp files: the pass that measures the movie's range, then the conversion.
void colorSmallFiles(benchmark::State& state)
{
    const std::vector<std::string>& inputs = smallVtpInputs();
    const std::vector<std::string> outputs = makeOutputs("coloured", inputs.size());
    const int jobs = int(state.range(0));
    for (auto _ : state) {
        SilencedStdout silenced;
        FieldColoring coloring;
        coloring.field = "height";
        if (!measureFieldRange(inputs, coloring, jobs, nullptr) || convertFiles(inputs, outputs, false, jobs, false, coloring) != 0)
            state.SkipWithError("a file failed");
    }
    countFrames(state, SMALL_FILES);
}

void convertSmallFiles(benchmark::State& state)
{
    const std::vector<std::string>& inputs = smallInputs();
    const std::vector<std::string> outputs = makeOutputs("frames", inputs.size());
    const int jobs = int(state.range(0));
    for (auto _ : state) {
        SilencedStdout silenced;
        if (convertFiles(inputs, outputs, false, jobs, false) != 0) state.SkipWithError("a file failed");
    }
    countFrames(state, SMALL_FILES);
}

// `copies` faces side by side in z = 0: with `teeth` 0 the unit square, a convex quad as
// modellers write them; otherwise a comb of that many teeth, 3 + 2 teeth corners, every notch
// a reflex corner, which is cut into ears.
ImportedMesh polygonMesh(int teeth, int copies)
{
    std::vector<float> outline = teeth == 0 ? std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}
                                            : std::vector<float>{0, 0, float(teeth), 0, float(teeth), 2};
    // Adds a notch and a tooth tip per step, from right to left. Two teeth give (0, 0), (2, 0),
    // (2, 2), (1.5, 0.5), (1, 2), (0.5, 0.5), (0, 2), which is 7 corners. With 0 teeth the loop
    // does not run.
    for (int k = teeth - 1; k >= 0; --k) outline.insert(outline.end(), {k + 0.5f, 0.5f, float(k), 2});
    ImportedMesh mesh;
    const int corners = int(outline.size() / 2);
    for (int copy = 0; copy < copies; ++copy) {
        for (int k = 0; k < corners; ++k) {
            // Copies lie teeth + 1 apart: combs keep a gap of 1, while squares touch but still
            // have vertices of their own.
            mesh.vertices.insert(mesh.vertices.end(), {outline[2 * k] + float(copy) * (teeth + 1), outline[2 * k + 1], 0});
            mesh.corners.push_back(copy * corners + k);
        }
        // Holds where each face's corners end in the common list: 4, 8, 12 for squares.
        mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
    }
    return mesh;
}

void triangulatePolygons(benchmark::State& state)
{
    const ImportedMesh source = polygonMesh(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // The triangles are stored in the mesh itself, so each iteration starts from a fresh copy,
        // and the copying is timed too.
        ImportedMesh mesh;
        mesh.vertices = source.vertices;
        mesh.corners = source.corners;
        mesh.faceEnds = source.faceEnds;
        triangulateFaces(mesh);
        benchmark::DoNotOptimize(mesh.triangles.data());
    }
    state.counters["faces/s"] = benchmark::Counter(double(state.range(1)), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

void registerImportBenchmarks()
{
    benchmark::RegisterBenchmark("ImportPly/1M", convertLarge, largePly)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenMeshRead/1M", openMeshRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportPlyReadOnly/1M", plainPlyRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportObj/1M", convertLarge, largeObj)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TinyObjRead/1M", tinyObjRead)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportVtp/1M", convertLarge, largeVtp)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportVtpColorBy/1M", convertVtpByField)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportQuads/1M", triangulatePolygons)->Args({0, 1000000})->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportCombs/32teeth", triangulatePolygons)->Args({32, 10000})
        ->Unit(benchmark::kMillisecond);
    // one comb of about 16k and 64k corners, whose ears are looked for among its reflex corners
    // by the grid's cells under each ear
    benchmark::RegisterBenchmark("ImportComb/16k", triangulatePolygons)->Args({8191, 1})->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ImportComb/64k", triangulatePolygons)->Args({32766, 1})->Unit(benchmark::kMillisecond);
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    benchmark::RegisterBenchmark("Import200Files/oneCore", convertSmallFiles)->Arg(1)->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Import200Files/allCores", convertSmallFiles)->Arg(cores)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ColorBy200Files/oneCore", colorSmallFiles)->Arg(1)->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ColorBy200Files/allCores", colorSmallFiles)->Arg(cores)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
}
