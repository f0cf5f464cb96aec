// The text OFF reader: the prescan of a file's first two lines and the full load of its
// vertex, facet and edge records into the frame's slot.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/load_journal.h"
#include "surface/number_scan.h"
#include "surface/reader_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Records are cut from large blocks of the file (RECORD_BLOCK_BYTES) instead of being read one
// line at a time.
constexpr int64_t MAX_RECORD_CHARS = LINE_BUFFER_BYTES - 1;
constexpr int MAX_SHOWN_FIELD_CHARS = 20;  // of a bad colour in its message

static char recordBlock[RECORD_BLOCK_BYTES];

struct RecordReader {
    FILE* file;
    char* block;       // recordBlock, or the block of a thread that reads ahead
    const char* next;  // the first byte not yet handed out
    const char* end;   // the end of the bytes read into recordBlock
    bool fileDone;
    int64_t recordCount;  // records handed out
};

static RecordReader startRecordReader(FILE* file)
{
    char* block = ownRecordBlock() ? ownRecordBlock() : recordBlock;
    return RecordReader{file, block, block, block, false, 0};
}

// Keeps the unread tail and fills the rest of the block from the file.
static void refillRecordBlock(RecordReader& reader)
{
    const int64_t kept = reader.end - reader.next;
    std::memmove(reader.block, reader.next, size_t(kept));
    const size_t wanted = size_t(RECORD_BLOCK_BYTES - kept);
    const size_t got = std::fread(reader.block + kept, 1, wanted, reader.file);
    reader.fileDone = got < wanted;
    reader.next = reader.block;
    reader.end = reader.block + kept + got;
}

// The next record as fgets with a LINE_BUFFER_BYTES buffer would read it: up to and with the
// first newline, at most MAX_RECORD_CHARS characters. False at the end of the file.
static bool nextRecord(RecordReader& reader, const char*& begin, const char*& stop)
{
    if (reader.end - reader.next < MAX_RECORD_CHARS && !reader.fileDone) refillRecordBlock(reader);
    if (reader.next == reader.end) return false;
    const int64_t span = std::min<int64_t>(reader.end - reader.next, MAX_RECORD_CHARS);
    const char* newline = static_cast<const char*>(std::memchr(reader.next, '\n', size_t(span)));
    begin = reader.next;
    stop = newline ? newline + 1 : reader.next + span;
    reader.next = stop;
    reader.recordCount++;
    return true;
}

static bool isNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The next record that is not a blank or comment line.
static bool nextDataRecord(RecordReader& reader, const char*& begin, const char*& stop)
{
    LineSkip skip = {false};
    while (nextRecord(reader, begin, stop)) {
        // most records start with a number, and that settles it; records are never empty
        if ((!skip.inComment && isNumberStart(*begin)) || !skipsLine(skip, begin, stop)) return true;
    }
    return false;
}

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
    readCounts(file.get(), record, path);
    refuseBadCounts(record, path, EXIT_CODE_NOT_OFF);
    return file;
}

// Records past the end of the file are not there to read: their slot bytes stay zero.
static void readVertexRecords(RecordReader& reader, FrameRecord& record)
{
    const char *begin, *stop;
    int64_t k = 0;
    for (; k < record.vertexCount && nextDataRecord(reader, begin, stop); ++k) {
        float* vertex = record.vertices + 3 * k;
        (void)(scanFloat(begin, stop, vertex[0]) && scanFloat(begin, stop, vertex[1]) &&
               scanFloat(begin, stop, vertex[2]));
    }
    widenBoundingBox(record.vertices, k);
}

// True when the number at p, which did not read as an integer, begins with its point: ".5".
static bool startsWithPoint(const char* p, const char* stop)
{
    p = skipWhiteSpace(p, stop);
    if (p < stop && (*p == '+' || *p == '-')) ++p;
    return p < stop && *p == '.';
}

// A colour number and, with OPACITY, the opacity; a line that ends before them is grey and
// opaque. A colour such as 0.784 reads as the number 0 and the opacity .784, as it always
// has; the user is told once.
static void readPaletteColor(const char* p, const char* stop, float* rgba, const FrameRecord& record,
                             FacetNotes& notes, const char* path)
{
    const char* field = p;
    int colour = DEFAULT_FACET_COLOUR;
    float alpha = 1;
    const bool given = scanInt(p, stop, colour);
    if (given ? p < stop && *p == '.' : startsWithPoint(field, stop)) tellFractionColours(notes, path);
    if (given) (void)scanFloat(p, stop, alpha);
    storeFacetColor(rgba, colour, record.hasOpacity ? alpha : 1.0f, path);
}

// 0xRRGGBB or 0xRRGGBBAA, its alpha yielding to the opacity with OPACITY.
static void readTrueColor(const char* p, const char* stop, float* rgba, FrameRecord& record, const char* path)
{
    const char* field = skipWhiteSpace(p, stop);
    if (field == stop || *field == '\0') {
        storeFacetColor(rgba, DEFAULT_FACET_COLOUR, 1.0f, path);
        return;
    }
    uint32_t word;
    if (!scanTrueColor(p, stop, word)) {
        // the field up to white space, a control character or a zero byte, and not too much of it
        const char* fieldEnd = field;
        while (fieldEnd < stop && fieldEnd - field < MAX_SHOWN_FIELD_CHARS && static_cast<unsigned char>(*fieldEnd) > ' ')
            ++fieldEnd;
        fatalError(EXIT_CODE_BAD_INPUT,
                   "\n\nmeshreel FATAL ERROR: A facet in %s has colour %.*s; with TRUECOLOR a colour is "
                   "0xRRGGBB or 0xRRGGBBAA.\n\n",
                   path, int(fieldEnd - field), field);
    }
    storeTrueColor(rgba, word);
    if (record.hasOpacity) {
        rgba[3] = 1;
        (void)scanFloat(p, stop, rgba[3]);
    } else if (rgba[3] < 1) {
        record.hasTranslucentColor = true;
    }
}

static void readFacetRecords(RecordReader& reader, FrameRecord& record, const char* path)
{
    const char *begin = nullptr, *stop = nullptr;
    FacetNotes notes = {false, false};
    record.hasTranslucentColor = false;
    for (int64_t k = 0; k < record.facetCount; ++k) {
        int* corners = record.facets + 3 * k;
        const bool present = nextDataRecord(reader, begin, stop);
        const char* p = begin;
        int cornerCount = 3;
        const bool cornersGiven = present && scanInt(p, stop, cornerCount) && scanInt(p, stop, corners[0]) &&
                                  scanInt(p, stop, corners[1]) && scanInt(p, stop, corners[2]);
        if (cornerCount != 3) tellCornerCount(notes, cornerCount, path);
        // a missing record's corners are zero, which still has to name a vertex
        checkFacetCorners(corners, record.vertexCount);
        if (!present) continue;
        const char* colourField = cornersGiven ? p : stop;
        float* rgba = record.facetColors + 4 * k;
        if (record.hasTrueColor)
            readTrueColor(colourField, stop, rgba, record, path);
        else
            readPaletteColor(colourField, stop, rgba, record, notes, path);
    }
}

static void readEdgeRecords(RecordReader& reader, FrameRecord& record)
{
    const char *begin, *stop;
    for (int64_t k = 0; k < record.edgeCount && nextDataRecord(reader, begin, stop); ++k) {
        int* edge = record.edges + 3 * k;  // a, b, colour; checked with the batches
        int endCount = 0;
        (void)(scanInt(begin, stop, endCount) && scanInt(begin, stop, edge[0]) &&
               scanInt(begin, stop, edge[1]) && scanInt(begin, stop, edge[2]));
    }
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
    RecordReader reader = startRecordReader(file.get());
    readVertexRecords(reader, record);
    readFacetRecords(reader, record, path);
    readEdgeRecords(reader, record);
    file.reset();
    // still shown, but a file being written or cut off in a copy should not pass unnoticed
    const int64_t wanted = int64_t(record.vertexCount) + record.facetCount + record.edgeCount;
    if (reader.recordCount < wanted)
        tellLoadMessage("meshreel: %s ends after %lld of its %lld vertex, facet and edge records\n", path,
                     (long long)reader.recordCount, (long long)wanted);
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
