// --export OUT.html: the frames of the range gathered into one page and written at once.
#include "export/export.h"

#include "cache/frame_cache.h"
#include "core/fatal.h"
#include "core/viewer_state.h"

#include <cstdio>

static double megabytes(uint64_t bytes)
{
    return double(bytes) / (1 << 20);
}

// Refused as soon as the frames so far would make too large a page, before more are read;
// `aroundMovie` is what the page takes beside the frames and their arrays.
static void checkPageSize(const PageMovie& movie, uint64_t aroundMovie)
{
    const uint64_t bytes = aroundMovie + movie.data.size() + movie.chunksJson.size() + movie.framesJson.size();
    if (bytes <= MAX_PAGE_BYTES) return;
    fatalError(EXIT_CODE_EXPORT_WRITE,
               "meshreel: the page %s would be larger than %.0f MB, more than a browser opens: export fewer "
               "frames with --frames A:B%s\n",
               viewer.options.exportPath.c_str(), megabytes(MAX_PAGE_BYTES),
               viewer.options.exportQuantize ? "" : " or keep positions in 16 bits with --quantize");
}

void exportMoviePage(const ExportTarget& target)
{
    const int first = viewer.options.exportFirstFrame, last = viewer.options.exportLastFrame;
    PageMovie movie;
    forgetKeptArrays();
    const uint64_t aroundMovie = pageBytesBesideData(movie);
    startExportProgress(last - first + 1);
    for (int number = first; number <= last; ++number) {
        stopExportOnSignal(number - first);
        viewer.movie.currentFrame = number - 1;
        makeFrameResident(number - 1);
        addPageFrame(movie, number - 1, number, viewer.options.exportQuantize);
        checkPageSize(movie, aroundMovie);
        showExportProgress(number - first + 1);
    }
    forgetKeptArrays();
    stopExportOnSignal(last - first + 1);
    const uint64_t bytes = movie.data.size() + pageBytesBesideData(movie);
    writeMoviePage(target, movie);
    if (viewer.options.exportQuantize)
        std::fprintf(stderr,
                     "meshreel: --quantize: positions kept in 16 bits across each frame's box, at most %.3g from "
                     "the files' (below the largest box side %.3g / 65535)\n",
                     movie.largestQuantizeError, movie.largestBoxSide);
    std::fprintf(stderr, "meshreel: the page %s is %.2f MB (%llu bytes)\n", target.path.c_str(), megabytes(bytes),
                 (unsigned long long)bytes);
    finishExportProgress(target.path);
}
