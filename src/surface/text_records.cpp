// Cutting the body of a text OFF file into records on the worker pool: blocks read in pieces
// at their place in the file, pieces that start at a line start, records of at most
// MAX_RECORD_CHARS characters, blank and comment lines passed over.
#include "surface/text_records.h"

#include "core/viewer_state.h"
#include "core/worker_pool.h"
#include "platform/platform.h"
#include "surface/load_journal.h"

#include <algorithm>
#include <cstring>

constexpr int64_t MAX_RECORD_CHARS = LINE_BUFFER_BYTES - 1;
// A block holds a whole record at least, as the tail of the block before, which it carries
// over, is shorter than one.
constexpr int64_t MIN_BLOCK_BYTES = 2 * LINE_BUFFER_BYTES;
constexpr int64_t TEXT_BLOCK_BYTES = 16 << 20;
// A byte of text costs the reader about as much as four of binary records or of the slot:
// text pieces are a quarter of viewer.sizes.loadPieceBytes.
constexpr int64_t TEXT_BYTE_WEIGHT = 4;

static char textBlock[TEXT_BLOCK_BYTES];  // the main thread's

static bool isNumberStart(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Where the record at r stops as fgets would stop it: after the first newline, or after
// MAX_RECORD_CHARS characters, or at the file's end. Null when the block ends first.
static const char* findRecordStop(const char* r, const char* blockEnd, bool fileDone)
{
    const int64_t span = std::min<int64_t>(blockEnd - r, MAX_RECORD_CHARS);
    const char* newline = static_cast<const char*>(std::memchr(r, '\n', size_t(span)));
    if (newline) return newline + 1;
    if (span == MAX_RECORD_CHARS || fileDone) return r + span;
    return nullptr;
}

bool nextPieceRecord(PieceRecords& records, const char*& begin, const char*& stop)
{
    while (!records.done && records.dataLeft > 0) {
        const char* const start = records.next;
        const char* const end = start == records.blockEnd ? nullptr : findRecordStop(start, records.blockEnd, records.fileDone);
        if (!end) {
            records.done = records.reachedEnd = true;
            return false;
        }
        records.next = end;
        // the line after this one is the next piece's
        records.done = end[-1] == '\n' && end - 1 >= records.ownedEnd;
        // most records start with a number, and that settles it; records are never empty
        if ((!records.skip.inComment && isNumberStart(*start)) || !skipsLine(records.skip, start, end)) {
            --records.dataLeft;
            ++records.dataCount;
            begin = start;
            stop = end;
            return true;
        }
    }
    return false;
}

// The records of piece `piece` of the block's `bytes`: from the first line start after a
// newline in its share, or from the block's start for the first piece, which goes on from
// the last block in the state `firstSkip`.
static PieceRecords startPiece(const char* block, int64_t bytes, int64_t pieceBytes, int64_t piece, bool fileDone,
                               LineSkip firstSkip)
{
    const char* const blockEnd = block + bytes;
    const char* const shareStart = block + piece * pieceBytes;
    const char* const shareEnd = block + std::min(bytes, (piece + 1) * pieceBytes);
    PieceRecords records = {block, blockEnd, shareEnd, fileDone, false, false, firstSkip, INT64_MAX, 0};
    if (piece == 0) return records;
    records.skip = LineSkip{false};
    const char* newline = static_cast<const char*>(std::memchr(shareStart, '\n', size_t(shareEnd - shareStart)));
    records.next = newline ? newline + 1 : blockEnd;
    records.done = !newline;
    return records;
}

// Fills the block after the `kept` bytes carried over with the file's bytes from `offset`,
// each piece read at its place: the bytes the block then holds. The pieces share out what the
// file had at its measure, `fileLength`; the last reads on to the block's end, so that a file
// that has grown since is read as far as it goes now, and a read that comes back short ends
// the file there.
static int64_t fillBlock(std::FILE* file, int64_t fileLength, int64_t offset, char* block, int64_t kept,
                         int64_t blockBytes, bool& fileDone)
{
    const int64_t room = blockBytes - kept;
    const PieceCut cut = cutIntoPieces(std::clamp<int64_t>(fileLength - offset, 1, room), 1);
    const auto pieceLength = [&](int64_t piece) {
        return piece == cut.pieceCount - 1 ? room - piece * cut.pieceUnits : cut.pieceUnits;
    };
    int64_t got[MAX_LOAD_PIECES];
    runLoadPieces(cut.pieceCount, [&](int64_t piece) {
        const int64_t start = piece * cut.pieceUnits;
        got[piece] = readFileAt(file, offset + start, block + kept + start, pieceLength(piece));
    });
    int64_t total = 0;
    fileDone = false;
    for (int64_t piece = 0; piece < cut.pieceCount && !fileDone; ++piece) {
        total += got[piece];
        fileDone = got[piece] < pieceLength(piece);
    }
    return kept + total;
}

TextBodyCount readTextBody(std::FILE* file, int64_t offset, int64_t wantedData, const TextBodyWork& work)
{
    // a load read ahead on a thread of its own has a block of its own
    char* const block = ownRecordBlock() ? ownRecordBlock() : textBlock;
    const int64_t capacity = ownRecordBlock() ? RECORD_BLOCK_BYTES : TEXT_BLOCK_BYTES;
    const int64_t blockBytes =
        std::min(capacity, std::max(MIN_BLOCK_BYTES, MAX_BLOCK_PIECES * viewer.sizes.loadPieceBytes / TEXT_BYTE_WEIGHT));
    const int64_t fileLength = measureOpenFile(file);
    TextBodyCount count = {0};
    int64_t kept = 0;
    LineSkip keptSkip = {false};
    bool fileDone = false;
    while (count.dataRecords < wantedData && !fileDone) {
        const int64_t bytes = fillBlock(file, fileLength, offset, block, kept, blockBytes, fileDone);
        offset += bytes - kept;
        const PieceCut cut = cutIntoPieces(bytes, TEXT_BYTE_WEIGHT, MAX_BLOCK_PIECES);
        const int64_t pieces = cut.pieceCount, pieceBytes = cut.pieceUnits;
        // first every piece counts its data records, then each reads them knowing where it starts
        PieceRecords counted[MAX_BLOCK_PIECES];
        // each piece works on a copy of its own, as neighbours in the arrays share cache lines
        runLoadPieces(pieces, [&](int64_t piece) {
            PieceRecords records = startPiece(block, bytes, pieceBytes, piece, fileDone, keptSkip);
            const char *begin, *stop;
            while (nextPieceRecord(records, begin, stop)) {
            }
            counted[piece] = records;
        });
        int64_t firstData[MAX_BLOCK_PIECES];
        for (int64_t piece = 0, data = count.dataRecords; piece < pieces; ++piece) {
            firstData[piece] = data;
            data += counted[piece].dataCount;
        }
        PieceRecords read[MAX_BLOCK_PIECES];
        runLoadPieces(pieces, [&](int64_t piece) {
            PieceRecords records = startPiece(block, bytes, pieceBytes, piece, fileDone, keptSkip);
            records.dataLeft = std::max<int64_t>(0, wantedData - firstData[piece]);
            work.readPiece(work.context, piece, firstData[piece], records);
            read[piece] = records;
        });
        for (int64_t piece = 0; piece < pieces && count.dataRecords < wantedData; ++piece) {
            // the piece with the last wanted record counts only up to it
            const bool last = firstData[piece] + counted[piece].dataCount >= wantedData;
            count.dataRecords += last ? wantedData - firstData[piece] : counted[piece].dataCount;
        }
        work.finishBlock(work.context, pieces, count.dataRecords);
        // the one piece that walked to the block's end leaves the record the block cut short
        kept = 0;
        keptSkip = LineSkip{false};
        for (int64_t piece = 0; piece < pieces; ++piece) {
            if (!counted[piece].reachedEnd) continue;
            kept = block + bytes - counted[piece].next;
            keptSkip = counted[piece].skip;
        }
        std::memmove(block, block + bytes - kept, size_t(kept));
    }
    return count;
}
