// The records of a text OFF file after its counts, cut as fgets with a LINE_BUFFER_BYTES
// buffer cuts lines, and read a block of the file at a time on the worker pool: each block is
// cut into pieces at line starts, the pieces' data records are counted, and then each piece
// reads its records knowing the number of the first.
#pragma once

#include "surface/reader_steps.h"

#include <cstdint>
#include <cstdio>

constexpr int64_t MAX_BLOCK_PIECES = MAX_LOAD_PIECES;

// The records of one piece of a block, handed out by nextPieceRecord in file order.
struct PieceRecords {
    const char* next;      // where the next record starts
    const char* blockEnd;  // the end of the bytes read
    const char* ownedEnd;  // a line after a newline at or past this is the next piece's
    bool fileDone;         // the block holds the file's last byte
    bool done;             // the piece has no more records
    bool reachedEnd;       // stopped at the block's end, or at a record that it cuts short
    LineSkip skip;
    int64_t dataLeft;    // data records the piece may still hand out
    int64_t dataCount;   // data records handed out
};

// The next data record of the piece: a record that is not a blank or comment line.
bool nextPieceRecord(PieceRecords& records, const char*& begin, const char*& stop);

struct TextBodyWork {
    // On any thread, for every piece of a block: reads its data records, the first of them
    // the body's data record `firstData`.
    void (*readPiece)(void* context, int64_t piece, int64_t firstData, PieceRecords& records);
    // On the loading thread once all pieces of a block are read: `dataRecords` of the body
    // have been read so far.
    void (*finishBlock)(void* context, int64_t pieceCount, int64_t dataRecords);
    void* context;
};

struct TextBodyCount {
    int64_t dataRecords;  // read
};

// Reads the records from `offset` of the open file on until `wantedData` data records have
// been read or the file ends. A reader taking them one at a time would not have read past
// the last wanted data record, nor counted what follows it.
TextBodyCount readTextBody(std::FILE* file, int64_t offset, int64_t wantedData, const TextBodyWork& work);
