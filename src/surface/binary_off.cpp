// The binary OFF reader: a text first line, then 32-bit words in one byte order or the
// other; the prescan tests the length and finds the order, the full load reads the words.
#include "surface/frame_record.h"

#include "app/fatal.h"
#include "app/viewer_state.h"
#include "platform/platform.h"
#include "surface/reader_steps.h"

#include <cstring>

// A length that does not fit in the file's own byte order is tried reversed only when the
// vertex count reads this large, as a reversed small count does.
constexpr int REVERSED_COUNT_THRESHOLD = 100000;
constexpr int64_t COUNT_BYTES = 12;

static int wordsPerFacet(const FrameRecord& record)
{
    return record.hasOpacity ? 6 : 5;
}

// Bytes a well-formed file has, for a first line of `lineBytes` and the record's counts.
static int64_t expectedFileLength(const FrameRecord& record, int64_t lineBytes)
{
    const int64_t words = 3 * int64_t(record.vertexCount) +
                          int64_t(wordsPerFacet(record)) * record.facetCount +
                          4 * int64_t(record.edgeCount);
    return lineBytes + COUNT_BYTES + 4 * words;
}

static void takeCounts(FrameRecord& record, const unsigned char* words)
{
    std::memcpy(&record.vertexCount, words, 4);
    std::memcpy(&record.facetCount, words + 4, 4);
    std::memcpy(&record.edgeCount, words + 8, 4);
}

[[noreturn]] static void refuseOwnOrderLength(const FrameRecord& record, const char* path, int64_t expected)
{
    fatalError(EXIT_CODE_BINARY_LENGTH,
               "\n meshreel error: File %s should be length %lld but is %lld\n"
               "Claims to have %d vertices, %d edges, %d facets.\n%s",
               path, (long long)expected, (long long)record.fileLength, record.vertexCount,
               record.edgeCount, record.facetCount,
               expected > record.fileLength
                   ? "Maybe OPACITY option on but facets don't have opacity values?\n"
                   : "Maybe OPACITY option off but facets have opacity values?\n\n");
}

void reverseWordBytes(void* word)
{
    unsigned char* bytes = static_cast<unsigned char*>(word);
    const unsigned char b0 = bytes[0], b1 = bytes[1];
    bytes[0] = bytes[3];
    bytes[1] = bytes[2];
    bytes[2] = b1;
    bytes[3] = b0;
}

void prescanBinaryOff(const char* path, int frameIndex)
{
    FrameRecord& record = frameTable[frameIndex];
    SurfaceFile file = openSurfaceFile(path, "rb");
    char line[LINE_BUFFER_BYTES];
    readFirstLine(file.get(), line, path);
    const int64_t lineBytes = tellFile(file.get());  // fgets may have read zero bytes into the line
    parseHeaderLine(line, frameIndex);
    unsigned char counts[COUNT_BYTES] = {};  // a file too short for them reads zeros
    (void)std::fread(counts, 1, sizeof counts, file.get());
    takeCounts(record, counts);
    std::fseek(file.get(), 0, SEEK_END);
    record.fileLength = tellFile(file.get());
    file.reset();

    int64_t expected = expectedFileLength(record, lineBytes);
    if (expected != record.fileLength) {
        if (record.vertexCount < REVERSED_COUNT_THRESHOLD) refuseOwnOrderLength(record, path, expected);
        reverseWordBytes(&record.vertexCount);
        reverseWordBytes(&record.edgeCount);
        reverseWordBytes(&record.facetCount);
        expected = expectedFileLength(record, lineBytes);
        if (expected != record.fileLength)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "File %s should be length %lld but is %lld\nClaims to have %d vertices, %d edges, %d facets.\n",
                       path, (long long)expected, (long long)record.fileLength, record.vertexCount,
                       record.edgeCount, record.facetCount);
        record.swapBytes = 1;
    }
    // negative counts can add up to the right length, but never to a frame
    refuseBadCounts(record, path, EXIT_CODE_BINARY_LENGTH);
}

// Reads everything after the first line into binaryBuffer; returns the bytes read. A file
// that grew past the buffer since start-up is refused instead of overrunning it.
static int64_t readFileRest(FILE* file, const char* path)
{
    const int64_t capacity = viewer.maxFileLength;
    const int64_t got = int64_t(std::fread(viewer.binaryBuffer, 1, size_t(capacity), file));
    if (got == capacity && std::fgetc(file) != EOF)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it is longer than the file buffer of %lld bytes\n\n",
                   path, (long long)capacity);
    return got;
}

static void reverseAllWords(unsigned char* data, int64_t bytes)
{
    for (int64_t at = 0; at + 4 <= bytes; at += 4) reverseWordBytes(data + at);
}

static void copyBinaryVertices(FrameRecord& record, const unsigned char* words)
{
    std::memcpy(record.vertices, words, size_t(12 * int64_t(record.vertexCount)));
    widenBoundingBox(record.vertices, record.vertexCount);
}

static void copyBinaryFacets(FrameRecord& record, const unsigned char* words, const char* path)
{
    const int wordCount = wordsPerFacet(record);
    for (int64_t k = 0; k < record.facetCount; ++k, words += 4 * wordCount) {
        int* corners = record.facets + 3 * k;
        std::memcpy(corners, words + 4, 12);  // after the corner count, which is ignored
        int colour;
        std::memcpy(&colour, words + 16, 4);
        float alpha = 1.0f;
        if (record.hasOpacity) std::memcpy(&alpha, words + 20, 4);
        checkFacetCorners(corners, record.vertexCount);
        storeFacetColor(record.facetColors + 4 * k, colour, alpha, path);
    }
}

static void copyBinaryEdges(FrameRecord& record, const unsigned char* words)
{
    // a, b, colour after the ignored end count; checked with the batches
    for (int64_t k = 0; k < record.edgeCount; ++k, words += 16) std::memcpy(record.edges + 3 * k, words + 4, 12);
}

void loadBinaryOff(const char* path, int frameIndex)
{
    FrameRecord& record = frameTable[frameIndex];
    SurfaceFile file = openSurfaceFile(path, "rb");
    char line[LINE_BUFFER_BYTES];
    readFirstLine(file.get(), line, path);
    const int64_t lineBytes = tellFile(file.get());
    parseHeaderLine(line, frameIndex);
    const int64_t dataBytes = readFileRest(file.get(), path);
    file.reset();
    record.fileLength = lineBytes + dataBytes;

    // the byte order is the prescan's finding; the counts and length are tested again, since
    // the slot and buffer were sized from the prescan and the file may have changed since
    unsigned char* data = viewer.binaryBuffer;
    if (record.swapBytes) reverseAllWords(data, dataBytes);
    const unsigned char noCounts[COUNT_BYTES] = {};
    takeCounts(record, dataBytes >= COUNT_BYTES ? data : noCounts);
    const int64_t expected = expectedFileLength(record, lineBytes);
    if (expected != record.fileLength) refuseOwnOrderLength(record, path, expected);
    refuseBadCounts(record, path, EXIT_CODE_BINARY_LENGTH);
    refuseOversizedFrame(record, path);

    layOutSlot(record);
    const unsigned char* facetWords = data + COUNT_BYTES + 12 * int64_t(record.vertexCount);
    const unsigned char* edgeWords = facetWords + 4 * int64_t(wordsPerFacet(record)) * record.facetCount;
    copyBinaryVertices(record, data + COUNT_BYTES);
    copyBinaryFacets(record, facetWords, path);
    copyBinaryEdges(record, edgeWords);
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
