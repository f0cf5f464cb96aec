// The fuzz targets' common set-up: a fresh movie per input over a memory file, and the checks
// that a frame the readers accepted is one the drawing can use as it stands.
#include "fuzz_harness.h"

#include "core/viewer_state.h"
#include "app/app.h"
#include "cache/frame_cache.h"
#include "movie_setup.h"
#include "render/render.h"
#include "surface/frame_record.h"
#include "test_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

// Small, so that a file claiming large counts meets the "not enough memory" refusal instead
// of making every input allocate, zero and walk megabytes: that slows the fuzzer tenfold.
constexpr double FUZZ_MEMORY_BYTES = 256 << 10;
constexpr double NORMAL_LENGTH_TOLERANCE = 1e-4;

static int reportStream = STDERR_FILENO;
static int inputFile = -1;
static std::string inputPath;

void checkFact(bool holds, const char* what)
{
    if (holds) return;
    dprintf(reportStream, "fuzz check failed: %s\n", what);
    std::abort();
}

void startFuzzing()
{
    installThrowingFatalHook();
    // libFuzzer's -close_fd_mask closes the standard error stream after this; the report of
    // a failed check keeps a copy of it
    reportStream = dup(STDERR_FILENO);
}

static void writeInput(const uint8_t* data, size_t size)
{
    if (inputFile < 0) {
        // a file in memory, opened anew by its /proc path as the readers open any file
        inputFile = memfd_create("meshreel-fuzz-input", 0);
        checkFact(inputFile >= 0, "memfd_create");
        inputPath = "/proc/self/fd/" + std::to_string(inputFile);
    }
    checkFact(ftruncate(inputFile, 0) == 0, "ftruncate of the input file");
    size_t written = 0;
    while (written < size) {
        const ssize_t got = pwrite(inputFile, data + written, size - written, off_t(written));
        checkFact(got > 0, "write of the input file");
        written += size_t(got);
    }
}

const char* writeFuzzInput(const uint8_t* data, size_t size)
{
    writeInput(data, size);
    return inputPath.c_str();
}

static bool isPaletteColour(const float* rgb)
{
    for (const float* entry : palette) {
        if (rgb[0] == entry[0] && rgb[1] == entry[1] && rgb[2] == entry[2]) return true;
    }
    return false;
}

// A true colour's components are levels of k / 255, k from 0 to 255.
static bool isTrueColour(const float* rgb)
{
    for (int c = 0; c < 3; ++c) {
        const float level = std::nearbyint(rgb[c] * 255.0f);
        if (!(level >= 0 && level <= 255 && rgb[c] == level / 255.0f)) return false;
    }
    return true;
}

static void checkFacets(const FrameRecord& record)
{
    checkFact(!record.hasTranslucentColor || (record.hasTrueColor && !record.hasOpacity),
              "only a true colour's alpha blends a frame without OPACITY");
    for (int64_t f = 0; f < record.facetCount; ++f) {
        for (int c = 0; c < 3; ++c) {
            const int corner = record.facets[3 * f + c];
            checkFact(corner >= 0 && corner < record.vertexCount, "facet corner is a vertex");
        }
        // alpha is the file's own, or 0 for a record the file ended before
        const float* rgba = record.facetColors + 4 * f;
        if (record.hasTrueColor)
            checkFact(isTrueColour(rgba), "facet colour is a true colour");
        else
            checkFact(isPaletteColour(rgba), "facet colour comes from the palette");
    }
}

static void checkEdgeBatches(const FrameRecord& record)
{
    int64_t batched = 0;
    for (int count : record.edgesPerColor) {
        checkFact(count >= 0, "edge batch count is not negative");
        batched += count;
    }
    checkFact(batched == record.edgeCount, "edge batches hold every edge");
    for (int64_t k = 0; k < 2 * int64_t(record.edgeCount); ++k)
        checkFact(record.edges[k] >= 0 && record.edges[k] < record.vertexCount, "edge end is a vertex");
}

static void checkNormals(const FrameRecord& record)
{
    for (int64_t v = 0; v < record.vertexCount; ++v) {
        const float* n = record.normals + 3 * v;
        checkFact(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]), "normal is finite");
        const double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        checkFact(std::fabs(length - 1) < NORMAL_LENGTH_TOLERANCE, "normal has unit length");
    }
}

static void appendBytes(std::vector<unsigned char>& to, const void* from, size_t bytes)
{
    const unsigned char* begin = static_cast<const unsigned char*>(from);
    to.insert(to.end(), begin, begin + bytes);
}

// The flat-shading normal the drawing hands to OpenGL for each facet.
static void checkFacetNormals(const FrameRecord& record)
{
    for (int64_t f = 0; f < record.facetCount; ++f) {
        const int* corners = record.facets + 3 * f;
        float n[3];
        computeFacetNormal(record.vertices + 3 * int64_t(corners[0]), record.vertices + 3 * int64_t(corners[1]),
                           record.vertices + 3 * int64_t(corners[2]), n);
        checkFact(std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]), "facet normal is finite");
    }
}

// The view fitted to the bounding box, unless the header gave its own matrix or plane: those
// are the file's numbers, not ours.
static void checkFittedView()
{
    fitView();
    for (int axis = 0; axis < 3; ++axis)
        checkFact(std::isfinite(viewer.scene.bboxMin[axis]) && std::isfinite(viewer.scene.bboxMax[axis]),
                  "bounding box is finite");
    if (viewer.scene.headerViewGiven == 0) {
        for (double element : viewer.view.viewMatrix) checkFact(std::isfinite(element), "fitted view matrix is finite");
    }
    if (viewer.scene.headerClipGiven == 0) checkFact(std::isfinite(viewer.view.clipPlane[3]), "fitted clip plane is finite");
}

// The frame as the drawing sees it: counts, flags, batch counts and the slot's used bytes.
static std::vector<unsigned char> checkLoadedFrame(int frame)
{
    const FrameRecord& record = frameTable[frame];
    checkFact(record.loaded == 1, "frame is loaded");
    checkFact(record.vertexCount >= 0 && record.facetCount >= 0 && record.edgeCount >= 0, "counts are not negative");
    const int64_t need = frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount);
    checkFact(need <= viewer.sizes.slotSize, "frame fits its slot");
    checkFact(record.normals == record.vertices + 3 * int64_t(record.vertexCount), "normals follow the vertices");
    checkFact(static_cast<void*>(record.facets) == record.normals + 3 * int64_t(record.vertexCount),
          "facets follow the normals");
    checkFacets(record);
    checkEdgeBatches(record);
    checkNormals(record);
    checkFacetNormals(record);

    std::vector<unsigned char> picture;
    const int facts[] = {record.hasOpacity,  record.hasTrueColor, record.hasTranslucentColor,
                         record.vertexCount, record.facetCount,   record.edgeCount};
    appendBytes(picture, facts, sizeof facts);
    appendBytes(picture, record.edgesPerColor, sizeof record.edgesPerColor);
    appendBytes(picture, record.vertices, size_t(need));
    return picture;
}

static void playMovie()
{
    frameCache.availableMemory = FUZZ_MEMORY_BYTES;
    openMovie();
    // one slot, so that the frames take it from each other as in a long movie
    frameCache.freeSlotCount = 1;
    makeFrameResident(0);
    const std::vector<unsigned char> first = checkLoadedFrame(0);
    makeFrameResident(1);
    checkFact(checkLoadedFrame(1) == first, "a second frame of the same file reads the same");
    makeFrameResident(0);
    checkFact(checkLoadedFrame(0) == first, "a reload reads the same frame");
    checkFittedView();
}

void fuzzSurfaceFile(const uint8_t* data, size_t size, bool binaryInput)
{
    writeInput(data, size);
    setMovieFiles({inputPath, inputPath});
    viewer.options.binaryInput = binaryInput;
    try {
        playMovie();
    } catch (const FatalExit&) {
        // the program would have ended here with its message; the next input starts afresh
    }
    closeMovie();
}
