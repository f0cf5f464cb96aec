// A full load on a worker thread: the frame's own record, the reader's buffers, and in order
// everything the load does beyond its slot (the header line, messages, the widening of the
// run's box, a fatal error), kept for the main thread to do when the frame is shown; and the
// few places where the readers reach that shared state.
#pragma once

#include "platform/platform.h"
#include "surface/frame_record.h"

#include <cstdint>

// The text reader cuts records from blocks of this size; the binary reader converts the
// facet and edge sections through pieces of this size.
constexpr int64_t RECORD_BLOCK_BYTES = 1 << 20;
constexpr int64_t SECTION_PIECE_BYTES = 256 << 10;

// A load does a handful of these: the header line, a few one-line notes, the box.
constexpr int MAX_JOURNAL_ENTRIES = 16;
constexpr int64_t JOURNAL_TEXT_BYTES = 16 << 10;

enum JournalEntryKind : int { JOURNAL_HEADER_LINE = 1, JOURNAL_MESSAGE = 2, JOURNAL_BOX = 3 };

struct JournalEntry {
    JournalEntryKind kind;
    int64_t textAt;        // header line or message: where its zero-terminated text starts in `text`
    const float* vertices;  // box: the vertices that widen it, in the slot
    int64_t vertexCount;
};

struct LoadJournal {
    FrameRecord record;  // the frame as loaded; its arrays lie in the slot it was lent
    bool stamped;        // the file's stamp as the load began could be told
    FileStamp stamp;
    JournalEntry entries[MAX_JOURNAL_ENTRIES];
    int entryCount;
    char text[JOURNAL_TEXT_BYTES];
    int64_t textUsed;
    void (*verticesRead)();  // the test hook loadFrameIntoJournal was given, or null
    bool overflowed;  // more than the journal holds: the load must be done again on the main thread
    bool failed;      // the load ended in a fatal error, the last thing it did
    int exitCode;
    int64_t messageAt;  // of the fatal error, in `text`
    char recordBlock[RECORD_BLOCK_BYTES];
    unsigned char pieceBuffer[SECTION_PIECE_BYTES];
};

// The record a full load of frame i fills: the journal's on a thread that loads into one,
// frameTable[i] otherwise.
FrameRecord& loadingRecord(int frameIndex);
// On a thread that loads into a journal: sets the record's flags from the header line, keeps
// the line to be parsed when the frame is shown, and returns true.
bool keepHeaderLine(const char* line, FrameRecord& record);
// On such a thread: keeps the widening of the box by the slot's vertices, and returns true.
bool keepBoxWidening(const float* vertices, int64_t count);
// A note about a file on the standard error stream, or kept on such a thread.
void tellLoadMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reader's buffers of such a thread; null on others.
char* ownRecordBlock();
unsigned char* ownPieceBuffer();
