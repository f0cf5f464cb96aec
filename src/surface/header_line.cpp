// The options of a surface file's first line: keywords found as plain substrings, acting on
// the frame's record and on the viewer state.
#include "surface/frame_record.h"

#include "core/color_maps.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "surface/load_journal.h"
#include "surface/number_scan.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

// Where the numbers of an item begin: five characters after the keyword's start, or
// nowhere when the keyword ends the line.
static const char* findItemNumbers(const char* keyword, const char* lineEnd)
{
    return keyword[4] == '\0' ? lineEnd : keyword + 5;
}

static void setSwitchIfUnset(const char* line, const char* keyword, TriSwitch& setting)
{
    if (setting == SWITCH_UNSET && std::strstr(line, keyword)) setting = SWITCH_ON;
}

static void startMovieIfNamed(const char* line, const char* keyword, PlayMode playMode)
{
    if (!std::strstr(line, keyword)) return;
    viewer.movie.playMode = playMode;
    viewer.movie.movieState = MOVIE_RUNNING;
}

static void readHeaderClip(const char* line, const char* lineEnd)
{
    const char* keyword = std::strstr(line, "CLIP");
    if (!keyword) return;
    viewer.view.clipEnabled = true;
    if (scanDoubles(findItemNumbers(keyword, lineEnd), lineEnd, viewer.scene.headerClip, 4) < 4)
        fatalError(EXIT_CODE_BAD_CLIP,
                   "\nmeshreel error: need 4 clip coefficients in first line of %s after 'CLIP'\n\n",
                   viewer.options.fileNames[0].c_str());
    viewer.scene.headerClipGiven = true;
    // stored as (-a, -b, -c, d): OpenGL keeps the side where a x + b y + c z <= d
    for (int i = 0; i < 3; ++i) viewer.scene.headerClip[i] = -viewer.scene.headerClip[i];
}

static void readHeaderView(const char* line, const char* lineEnd, int frameIndex)
{
    if (viewer.scene.headerViewGiven) return;
    const char* keyword = std::strstr(line, "VIEW");
    if (!keyword) return;
    const int count = scanDoubles(findItemNumbers(keyword, lineEnd), lineEnd, viewer.scene.headerView, 16);
    if (count == 16) {
        viewer.scene.headerViewGiven = true;
        return;
    }
    // not fatal: a later file's VIEW may still be complete
    std::fprintf(stderr, "\nmeshreel error: only %d values for view matrix in %s\n\n", count,
                 viewer.options.fileNames[frameIndex].c_str());
}

void takeSavedView(const double* matrix)
{
    std::memcpy(viewer.scene.headerView, matrix, sizeof viewer.scene.headerView);
    viewer.scene.headerViewGiven = true;
}

void forgetHeaderView()
{
    viewer.scene.headerViewGiven = false;
}

void placeUnsetHeaderClip(double centreX)
{
    if (!viewer.scene.headerClipGiven) viewer.scene.headerClip[3] = centreX;
}

// LEGEND LOW HIGH "TITLE" MAP [log] [nan]: the colour bar of a field-coloured movie, with a
// grey swatch for undefined values after "nan". A malformed
// item is told, not fatal: the movie plays without a legend.
static bool parseLegendItem(const char* keyword, const char* lineEnd)
{
    const char* quote = std::strchr(keyword, '"');
    const char* closing = quote ? std::strchr(quote + 1, '"') : nullptr;
    if (!closing) return false;
    double ends[2];
    if (scanDoubles(keyword + 6, quote, ends, 2) != 2 || !(ends[0] < ends[1]) ||
        !std::isfinite(ends[0]) || !std::isfinite(ends[1]))
        return false;
    const char* mapStart = skipWhiteSpace(closing + 1, lineEnd);
    const char* mapEnd = mapStart;
    while (mapEnd < lineEnd && !std::isspace((unsigned char)*mapEnd)) ++mapEnd;
    const int map = findColorMap(std::string(mapStart, mapEnd).c_str());
    const char* after = skipWhiteSpace(mapEnd, lineEnd);
    const bool logScale = std::strncmp(after, "log", 3) == 0;
    if (logScale) after = skipWhiteSpace(after + 3, lineEnd);
    if (map < 0 || (logScale && !(ends[0] > 0))) return false;
    viewer.scene.legendLow = ends[0];
    viewer.scene.legendHigh = ends[1];
    viewer.scene.legendTitle.assign(quote + 1, size_t(std::min<ptrdiff_t>(closing - quote - 1, LABEL_TEXT_CHARS)));
    viewer.scene.legendColorMap = map;
    viewer.scene.legendLogScale = logScale;
    viewer.scene.legendUndefined = std::strncmp(after, "nan", 3) == 0;
    return true;
}

void setMovieLegend(const char* item)
{
    const char* keyword = item ? std::strstr(item, "LEGEND") : nullptr;
    viewer.scene.legendGiven = keyword && parseLegendItem(keyword, item + std::strlen(item));
}

static void readHeaderLegend(const char* line, const char* lineEnd, int frameIndex)
{
    const char* keyword = std::strstr(line, "LEGEND");
    viewer.scene.legendGiven = keyword && parseLegendItem(keyword, lineEnd);
    if (keyword && !viewer.scene.legendGiven)
        std::fprintf(stderr, "\nmeshreel error: need LOW HIGH \"TITLE\" MAP after 'LEGEND' in %s\n\n",
                     viewer.options.fileNames[frameIndex].c_str());
}

// Stores the text after an opening quote, up to the closing quote or the line's end and at
// most LABEL_TEXT_CHARS; returns where storing stopped.
static const char* storeLabelText(TextLabel& label, const char* text)
{
    int length = 0;
    while (length < LABEL_TEXT_CHARS && text[length] != '"' && text[length] != '\0') {
        label.text[length] = text[length];
        ++length;
    }
    return text + length;
}

static void readTextLabels(const char* line, const char* lineEnd, FrameRecord& record)
{
    const char* from = line;
    for (int taken = 0; taken < MAX_LABELS; ++taken) {
        const char* item = std::strstr(from, " TEXT ");
        if (!item) return;
        TextLabel* label = static_cast<TextLabel*>(allocateZeroed(sizeof(TextLabel), "a text label"));
        record.labels[taken] = label;
        double numbers[3] = {0, 0, 0};  // missing numbers leave the label at 0
        scanDoubles(item + 5, lineEnd, numbers, 3);
        label->x = numbers[0];
        label->y = numbers[1];
        label->size = numbers[2];
        const char* quote = std::strchr(item, '"');
        if (!quote) return;
        from = storeLabelText(*label, quote + 1);
    }
}

// VERTEX_PLACES MAP: a map no table has reads as the first.
static void readVertexPlaces(const char* line, FrameRecord& record)
{
    const char* keyword = std::strstr(line, "VERTEX_PLACES");
    record.hasPlaces = keyword != nullptr;
    record.placeMap = 0;
    if (!keyword) return;
    const char* lineEnd = line + std::strlen(line);
    const char* mapStart = skipWhiteSpace(keyword + std::strlen("VERTEX_PLACES"), lineEnd);
    const char* mapEnd = mapStart;
    while (mapEnd < lineEnd && !std::isspace((unsigned char)*mapEnd)) ++mapEnd;
    record.placeMap = std::max(0, findColorMap(std::string(mapStart, mapEnd).c_str()));
}

void readFrameFlags(const char* line, FrameRecord& record)
{
    record.hasOpacity = std::strstr(line, "OPACITY") != nullptr;
    record.hasTrueColor = std::strstr(line, "TRUECOLOR") != nullptr;
    readVertexPlaces(line, record);
}

void parseHeaderLine(const char* line, int frameIndex)
{
    // a load read ahead leaves the viewer state alone until its frame is shown
    if (keepHeaderLine(line, loadingRecord(frameIndex))) return;
    FrameRecord& record = frameTable[frameIndex];
    const char* lineEnd = line + std::strlen(line);
    const bool firstFrame = frameIndex == 0;

    readFrameFlags(line, record);
    setSwitchIfUnset(line, "BBOX", viewer.display.showBoundingBox);
    if (firstFrame) {
        // in this order, so PLAY wins over CYCLE and CYCLE over LOOP
        startMovieIfNamed(line, "LOOP", PLAY_LOOP);
        startMovieIfNamed(line, "CYCLE", PLAY_CYCLE);
        startMovieIfNamed(line, "PLAY", PLAY_FORWARD);
        readHeaderClip(line, lineEnd);
        if (std::strstr(line, "FACETS_OFF")) viewer.display.showFacets = false;
        readHeaderLegend(line, lineEnd, frameIndex);
    }
    setSwitchIfUnset(line, "SMOOTH", viewer.display.smoothShading);
    setSwitchIfUnset(line, "SHOW_EDGES", viewer.display.showEdges);
    readHeaderView(line, lineEnd, frameIndex);
    // every parse replaces the labels, so the old ones are freed, not left behind
    releaseLabels(record);
    readTextLabels(line, lineEnd, record);
}
