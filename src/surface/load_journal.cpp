// Full loads that keep their effects on shared state in a journal, on a thread of their own,
// and the replay of a journal on the main thread in the order the load met them.
#include "surface/load_journal.h"

#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/reader_steps.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static thread_local LoadJournal* journalOfThisThread = nullptr;

FrameRecord& loadingRecord(int frameIndex)
{
    return journalOfThisThread ? journalOfThisThread->record : frameTable[frameIndex];
}

static JournalEntry* addEntry(JournalEntryKind kind)
{
    LoadJournal& journal = *journalOfThisThread;
    if (journal.entryCount == MAX_JOURNAL_ENTRIES) {
        journal.overflowed = true;
        return nullptr;
    }
    JournalEntry& entry = journal.entries[journal.entryCount++];
    entry = JournalEntry{kind, journal.textUsed, nullptr, 0};
    return &entry;
}

// Appends zero-terminated text; false, with the journal marked overflowed, when it does not fit.
static bool keepText(const char* text, int64_t length)
{
    LoadJournal& journal = *journalOfThisThread;
    if (journal.textUsed + length + 1 > JOURNAL_TEXT_BYTES) {
        journal.overflowed = true;
        return false;
    }
    std::memcpy(journal.text + journal.textUsed, text, size_t(length));
    journal.text[journal.textUsed + length] = '\0';
    journal.textUsed += length + 1;
    return true;
}

bool keepHeaderLine(const char* line, FrameRecord& record)
{
    if (!journalOfThisThread) return false;
    readFrameFlags(line, record);
    if (addEntry(JOURNAL_HEADER_LINE)) keepText(line, int64_t(std::strlen(line)));
    return true;
}

bool keepBoxWidening(const float* vertices, int64_t count)
{
    if (!journalOfThisThread) return false;
    if (JournalEntry* entry = addEntry(JOURNAL_BOX)) {
        entry->vertices = vertices;
        entry->vertexCount = count;
    }
    if (journalOfThisThread->verticesRead) journalOfThisThread->verticesRead();
    return true;
}

void tellLoadMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    if (!journalOfThisThread) {
        std::vfprintf(stderr, format, args);
        va_end(args);
        return;
    }
    char message[8192];  // a path and a line of text
    const int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // a note cut short would differ from the one the main thread prints
    if (length < 0 || size_t(length) >= sizeof message) {
        journalOfThisThread->overflowed = true;
        return;
    }
    if (addEntry(JOURNAL_MESSAGE)) keepText(message, length);
}

char* ownRecordBlock()
{
    return journalOfThisThread ? journalOfThisThread->recordBlock : nullptr;
}

unsigned char* ownPieceBuffer()
{
    return journalOfThisThread ? journalOfThisThread->pieceBuffer : nullptr;
}

LoadJournal* createLoadJournal()
{
    return static_cast<LoadJournal*>(allocateZeroed(sizeof(LoadJournal), "the read-ahead journal"));
}

void freeLoadJournal(LoadJournal* journal)
{
    std::free(journal);
}

static void startJournal(LoadJournal& journal, float* slot, bool swapBytes)
{
    journal.record = FrameRecord{};
    journal.record.vertices = slot;
    journal.record.swapBytes = swapBytes;  // only the prescan finds the byte order
    journal.entryCount = 0;
    journal.textUsed = 0;
    journal.overflowed = false;
    journal.failed = false;
}

void loadFrameIntoJournal(int frameIndex, float* slot, bool swapBytes, LoadJournal& journal,
                          void (*verticesRead)())
{
    startJournal(journal, slot, swapBytes);
    journal.verticesRead = verticesRead;
    // stamped before the read: a write during the read changes the stamp the take-over sees
    journal.stamped = stampPath(viewer.options.fileNames[frameIndex].c_str(), journal.stamp);
    journalOfThisThread = &journal;
    deferFatalErrorsOnThisThread(true);
    claimWorkerPool(POOL_READ_AHEAD);
    try {
        loadFrame(frameIndex);
    } catch (const DeferredFatal& fatal) {
        journal.failed = true;
        journal.exitCode = fatal.exitCode;
        journal.messageAt = journal.textUsed;
        keepText(fatal.message.data(), int64_t(fatal.message.size()));
    }
    releaseWorkerPool(POOL_READ_AHEAD);
    deferFatalErrorsOnThisThread(false);
    journalOfThisThread = nullptr;
}

bool journalStillHolds(int frameIndex, const LoadJournal& journal)
{
    if (journal.overflowed) return false;
    FileStamp now;
    const bool stamped = stampPath(viewer.options.fileNames[frameIndex].c_str(), now);
    // a file that could not be told before nor now gives the same error again
    return stamped == journal.stamped && (!stamped || now == journal.stamp);
}

// What a full load sets in the record beyond the header's flags and labels.
static void adoptLoadedArrays(FrameRecord& record, const FrameRecord& loaded)
{
    record.hasTranslucentColor = loaded.hasTranslucentColor;
    record.vertexCount = loaded.vertexCount;
    record.facetCount = loaded.facetCount;
    record.edgeCount = loaded.edgeCount;
    record.normals = loaded.normals;
    record.facets = loaded.facets;
    record.facetColors = loaded.facetColors;
    record.edges = loaded.edges;
    record.vertexPlaces = loaded.vertexPlaces;
    std::memcpy(record.edgesPerColor, loaded.edgesPerColor, sizeof record.edgesPerColor);
    record.fileLength = loaded.fileLength;
}

void replayLoadJournal(int frameIndex, const LoadJournal& journal)
{
    for (int k = 0; k < journal.entryCount; ++k) {
        const JournalEntry& entry = journal.entries[k];
        if (entry.kind == JOURNAL_HEADER_LINE)
            parseHeaderLine(journal.text + entry.textAt, frameIndex);
        else if (entry.kind == JOURNAL_MESSAGE)
            std::fputs(journal.text + entry.textAt, stderr);
        else
            widenBoundingBox(entry.vertices, entry.vertexCount);
    }
    if (journal.failed) fatalError(journal.exitCode, "%s", journal.text + journal.messageAt);
    adoptLoadedArrays(frameTable[frameIndex], journal.record);
}
