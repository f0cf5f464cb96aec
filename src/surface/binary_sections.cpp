// The sections of a binary OFF file after its counts, read in pieces on the worker pool, each
// at its place in the file, and converted into the slot; beside the reader, binary_off.cpp.
#include "surface/binary_sections.h"

#include "core/viewer_state.h"
#include "platform/platform.h"
#include "surface/load_journal.h"
#include "surface/reader_steps.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// The sections after the counts, each cut into pieces of whole records; the places are
// empty but in a frame with VERTEX_PLACES.
enum BinarySection { SECTION_VERTICES = 0, SECTION_FACETS = 1, SECTION_EDGES = 2, SECTION_PLACES = 3 };
constexpr int SECTION_COUNT = 4;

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
    const int64_t edgeOffset = facetOffset + facetBytes * record.facetCount;
    sections.section[SECTION_EDGES] = cutSection(record.edgeCount, 4 * WORDS_PER_EDGE, edgeOffset);
    sections.section[SECTION_PLACES] = cutSection(record.hasPlaces ? record.vertexCount : 0, 4,
                                                  edgeOffset + 4 * WORDS_PER_EDGE * int64_t(record.edgeCount));
}

// The places, like the vertices, are read straight into the slot.
static unsigned char* slotPlaceOf(const FrameRecord& record, int kind, int64_t first)
{
    if (kind == SECTION_VERTICES) return reinterpret_cast<unsigned char*>(record.vertices + 3 * first);
    if (kind == SECTION_PLACES) return reinterpret_cast<unsigned char*>(record.vertexPlaces + first);
    return nullptr;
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
    const bool intoSlot = kind == SECTION_VERTICES || kind == SECTION_PLACES;
    unsigned char* const ownBuffer = intoSlot ? nullptr : load.ownBuffer;
    const int64_t stepRecords = ownBuffer ? SECTION_PIECE_BYTES / section.recordBytes : section.pieceRecords;
    found = {-1, {0, 0, 0xFFFFFFFFu}, -1, 3, -1, 0};
    for (int64_t first = pieceFirst; first < pieceEnd; first += stepRecords) {
        const int64_t count = std::min(stepRecords, pieceEnd - first);
        const int64_t offset = section.fileOffset + first * section.recordBytes, bytes = count * section.recordBytes;
        unsigned char* const to = intoSlot    ? slotPlaceOf(record, kind, first)
                                  : ownBuffer ? ownBuffer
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

// Reads the sections on the worker pool, then acts on what the pieces found in the
// order a reader from start to end meets it: the box widens once the vertices are in.
void readBinarySections(BinaryLoad& load)
{
    BinarySections sections;
    cutSections(load, sections);
    const auto readPiece = [&](int64_t piece) {
        int kind = 0;
        int64_t within = piece;
        while (within >= sections.section[kind].pieceCount) within -= sections.section[kind++].pieceCount;
        // found apart first, as the pieces' findings share cache lines
        PieceFindings found;
        readBinaryPiece(load, sections.section[kind], kind, within, found);
        sections.findings[kind][within] = found;
    };
    int64_t pieces = 0;
    for (const SectionPieces& section : sections.section) pieces += section.pieceCount;
    // pieces that share the journal's buffer run in turn
    if (load.ownBuffer)
        for (int64_t piece = 0; piece < pieces; ++piece) readPiece(piece);
    else
        runLoadPieces(pieces, readPiece);
    if (const PieceFindings* cut = findShortPiece(sections, SECTION_VERTICES)) refuseShortFile(load, cut->shortAt);
    widenBoundingBox(load.record->vertices, load.record->vertexCount);
    load.record->hasTranslucentColor = false;
    tellFacetFindings(load, sections);
    if (const PieceFindings* cut = findShortPiece(sections, SECTION_EDGES)) refuseShortFile(load, cut->shortAt);
    if (const PieceFindings* cut = findShortPiece(sections, SECTION_PLACES)) refuseShortFile(load, cut->shortAt);
}
