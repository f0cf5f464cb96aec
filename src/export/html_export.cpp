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

// Refused as soon as the frames so far would make too large a page, before more are read.
static uint64_t checkPageSize(const PageMovie& movie)
{
    const uint64_t bytes = movie.data.size() + pageBytesBesideData(movie);
    if (bytes <= MAX_PAGE_BYTES) return bytes;
    fatalError(EXIT_CODE_EXPORT_WRITE,
               "meshreel: the page %s would be larger than %.0f MB, more than a browser opens: export fewer "
               "frames with --frames A:B%s\n",
               viewer.exportPath.c_str(), megabytes(MAX_PAGE_BYTES),
               viewer.exportQuantize ? "" : " or keep positions in 16 bits with --quantize");
}

void exportMoviePage(const ExportTarget& target)
{
    const int first = viewer.exportFirstFrame, last = viewer.exportLastFrame;
    PageMovie movie;
    startExportProgress(last - first + 1);
    uint64_t bytes = 0;
    for (int number = first; number <= last; ++number) {
        viewer.currentFrame = number - 1;
        makeFrameResident(number - 1);
        addPageFrame(movie, number - 1, number, viewer.exportQuantize);
        // the description is rebuilt for each check, so only every few frames and the last
        if ((number - first) % 16 == 15 || number == last) bytes = checkPageSize(movie);
        showExportProgress(number - first + 1);
    }
    finishPageFrames();
    writeMoviePage(target, movie);
    if (viewer.exportQuantize)
        std::fprintf(stderr,
                     "meshreel: --quantize: positions kept in 16 bits across each frame's box, at most %.3g from "
                     "the files' (below the largest box side %.3g / 65535)\n",
                     movie.largestQuantizeError, movie.largestBoxSide);
    std::fprintf(stderr, "meshreel: the page %s is %.2f MB (%llu bytes)\n", target.path.c_str(), megabytes(bytes),
                 (unsigned long long)bytes);
    finishExportProgress(target.path);
}
