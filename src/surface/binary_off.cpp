// The binary OFF reader: a text first line, then 32-bit words in one byte order or the
// other; the prescan tests the length and finds the order, the full load reads the words.
#include "surface/binary_sections.h"
#include "surface/foreign_frames.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "surface/load_journal.h"
#include "surface/reader_steps.h"

#include <cstdio>
#include <cstring>

// A length that fits the counts in neither byte order is reported against this order's counts
// while the vertex count reads below this, and against the reversed ones from here on, as a
// reversed small count reads large.
constexpr int REVERSED_COUNT_THRESHOLD = 100000;

int wordsPerFacet(const FrameRecord& record)
{
    return record.hasOpacity ? 6 : 5;
}

// Bytes a well-formed file has, for a first line of `lineBytes` and the record's counts.
int64_t expectedFileLength(const FrameRecord& record, int64_t lineBytes)
{
    const int64_t words = 3 * int64_t(record.vertexCount) +
                          int64_t(wordsPerFacet(record)) * record.facetCount +
                          4 * int64_t(record.edgeCount) + (record.hasPlaces ? int64_t(record.vertexCount) : 0);
    return lineBytes + COUNT_BYTES + 4 * words;
}

static void takeCounts(FrameRecord& record, const unsigned char* words)
{
    std::memcpy(&record.vertexCount, words, 4);
    std::memcpy(&record.facetCount, words + 4, 4);
    std::memcpy(&record.edgeCount, words + 8, 4);
}

[[noreturn]] void refuseOwnOrderLength(const FrameRecord& record, const char* path, int64_t expected)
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

static void reverseCounts(FrameRecord& record)
{
    reverseWordBytes(&record.vertexCount);
    reverseWordBytes(&record.edgeCount);
    reverseWordBytes(&record.facetCount);
}

// The frame's file, or for another program's file the frame the readers make of it.
static SurfaceFile openBinaryFrame(const char* path, int frameIndex, bool prescan)
{
    if (readsForeignFrames() && isForeignFrameName(path)) return openForeignFrame(frameIndex, prescan);
    return openSurfaceFile(path, "rb");
}

void prescanBinaryOff(const char* path, int frameIndex)
{
    FrameRecord& record = frameTable[frameIndex];
    SurfaceFile file = openBinaryFrame(path, frameIndex, true);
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

    const int64_t expected = expectedFileLength(record, lineBytes);
    if (expected != record.fileLength) {
        // a file whose length fits its counts read in reverse is byte-reversed, whatever its
        // count reads as in this order (a reversed 200 reads negative)
        const int ownOrderVertexCount = record.vertexCount;
        reverseCounts(record);
        const int64_t reversedExpected = expectedFileLength(record, lineBytes);
        if (reversedExpected != record.fileLength) {
            if (ownOrderVertexCount < REVERSED_COUNT_THRESHOLD) {
                reverseCounts(record);
                refuseOwnOrderLength(record, path, expected);
            }
            fatalError(EXIT_CODE_BAD_INPUT,
                       "File %s should be length %lld but is %lld\nClaims to have %d vertices, %d edges, %d facets.\n",
                       path, (long long)reversedExpected, (long long)record.fileLength, record.vertexCount,
                       record.edgeCount, record.facetCount);
        }
        record.swapBytes = true;
    }
    // negative counts can add up to the right length, but never to a frame
    refuseBadCounts(record, path, EXIT_CODE_BINARY_LENGTH);
}

void reverseAllWords(unsigned char* data, int64_t bytes)
{
    for (int64_t at = 0; at + 4 <= bytes; at += 4) reverseWordBytes(data + at);
}

// Reads the next `bytes` of the file into `to`, each word in this machine's order. The
// length was tested before, so a file that ends sooner was cut while being read: it fails
// the length test at the length it has now.
static void readWords(BinaryLoad& load, unsigned char* to, int64_t bytes)
{
    const int64_t got = int64_t(std::fread(to, 1, size_t(bytes), load.file));
    load.position += got;
    if (got < bytes) {
        load.record->fileLength = load.position;
        refuseOwnOrderLength(*load.record, load.path, expectedFileLength(*load.record, load.lineBytes));
    }
    if (load.record->swapBytes) reverseAllWords(to, bytes);
}

// A file that grew past the buffer since start-up is refused, as the buffer is sized for
// the longest file and the reader may use all of it.
static void refuseFileLongerThanBuffer(const FrameRecord& record, int64_t lineBytes, const char* path)
{
    const int64_t capacity = viewer.sizes.maxFileLength;
    if (record.fileLength - lineBytes > capacity)
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\nmeshreel error: %s has changed since start-up: it is longer than the file buffer of %lld bytes\n\n",
                   path, (long long)capacity);
}

// The counts as the file now has them: the byte order is the prescan's finding, and they are
// tested again, since the slot and buffer were sized from the prescan and the file may have
// changed since.
static void readBinaryCounts(BinaryLoad& load)
{
    FrameRecord& record = *load.record;
    unsigned char counts[COUNT_BYTES] = {};  // a file too short for them reads zeros
    if (record.fileLength - load.lineBytes >= COUNT_BYTES) readWords(load, counts, COUNT_BYTES);
    takeCounts(record, counts);
    const int64_t expected = expectedFileLength(record, load.lineBytes);
    if (expected != record.fileLength) refuseOwnOrderLength(record, load.path, expected);
    refuseBadCounts(record, load.path, EXIT_CODE_BINARY_LENGTH);
    refuseOversizedFrame(record, load.path);
}

void loadBinaryOff(const char* path, int frameIndex)
{
    FrameRecord& record = loadingRecord(frameIndex);
    SurfaceFile file = openBinaryFrame(path, frameIndex, false);
    char line[LINE_BUFFER_BYTES];
    readFirstLine(file.get(), line, path);
    const int64_t lineBytes = tellFile(file.get());
    parseHeaderLine(line, frameIndex);
    record.fileLength = measureOpenFile(file.get());
    refuseFileLongerThanBuffer(record, lineBytes, path);
    BinaryLoad load = {file.get(), path, &record, lineBytes, lineBytes, {false, false}, ownPieceBuffer()};
    readBinaryCounts(load);
    layOutSlot(record);
    readBinarySections(load);
    file.reset();
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
