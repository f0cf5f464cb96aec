// The binary OFF reader: a text first line, then 32-bit words in one byte order or the
// other; the prescan tests the length and finds the order, the full load reads the words.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "surface/load_journal.h"
#include "surface/reader_steps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A length that fits the counts in neither byte order is reported against this order's counts
// while the vertex count reads below this, and against the reversed ones from here on, as a
// reversed small count reads large.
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

static void reverseCounts(FrameRecord& record)
{
    reverseWordBytes(&record.vertexCount);
    reverseWordBytes(&record.edgeCount);
    reverseWordBytes(&record.facetCount);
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

// The facet and edge sections pass through binaryBuffer a piece at a time
// (SECTION_PIECE_BYTES), small enough to be still in the cache when the piece is converted
// into the slot.
constexpr int WORDS_PER_EDGE = 4;

static unsigned char* binaryBuffer = nullptr;  // maxFileLength bytes

void allocateBinaryBuffer(int64_t maxFileLength)
{
    binaryBuffer = static_cast<unsigned char*>(allocateZeroed(uint64_t(maxFileLength), "the binary file buffer"));
}

void freeBinaryBuffer()
{
    std::free(binaryBuffer);
    binaryBuffer = nullptr;
}

// A full load under way: the open file, and the bytes read from it so far.
struct BinaryLoad {
    FILE* file;
    const char* path;
    FrameRecord* record;
    int64_t lineBytes;
    int64_t position;
    FacetNotes notes;
};

static void reverseAllWords(unsigned char* data, int64_t bytes)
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
    const int64_t capacity = viewer.maxFileLength;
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

// What the conversion of a piece of facets found, to be looked into only when not zero.
struct FacetPieceFlags {
    unsigned badColours;   // a colour number's bits outside 0 to 15
    unsigned oddCorners;   // a corner count's bits that differ from 3
    uint32_t alphaBits;    // the AND of the true colours' words: its low byte is FF when all are opaque
};

// Converts `count` facet records from `words` into the corners and colours of facets `first`
// on. The colour index is masked so that a bad one still reads the palette; a piece with any
// bad facet is walked again by reportFirstBadFacet.
static void convertPaletteFacets(FrameRecord& record, const unsigned char* words, int64_t first, int64_t count,
                                 FacetPieceFlags& flags)
{
    static_assert((PALETTE_SIZE & (PALETTE_SIZE - 1)) == 0, "colour numbers are masked");
    const int64_t recordBytes = 4 * wordsPerFacet(record);
    int* corners = record.facets + 3 * first;
    float* rgba = record.facetColors + 4 * first;
    for (int64_t k = 0; k < count; ++k, words += recordBytes, corners += 3, rgba += 4) {
        int cornerCount, colour;
        std::memcpy(&cornerCount, words, 4);
        flags.oddCorners |= unsigned(cornerCount) ^ 3u;
        std::memcpy(corners, words + 4, 12);  // only a triangle's corners are drawn
        std::memcpy(&colour, words + 16, 4);
        flags.badColours |= unsigned(colour) & ~unsigned(PALETTE_SIZE - 1);
        std::memcpy(rgba, palette[colour & (PALETTE_SIZE - 1)], 12);
        rgba[3] = 1.0f;  // the facet's own opacity, never the palette's
        if (record.hasOpacity) std::memcpy(rgba + 3, words + 20, 4);
    }
}

// As convertPaletteFacets for a frame with TRUECOLOR: every colour word is a colour.
static void convertTrueColorFacets(FrameRecord& record, const unsigned char* words, int64_t first, int64_t count,
                                   FacetPieceFlags& flags)
{
    const int64_t recordBytes = 4 * wordsPerFacet(record);
    int* corners = record.facets + 3 * first;
    float* rgba = record.facetColors + 4 * first;
    for (int64_t k = 0; k < count; ++k, words += recordBytes, corners += 3, rgba += 4) {
        int cornerCount;
        uint32_t colour;
        std::memcpy(&cornerCount, words, 4);
        flags.oddCorners |= unsigned(cornerCount) ^ 3u;
        std::memcpy(corners, words + 4, 12);
        std::memcpy(&colour, words + 16, 4);
        flags.alphaBits &= colour;
        storeTrueColor(rgba, colour);
        if (record.hasOpacity) std::memcpy(rgba + 3, words + 20, 4);  // the opacity wins over the word's alpha
    }
}

// Tests the piece again facet by facet, so that the first bad one ends the program with the
// message it has always given: its corners are tested before its colour.
static void reportFirstBadFacet(FrameRecord& record, const unsigned char* words, int64_t first, int64_t count,
                                const char* path)
{
    const int64_t recordBytes = 4 * wordsPerFacet(record);
    for (int64_t k = first; k < first + count; ++k, words += recordBytes) {
        checkFacetCorners(record.facets + 3 * k, record.vertexCount);
        if (record.hasTrueColor) continue;
        int colour;
        std::memcpy(&colour, words + 16, 4);
        storeFacetColor(record.facetColors + 4 * k, colour, record.facetColors[4 * k + 3], path);
    }
}

static void tellFirstOddCornerCount(BinaryLoad& load, const unsigned char* words, int64_t count)
{
    const int64_t recordBytes = 4 * wordsPerFacet(*load.record);
    for (int64_t k = 0; k < count; ++k, words += recordBytes) {
        int cornerCount;
        std::memcpy(&cornerCount, words, 4);
        if (cornerCount != 3) return tellCornerCount(load.notes, cornerCount, load.path);
    }
}

// The piece's share of the vertex normals is summed while its facets are in the cache.
static void readFacetPiece(BinaryLoad& load, const unsigned char* words, int64_t first, int64_t count)
{
    FrameRecord& record = *load.record;
    FacetPieceFlags flags = {0, 0, 0xFFFFFFFFu};
    if (record.hasTrueColor)
        convertTrueColorFacets(record, words, first, count, flags);
    else
        convertPaletteFacets(record, words, first, count, flags);
    if (flags.oddCorners != 0) tellFirstOddCornerCount(load, words, count);
    if (flags.badColours != 0 || hasIndexOutside(record.facets + 3 * first, 3 * count, record.vertexCount))
        reportFirstBadFacet(record, words, first, count, load.path);
    if (!record.hasOpacity && (flags.alphaBits & 0xFF) != 0xFF) record.hasTranslucentColor = true;
    sumFacetNormals(record, first, count);
}

// a, b, colour after the ignored end count; checked with the batches
static void readEdgePiece(BinaryLoad& load, const unsigned char* words, int64_t first, int64_t count)
{
    int* edges = load.record->edges + 3 * first;
    for (int64_t k = 0; k < count; ++k) std::memcpy(edges + 3 * k, words + 4 * WORDS_PER_EDGE * k + 4, 12);
}

// Reads `count` records of `recordWords` words through the buffer and hands each piece to
// `convert` with the number of its first record.
static void readSection(BinaryLoad& load, int64_t count, int recordWords,
                        void (*convert)(BinaryLoad&, const unsigned char*, int64_t, int64_t))
{
    // the buffer holds the whole file, so at least one record of any section it has
    const int64_t recordBytes = 4 * int64_t(recordWords);
    const int64_t pieceRecords = std::min(SECTION_PIECE_BYTES, viewer.maxFileLength) / recordBytes;
    unsigned char* pieces = ownPieceBuffer() ? ownPieceBuffer() : binaryBuffer;
    for (int64_t first = 0; first < count; first += pieceRecords) {
        const int64_t records = std::min(pieceRecords, count - first);
        readWords(load, pieces, records * recordBytes);
        convert(load, pieces, first, records);
    }
}

void loadBinaryOff(const char* path, int frameIndex)
{
    FrameRecord& record = loadingRecord(frameIndex);
    SurfaceFile file = openSurfaceFile(path, "rb");
    char line[LINE_BUFFER_BYTES];
    readFirstLine(file.get(), line, path);
    const int64_t lineBytes = tellFile(file.get());
    parseHeaderLine(line, frameIndex);
    record.fileLength = measureOpenFile(file.get());
    refuseFileLongerThanBuffer(record, lineBytes, path);
    BinaryLoad load = {file.get(), path, &record, lineBytes, lineBytes, {false, false}};
    readBinaryCounts(load);

    // the vertices go straight into the slot; facets and edges are converted on the way
    layOutSlot(record);
    readWords(load, reinterpret_cast<unsigned char*>(record.vertices), 12 * int64_t(record.vertexCount));
    widenBoundingBox(record.vertices, record.vertexCount);
    record.hasTranslucentColor = false;
    readSection(load, record.facetCount, wordsPerFacet(record), readFacetPiece);
    readSection(load, record.edgeCount, WORDS_PER_EDGE, readEdgePiece);
    file.reset();
    buildEdgeBatches(frameIndex);
    normaliseVertexNormals(record);
}
