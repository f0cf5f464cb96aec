// How far an export is: a bar on a terminal, one summary line at the end.
#include "export/export.h"

#include "platform/platform.h"

#include <cstdio>

static const int BAR_CELLS = 30;

static struct {
    int total = 0;
    int64_t startMs = 0;
    bool bar = false;
} progress;

static double secondsSinceStart()
{
    return double(elapsedMilliseconds() - progress.startMs) / 1000;
}

// The one figure of the bar and the summary: frames done over the time since the first began.
static double framesPerSecond(int done, double seconds)
{
    return seconds > 0 ? done / seconds : 0;
}

void startExportProgress(int total)
{
    progress.total = total;
    progress.startMs = elapsedMilliseconds();
    progress.bar = isTerminal(stderr);
}

static void drawBar(int done, double fps)
{
    const double left = fps > 0 ? (progress.total - done) / fps : 0;
    char cells[BAR_CELLS + 1];
    const int filled = progress.total > 0 ? int(int64_t(done) * BAR_CELLS / progress.total) : BAR_CELLS;
    for (int i = 0; i < BAR_CELLS; ++i) cells[i] = i < filled ? '#' : '-';
    cells[BAR_CELLS] = '\0';
    std::fprintf(stderr, "\r[%s] frame %d of %d, %.1f fps, %.0f s left ", cells, done,
                 progress.total, fps, left);
    std::fflush(stderr);
}

void showExportProgress(int done)
{
    if (progress.bar) drawBar(done, framesPerSecond(done, secondsSinceStart()));
}

void endExportProgressLine()
{
    if (progress.bar) std::fputs("\n", stderr);
}

void finishExportProgress(const std::string& target)
{
    const double seconds = secondsSinceStart();
    const double fps = framesPerSecond(progress.total, seconds);
    // the bar ends on the summary's figure, the last frames' writing counted
    if (progress.bar) drawBar(progress.total, fps);
    endExportProgressLine();
    std::fprintf(stderr, "meshreel: exported %d frames to %s in %.1f s (%.1f fps)\n",
                 progress.total, target.c_str(), seconds, fps);
}
