// The text OFF reader: the prescan of a file's first two lines and the full load of its
// vertex, facet and edge records into the frame's slot.
#include "surface/frame_record.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/number_scan.h"
#include "surface/reader_steps.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Records are cut from large blocks of the file instead of being read one line at a time.
constexpr int64_t RECORD_BLOCK_BYTES = 1 << 20;
constexpr int64_t MAX_RECORD_CHARS = LINE_BUFFER_BYTES - 1;

static char recordBlock[RECORD_BLOCK_BYTES];

struct RecordReader {
    FILE* file;
    const char* next;  // the first byte not yet handed out
    const char* end;   // the end of the bytes read into recordBlock
    bool fileDone;
    int64_t recordCount;  // records handed out
};

static RecordReader startRecordReader(FILE* file)
{
    return RecordReader{file, recordBlock, recordBlock, false, 0};
}

// Keeps the unread tail and fills the rest of the block from the file.
static void refillRecordBlock(RecordReader& reader)
{
    const int64_t kept = reader.end - reader.next;
    std::memmove(recordBlock, reader.next, size_t(kept));
    const size_t wanted = size_t(RECORD_BLOCK_BYTES - kept);
    const size_t got = std::fread(recordBlock + kept, 1, wanted, reader.file);
    reader.fileDone = got < wanted;
    reader.next = recordBlock;
    reader.end = recordBlock + kept + got;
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

static void readCounts(FILE* file, FrameRecord& record, const char* path)
{
    char line[LINE_BUFFER_BYTES];
    if (!std::fgets(line, LINE_BUFFER_BYTES, file)) line[0] = '\0';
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
    FrameRecord& record = frameTable[frameIndex];
    readCounts(file.get(), record, path);
    refuseBadCounts(record, path, EXIT_CODE_NOT_OFF);
    return file;
}

// Records past the end of the file are not there to read: their slot bytes stay zero.
static void readVertexRecords(RecordReader& reader, FrameRecord& record)
{
    const char *begin, *stop;
    int64_t k = 0;
    for (; k < record.vertexCount && nextRecord(reader, begin, stop); ++k) {
        float* vertex = record.vertices + 3 * k;
        (void)(scanFloat(begin, stop, vertex[0]) && scanFloat(begin, stop, vertex[1]) &&
               scanFloat(begin, stop, vertex[2]));
    }
    widenBoundingBox(record.vertices, k);
}

static void readFacetRecords(RecordReader& reader, FrameRecord& record, const char* path)
{
    const char *begin, *stop;
    for (int64_t k = 0; k < record.facetCount; ++k) {
        int* corners = record.facets + 3 * k;
        const bool present = nextRecord(reader, begin, stop);
        int cornerCount = 0, colour = 0;  // a missing colour or opacity reads as 0
        float alpha = 0;
        if (present) {
            const char* p = begin;
            (void)(scanInt(p, stop, cornerCount) && scanInt(p, stop, corners[0]) &&
                   scanInt(p, stop, corners[1]) && scanInt(p, stop, corners[2]) &&
                   scanInt(p, stop, colour) && scanFloat(p, stop, alpha));
        }
        // a missing record's corners are zero, which still has to name a vertex
        checkFacetCorners(corners, record.vertexCount);
        if (present) storeFacetColor(record.facetColors + 4 * k, colour, record.hasOpacity ? alpha : 1.0f, path);
    }
}

static void readEdgeRecords(RecordReader& reader, FrameRecord& record)
{
    const char *begin, *stop;
    for (int64_t k = 0; k < record.edgeCount && nextRecord(reader, begin, stop); ++k) {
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
    FrameRecord& record = frameTable[frameIndex];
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
        std::fprintf(stderr, "meshreel: %s ends after %lld of its %lld vertex, facet and edge records\n", path,
                     (long long)reader.recordCount, (long long)wanted);
    buildEdgeBatches(frameIndex);
    computeVertexNormals(frameIndex);
}
