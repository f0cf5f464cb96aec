// The text OFF reader: the prescan of a file's first two lines and the full load of its
// vertex, facet and edge records into the frame's slot.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/load_journal.h"
#include "surface/number_scan.h"
#include "surface/reader_steps.h"
#include "surface/text_records.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

constexpr int MAX_SHOWN_FIELD_CHARS = 20;  // of a bad colour in its message

static void readCounts(FILE* file, FrameRecord& record, const char* path)
{
    char line[LINE_BUFFER_BYTES];
    readRecordLine(file, line);
    const char* p = line;
    const char* end = line + std::strlen(line);
    if (!(scanInt(p, end, record.vertexCount) && scanInt(p, end, record.facetCount) &&
          scanInt(p, end, record.edgeCount)))
        fatalError(EXIT_CODE_NOT_OFF, "%s is not an OFF file; missing counts on line 2.\n", path);
}

// Reads the first two lines, as both entry points do, and returns the open file; a file
// whose first line names BINARY goes to `binaryReader` instead, and the result is null.
static SurfaceFile readTextHeader(const char* path, int frameIndex, void (*binaryReader)(const char*, int))
{
    SurfaceFile file = openSurfaceFile(path, "r");
    char line[LINE_BUFFER_BYTES];
    readFirstLine(file.get(), line, path);
    if (std::strstr(line, "BINARY")) {
        file.reset();
        binaryReader(path, frameIndex);
        return nullptr;
    }
    parseHeaderLine(line, frameIndex);
    FrameRecord& record = loadingRecord(frameIndex);
    record.hasPlaces = false;  // places are a section of binary frames only
    readCounts(file.get(), record, path);
    refuseBadCounts(record, path, EXIT_CODE_NOT_OFF);
    return file;
}

// What the facets of one piece hold that the loading thread is to tell or refuse: the first
// of each kind, by facet number; -1 for none.
enum FacetFault { FAULT_CORNER = 0, FAULT_COLOUR_NUMBER = 1, FAULT_TRUE_COLOUR = 2 };

struct FacetFindings {
    int64_t oddFacet;  // corner count not 3
    int oddCornerCount;
    int64_t fractionFacet;  // a colour written as a fraction
    int64_t badFacet;       // a fault that ends the load; the piece reads no further
    FacetFault fault;
    int badColour;          // FAULT_COLOUR_NUMBER
    const char* badField;   // FAULT_TRUE_COLOUR: the field as written, in the block
    int badFieldChars;
    bool translucent;       // a true colour's alpha below 1, without OPACITY
    int badCornerCount;     // the count on the bad facet's line
};

static const FacetFindings NO_FINDINGS = {-1, 3, -1, -1, FAULT_CORNER, 0, nullptr, 0, false, 3};

// True when the number at p, which did not read as an integer, begins with its point: ".5".
static bool startsWithPoint(const char* p, const char* stop)
{
    p = skipWhiteSpace(p, stop);
    if (p < stop && (*p == '+' || *p == '-')) ++p;
    return p < stop && *p == '.';
}

// A colour number and, with OPACITY, the opacity; a line that ends before them is grey and
// opaque. A colour such as 0.784 reads as the number 0 and the opacity .784, as it always
// has; the user is told once. False for a number outside the palette.
static bool readPaletteColor(const char* p, const char* stop, float* rgba, const FrameRecord& record, int64_t k,
                             FacetFindings& found)
{
    const char* field = p;
    int colour = DEFAULT_FACET_COLOUR;
    float alpha = 1;
    const bool given = scanInt(p, stop, colour);
    const bool fraction = given ? p < stop && *p == '.' : startsWithPoint(field, stop);
    if (fraction && found.fractionFacet < 0) found.fractionFacet = k;
    if (given) (void)scanFloat(p, stop, alpha);
    if (!isPaletteColour(colour)) {
        found.badFacet = k;
        found.fault = FAULT_COLOUR_NUMBER;
        found.badColour = colour;
        return false;
    }
    storePaletteColor(rgba, colour, record.hasOpacity ? alpha : 1.0f);
    return true;
}

[[noreturn]] static void refuseTrueColor(const char* path, const char* field, int fieldChars)
{
    fatalError(EXIT_CODE_BAD_INPUT,
               "\n\nmeshreel FATAL ERROR: A facet in %s has colour %.*s; with TRUECOLOR a colour is "
               "0xRRGGBB or 0xRRGGBBAA.\n\n",
               path, fieldChars, field);
}

// 0xRRGGBB or 0xRRGGBBAA, its alpha yielding to the opacity with OPACITY. False for a field
// that is neither.
static bool readTrueColor(const char* p, const char* stop, float* rgba, const FrameRecord& record, int64_t k,
                          FacetFindings& found)
{
    const char* field = skipWhiteSpace(p, stop);
    if (field == stop || *field == '\0') {
        storePaletteColor(rgba, DEFAULT_FACET_COLOUR, 1.0f);
        return true;
    }
    uint32_t word;
    if (!scanTrueColor(p, stop, word)) {
        // the field up to white space, a control character or a zero byte, and not too much of it
        const char* fieldEnd = field;
        while (fieldEnd < stop && fieldEnd - field < MAX_SHOWN_FIELD_CHARS && static_cast<unsigned char>(*fieldEnd) > ' ')
            ++fieldEnd;
        found.badFacet = k;
        found.fault = FAULT_TRUE_COLOUR;
        found.badField = field;
        found.badFieldChars = int(fieldEnd - field);
        return false;
    }
    storeTrueColor(rgba, word);
    if (record.hasOpacity) {
        rgba[3] = 1;
        (void)scanFloat(p, stop, rgba[3]);
    } else if (rgba[3] < 1) {
        found.translucent = true;
    }
    return true;
}

// Facet k from its record; false when it has a fault that ends the load, and the piece
// reads no further.
static bool readFacetRecord(const char* begin, const char* stop, const FrameRecord& record, int64_t k,
                            FacetFindings& found)
{
    int* corners = record.facets + 3 * k;
    const char* p = begin;
    int cornerCount = 3;
    const bool cornersGiven = scanInt(p, stop, cornerCount) && scanInt(p, stop, corners[0]) &&
                              scanInt(p, stop, corners[1]) && scanInt(p, stop, corners[2]);
    if (cornerCount != 3 && found.oddFacet < 0) {
        found.oddFacet = k;
        found.oddCornerCount = cornerCount;
    }
    if (hasCornerOutside(corners, record.vertexCount)) {
        found.badFacet = k;
        found.fault = FAULT_CORNER;
        return false;
    }
    const char* colourField = cornersGiven ? p : stop;
    float* rgba = record.facetColors + 4 * k;
    const bool read = record.hasTrueColor ? readTrueColor(colourField, stop, rgba, record, k, found)
                                          : readPaletteColor(colourField, stop, rgba, record, k, found);
    if (!read) found.badCornerCount = cornerCount;
    return read;
}

// A full load under way: what its pieces found, and what the loading thread has told.
struct TextLoad {
    FrameRecord* record;
    const char* path;
    FacetNotes notes;
    bool boxWidened;
    FacetFindings found[MAX_BLOCK_PIECES];
};

// The data records of a piece: vertices, then facets, then edges. Records past the end of
// the file are not there to read: their slot bytes stay as they are, zero.
static void readTextPiece(void* context, int64_t piece, int64_t firstData, PieceRecords& records)
{
    TextLoad& load = *static_cast<TextLoad*>(context);
    const FrameRecord& record = *load.record;
    const int64_t vertexCount = record.vertexCount, facetsEnd = vertexCount + record.facetCount;
    FacetFindings found = NO_FINDINGS;  // kept here, as the pieces' findings share cache lines
    const char *begin, *stop;
    for (int64_t k = firstData; nextPieceRecord(records, begin, stop); ++k) {
        if (k < vertexCount) {
            float* vertex = record.vertices + 3 * k;
            (void)(scanFloat(begin, stop, vertex[0]) && scanFloat(begin, stop, vertex[1]) &&
                   scanFloat(begin, stop, vertex[2]));
        } else if (k < facetsEnd) {
            if (!readFacetRecord(begin, stop, record, k - vertexCount, found)) break;
        } else {
            int* edge = record.edges + 3 * (k - facetsEnd);  // a, b, colour; checked with the batches
            int endCount = 0;
            (void)(scanInt(begin, stop, endCount) && scanInt(begin, stop, edge[0]) &&
                   scanInt(begin, stop, edge[1]) && scanInt(begin, stop, edge[2]));
        }
    }
    load.found[piece] = found;
}

// The first finding of each kind over the block's pieces, which are in file order.
static FacetFindings mergeFindings(const TextLoad& load, int64_t pieceCount)
{
    FacetFindings first = NO_FINDINGS;
    for (int64_t piece = 0; piece < pieceCount; ++piece) {
        const FacetFindings& found = load.found[piece];
        if (first.oddFacet < 0 && found.oddFacet >= 0) {
            first.oddFacet = found.oddFacet;
            first.oddCornerCount = found.oddCornerCount;
        }
        if (first.fractionFacet < 0) first.fractionFacet = found.fractionFacet;
        if (first.badFacet < 0 && found.badFacet >= 0) {
            const bool translucent = first.translucent;
            first = FacetFindings{first.oddFacet,      first.oddCornerCount, first.fractionFacet,
                                  found.badFacet,      found.fault,          found.badColour,
                                  found.badField,      found.badFieldChars,  translucent,
                                  found.badCornerCount};
        }
        first.translucent = first.translucent || found.translucent;
    }
    return first;
}

// A polygon's fourth corner is where a triangle's colour number stands: the message about the
// number says what the line is.
[[noreturn]] static void refusePolygonColour(const char* path, int64_t facet, int colour, int cornerCount)
{
    fatalError(EXIT_CODE_BAD_INPUT,
               "\n\nmeshreel FATAL ERROR: A facet in %s has colour number %d; colour numbers run from 0 to 15.\n\n"
               "meshreel: facet %lld has %d corners; meshreel-import triangulates polygons\n",
               path, colour, (long long)facet, cornerCount);
}

// Whether a note about facet `noteFacet` comes before the fault: a facet's corner count is
// read before its corners are tested, its colour after.
static bool comesBeforeFault(int64_t noteFacet, bool beforeCornerTest, const FacetFindings& found)
{
    if (noteFacet < 0) return false;
    if (found.badFacet < 0 || noteFacet < found.badFacet) return true;
    return noteFacet == found.badFacet && (beforeCornerTest || found.fault != FAULT_CORNER);
}

// Tells and refuses what a block's facets hold in the order a reader going through them one
// at a time meets it; the box widens as soon as the vertices are all in.
static void finishTextBlock(void* context, int64_t pieceCount, int64_t dataRecords)
{
    TextLoad& load = *static_cast<TextLoad*>(context);
    FrameRecord& record = *load.record;
    if (!load.boxWidened && dataRecords >= record.vertexCount) {
        widenBoundingBox(record.vertices, record.vertexCount);
        load.boxWidened = true;
    }
    const FacetFindings found = mergeFindings(load, pieceCount);
    if (found.translucent) record.hasTranslucentColor = true;
    const bool oddFirst = found.fractionFacet < 0 || found.oddFacet <= found.fractionFacet;
    if (oddFirst && comesBeforeFault(found.oddFacet, true, found))
        tellCornerCount(load.notes, found.oddCornerCount, load.path);
    if (comesBeforeFault(found.fractionFacet, false, found)) tellFractionColours(load.notes, load.path);
    if (!oddFirst && comesBeforeFault(found.oddFacet, true, found))
        tellCornerCount(load.notes, found.oddCornerCount, load.path);
    if (found.badFacet < 0) return;
    const int64_t k = found.badFacet;
    if (found.fault == FAULT_CORNER) checkFacetCorners(record.facets + 3 * k, record.vertexCount);
    if (found.fault == FAULT_COLOUR_NUMBER && found.badCornerCount != 3)
        refusePolygonColour(load.path, k, found.badColour, found.badCornerCount);
    if (found.fault == FAULT_COLOUR_NUMBER) storeFacetColor(record.facetColors + 4 * k, found.badColour, 1.0f, load.path);
    refuseTrueColor(load.path, found.badField, found.badFieldChars);
}

void prescanTextOff(const char* path, int frameIndex)
{
    // nothing after line 2 is read; the file closes on return
    readTextHeader(path, frameIndex, prescanBinaryOff);
}

void loadTextOff(const char* path, int frameIndex)
{
    SurfaceFile file = readTextHeader(path, frameIndex, loadBinaryOff);
    if (!file) return;
    FrameRecord& record = loadingRecord(frameIndex);
    refuseOversizedFrame(record, path);
    layOutSlot(record);
    record.hasTranslucentColor = false;
    TextLoad load = {&record, path, {false, false}, false, {}};
    const int64_t vertexCount = record.vertexCount, facetCount = record.facetCount;
    const int64_t wanted = vertexCount + facetCount + record.edgeCount;
    const TextBodyCount count =
        readTextBody(file.get(), tellFile(file.get()), wanted, TextBodyWork{readTextPiece, finishTextBlock, &load});
    file.reset();
    if (!load.boxWidened) widenBoundingBox(record.vertices, std::min(vertexCount, count.dataRecords));
    // a missing record's corners are zero, which still has to name a vertex
    for (int64_t k = std::clamp<int64_t>(count.dataRecords - vertexCount, 0, facetCount); k < facetCount; ++k)
        checkFacetCorners(record.facets + 3 * k, record.vertexCount);
    // standard OFF counts its edges but lists none: what is missing it never had. Anything else
    // cut short is still shown, but a file being written or cut off in a copy should not pass
    // unnoticed.
    if (count.dataRecords == vertexCount + facetCount && record.edgeCount > 0) {
        tellLoadMessage("meshreel: %s gives %d edges but no edge records (standard OFF counts edges without "
                        "listing them); drawn without edges\n",
                        path, record.edgeCount);
        record.edgeCount = 0;
    } else if (count.dataRecords < wanted) {
        tellLoadMessage("meshreel: %s ends after %lld of its %lld vertex, facet and edge records\n", path,
                        (long long)count.dataRecords, (long long)wanted);
    }
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
