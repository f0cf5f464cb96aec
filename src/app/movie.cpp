// The movie's lifecycle: the frame table, the prescan of every file, the slots and the drawing
// buffers sized for the largest frame, and their release.
#include "app/app.h"

#include "cache/frame_cache.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "render/render.h"
#include "surface/frame_record.h"

#include <cstdio>

void allocateMovieMemory()
{
    // the buffers sized for the largest frame share the budget with the slots
    const int64_t bufferBytes = viewer.sizes.maxFileLength + drawingBufferBytes(viewer.sizes.maxFacets);
    allocateBinaryBuffer(viewer.sizes.maxFileLength);
    allocateFrameCache(bufferBytes);
    allocateDrawingBuffers(viewer.sizes.maxFacets);
    printCacheAllocation();
}

void openMovie()
{
    // it writes the movie's sizes (slotSize, maxFileLength), which a read ahead works from
    checkThreadRule(readAheadWorkerIdle(), "openMovie runs while a frame is read ahead");
    allocateFrameTable(viewer.options.frameCount);
    startForeignFrames();
    for (int i = 0; i < viewer.options.frameCount; ++i) prescanFrame(i);

    // the sizing pass prints its progress between two newlines
    std::fputs("\n", stdout);
    sizeFrameCache();
    std::fputs("\n", stdout);

    allocateMovieMemory();
}

void closeMovie()
{
    freeDrawingBuffers();
    freeFrameCache();
    freeBinaryBuffer();
    freeFrameTable();
    finishForeignFrames();
}
