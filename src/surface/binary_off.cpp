// The binary OFF reader: a text first line, then 32-bit words in one byte order or the
// other; the prescan tests the length and finds the order, the full load reads the words.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "core/worker_pool.h"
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

// The facet and edge sections pass through binaryBuffer, each piece at its place in the file,
// or on a thread that reads ahead through its own buffer of SECTION_PIECE_BYTES. The reader
// once took the facets that many bytes at a time, telling a group's polygons before its bad
// facet: the messages keep that order, whatever the pieces are.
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

// The first facet of a piece that has a bad one: a corner that is not a vertex, or a colour
// number outside the palette.
static int64_t findFirstBadFacet(const FrameRecord& record, const unsigned char* words, int64_t first, int64_t count)
{
    const int64_t recordBytes = 4 * wordsPerFacet(record);
    for (int64_t k = first; k < first + count; ++k, words += recordBytes) {
        int colour;
        std::memcpy(&colour, words + 16, 4);
        if (hasCornerOutside(record.facets + 3 * k, record.vertexCount) ||
            (!record.hasTrueColor && !isPaletteColour(colour)))
            return k;
    }
    return -1;
}

// Ends the program with the message of the bad facet k of colour word `colour`: its corners
// are tested before its colour.
static void refuseBadFacet(FrameRecord& record, int64_t k, int colour, const char* path)
{
    checkFacetCorners(record.facets + 3 * k, record.vertexCount);
    storeFacetColor(record.facetColors + 4 * k, colour, record.facetColors[4 * k + 3], path);
}

static void findFirstOddCornerCount(const FrameRecord& record, const unsigned char* words, int64_t first,
                                    int64_t count, int64_t& oddFacet, int& cornerCount)
{
    const int64_t recordBytes = 4 * wordsPerFacet(record);
    for (int64_t k = first; k < first + count; ++k, words += recordBytes) {
        std::memcpy(&cornerCount, words, 4);
        if (cornerCount != 3) {
            oddFacet = k;
            return;
        }
    }
}

// The three sections after the counts, each cut into pieces of whole records.
enum BinarySection { SECTION_VERTICES = 0, SECTION_FACETS = 1, SECTION_EDGES = 2 };
constexpr int SECTION_COUNT = 3;

struct SectionPieces {
    int64_t records;
    int64_t recordBytes;
    int64_t fileOffset;  // of the first record
    int64_t pieceRecords;
    int64_t pieceCount;
};

// What one piece found, for the loading thread to act on in file order once all have run.
struct PieceFindings {
    int64_t shortAt;  // the file's length when it ended inside the piece; -1 when it did not
    FacetPieceFlags flags;
    int64_t oddFacet;  // the first facet whose corner count is not 3; -1 for none
    int oddCornerCount;
    int64_t badFacet;  // the first bad facet; -1 for none
    int badColour;     // its colour word
};

static SectionPieces cutSection(int64_t records, int64_t recordBytes, int64_t fileOffset)
{
    const PieceCut cut = cutIntoPieces(records, recordBytes);
    return {records, recordBytes, fileOffset, cut.pieceUnits, cut.pieceCount};
}

struct BinarySections {
    SectionPieces section[SECTION_COUNT];
    PieceFindings findings[SECTION_COUNT][MAX_LOAD_PIECES];
};

static void cutSections(const BinaryLoad& load, BinarySections& sections)
{
    const FrameRecord& record = *load.record;
    const int64_t vertexOffset = load.lineBytes + COUNT_BYTES;
    const int64_t facetOffset = vertexOffset + 12 * int64_t(record.vertexCount);
    const int64_t facetBytes = 4 * int64_t(wordsPerFacet(record));
    sections.section[SECTION_VERTICES] = cutSection(record.vertexCount, 12, vertexOffset);
    sections.section[SECTION_FACETS] = cutSection(record.facetCount, facetBytes, facetOffset);
    sections.section[SECTION_EDGES] =
        cutSection(record.edgeCount, 4 * WORDS_PER_EDGE, facetOffset + facetBytes * record.facetCount);
}

// Converts `count` records of a section read into `words`, the first of them record `first`.
static void convertRecords(const BinaryLoad& load, int kind, const unsigned char* words, int64_t first, int64_t count,
                           PieceFindings& found)
{
    FrameRecord& record = *load.record;
    if (kind == SECTION_EDGES) {
        // a, b, colour after the ignored end count; checked with the batches
        int* edges = record.edges + 3 * first;
        for (int64_t k = 0; k < count; ++k) std::memcpy(edges + 3 * k, words + 4 * WORDS_PER_EDGE * k + 4, 12);
    }
    if (kind != SECTION_FACETS) return;
    FacetPieceFlags flags = {0, 0, 0xFFFFFFFFu};
    if (record.hasTrueColor)
        convertTrueColorFacets(record, words, first, count, flags);
    else
        convertPaletteFacets(record, words, first, count, flags);
    found.flags.alphaBits &= flags.alphaBits;
    if (flags.oddCorners != 0 && found.oddFacet < 0)
        findFirstOddCornerCount(record, words, first, count, found.oddFacet, found.oddCornerCount);
    if (found.badFacet >= 0 ||
        (flags.badColours == 0 && !hasIndexOutside(record.facets + 3 * first, 3 * count, record.vertexCount)))
        return;
    found.badFacet = findFirstBadFacet(record, words, first, count);
    std::memcpy(&found.badColour, words + (found.badFacet - first) * 4 * wordsPerFacet(record) + 16, 4);
}

// Reads one piece and converts it into the slot: the vertices straight in, facets and edges
// through the buffer, at the place their bytes have in the file, or on a thread that reads
// ahead a buffer's worth at a time through its own.
static void readBinaryPiece(const BinaryLoad& load, const SectionPieces& section, int kind, int64_t piece,
                            PieceFindings& found)
{
    FrameRecord& record = *load.record;
    const int64_t pieceFirst = piece * section.pieceRecords;
    const int64_t pieceEnd = std::min(pieceFirst + section.pieceRecords, section.records);
    unsigned char* const ownBuffer = kind == SECTION_VERTICES ? nullptr : ownPieceBuffer();
    const int64_t stepRecords = ownBuffer ? SECTION_PIECE_BYTES / section.recordBytes : section.pieceRecords;
    found = {-1, {0, 0, 0xFFFFFFFFu}, -1, 3, -1, 0};
    for (int64_t first = pieceFirst; first < pieceEnd; first += stepRecords) {
        const int64_t count = std::min(stepRecords, pieceEnd - first);
        const int64_t offset = section.fileOffset + first * section.recordBytes, bytes = count * section.recordBytes;
        unsigned char* const to = kind == SECTION_VERTICES ? reinterpret_cast<unsigned char*>(record.vertices + 3 * first)
                                  : ownBuffer             ? ownBuffer
                                                          : binaryBuffer + (offset - load.lineBytes);
        const int64_t got = readFileAt(load.file, offset, to, bytes);
        if (got < bytes) {
            found.shortAt = offset + got;
            return;
        }
        if (record.swapBytes) reverseAllWords(to, bytes);
        convertRecords(load, kind, to, first, count, found);
    }
}

// The first piece of a section that ended the file early, or null.
static const PieceFindings* findShortPiece(const BinarySections& sections, int kind)
{
    for (int64_t piece = 0; piece < sections.section[kind].pieceCount; ++piece) {
        if (sections.findings[kind][piece].shortAt >= 0) return &sections.findings[kind][piece];
    }
    return nullptr;
}

static void refuseShortFile(BinaryLoad& load, int64_t length)
{
    load.record->fileLength = length;
    refuseOwnOrderLength(*load.record, load.path, expectedFileLength(*load.record, load.lineBytes));
}

// What the facet pieces found, told as a reader going through the file a buffer's worth of
// facets at a time has always told it: for each such group, a file that ends inside it, then
// the first polygon of the load, then the first bad facet.
static void tellFacetFindings(BinaryLoad& load, const BinarySections& sections)
{
    FrameRecord& record = *load.record;
    const SectionPieces& facets = sections.section[SECTION_FACETS];
    const int64_t groupRecords = std::min(SECTION_PIECE_BYTES, viewer.sizes.maxFileLength) / facets.recordBytes;
    constexpr int64_t NONE = INT64_MAX;
    int64_t shortGroup = NONE, oddGroup = NONE, badGroup = NONE, shortAt = 0;
    const PieceFindings *odd = nullptr, *bad = nullptr;
    for (int64_t piece = facets.pieceCount - 1; piece >= 0; --piece) {
        const PieceFindings& found = sections.findings[SECTION_FACETS][piece];
        if (found.shortAt >= 0) shortAt = found.shortAt, shortGroup = (shortAt - facets.fileOffset) / (groupRecords * facets.recordBytes);
        if (found.oddFacet >= 0) odd = &found, oddGroup = found.oddFacet / groupRecords;
        if (found.badFacet >= 0) bad = &found, badGroup = found.badFacet / groupRecords;
        if (!record.hasOpacity && (found.flags.alphaBits & 0xFF) != 0xFF) record.hasTranslucentColor = true;
    }
    if (oddGroup < shortGroup && oddGroup <= badGroup) tellCornerCount(load.notes, odd->oddCornerCount, load.path);
    if (badGroup < shortGroup) refuseBadFacet(record, bad->badFacet, bad->badColour, load.path);
    if (shortGroup != NONE) refuseShortFile(load, shortAt);
}

// Reads the three sections on the worker pool, then acts on what the pieces found in the
// order a reader from start to end meets it: the box widens once the vertices are in.
static void readSections(BinaryLoad& load)
{
    BinarySections sections;
    cutSections(load, sections);
    const int64_t vertexPieces = sections.section[SECTION_VERTICES].pieceCount;
    const int64_t facetPieces = sections.section[SECTION_FACETS].pieceCount;
    runLoadPieces(vertexPieces + facetPieces + sections.section[SECTION_EDGES].pieceCount, [&](int64_t piece) {
        const int kind = piece < vertexPieces ? SECTION_VERTICES
                                              : piece < vertexPieces + facetPieces ? SECTION_FACETS : SECTION_EDGES;
        const int64_t within = kind == SECTION_VERTICES ? piece : kind == SECTION_FACETS ? piece - vertexPieces
                                                                                         : piece - vertexPieces - facetPieces;
        // found apart first, as the pieces' findings share cache lines
        PieceFindings found;
        readBinaryPiece(load, sections.section[kind], kind, within, found);
        sections.findings[kind][within] = found;
    });
    if (const PieceFindings* cut = findShortPiece(sections, SECTION_VERTICES)) refuseShortFile(load, cut->shortAt);
    widenBoundingBox(load.record->vertices, load.record->vertexCount);
    load.record->hasTranslucentColor = false;
    tellFacetFindings(load, sections);
    if (const PieceFindings* cut = findShortPiece(sections, SECTION_EDGES)) refuseShortFile(load, cut->shortAt);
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
    layOutSlot(record);
    readSections(load);
    file.reset();
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
