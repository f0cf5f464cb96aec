// The frame table: one record per input file, the bytes a frame's slot needs, and the
// release of the table and of a record's text labels.
#include "surface/frame_record.h"

#include "core/viewer_state.h"

#include <cstdlib>

FrameRecord* frameTable = nullptr;
// a test may shorten viewer.options.frameCount after the table is made; the labels of every record
// are still freed
static int tableRecords = 0;

void allocateFrameTable(int frameCount)
{
    frameTable = static_cast<FrameRecord*>(
        allocateZeroed(uint64_t(frameCount) * sizeof(FrameRecord), "the frame table"));
    tableRecords = frameCount;
}

void freeFrameTable()
{
    for (int i = 0; frameTable && i < tableRecords; ++i) releaseLabels(frameTable[i]);
    std::free(frameTable);
    frameTable = nullptr;
    tableRecords = 0;
}

int64_t frameNeedBytes(int64_t vertexCount, int64_t facetCount, int64_t edgeCount)
{
    return SLOT_BYTES_PER_VERTEX * vertexCount + SLOT_BYTES_PER_FACET * facetCount +
           SLOT_BYTES_PER_EDGE * edgeCount;
}

int64_t recordNeedBytes(const FrameRecord& record)
{
    const bool places = record.hasPlaces || record.roomForPlaces;
    return frameNeedBytes(record.vertexCount, record.facetCount, record.edgeCount) +
           (places ? SLOT_BYTES_PER_PLACE * int64_t(record.vertexCount) : 0);
}

void releaseLabels(FrameRecord& record)
{
    for (TextLabel*& label : record.labels) {
        std::free(label);
        label = nullptr;
    }
}
