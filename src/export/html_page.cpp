// The page itself: the player's style and script, the movie's description as JSON and its
// arrays in base64, in one file that needs nothing beside it.
#include "export/export.h"

#include "core/color_maps.h"
#include "core/fatal.h"
#include "core/viewer_state.h"
#include "render/render.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Joins fixed HTML pieces, the player's style and script, the JSON description and the base64 data
// into a page, writes it under a partial name and renames it once complete. pageBytesBesideData
// and writePageText go through the same pieces, so a piece added to one belongs in the other too.
// Both build the description afresh from the movie and the global viewer, so the computed size
// matches the file only while neither changes in between.
static const char PAGE_HEAD[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>meshreel</title>\n<style>\n";
static const char PAGE_BODY[] =
    "</style>\n</head>\n<body>\n<div id=\"meshreel-player\"></div>\n"
    "<script type=\"application/json\" id=\"meshreel-movie\">";
// The arrays sit in a text/plain script element, which a browser keeps as text and does not run.
// Base64 has no '<', so the data cannot close the element early.
static const char DATA_START[] = "</script>\n<script type=\"text/plain\" id=\"meshreel-data\">";
static const char SCRIPT_START[] = "</script>\n<script>\n";
static const char PAGE_END[] = "</script>\n</body>\n</html>\n";

// Starts with a comma, so the object in `json` must already hold a member. Seventeen significant
// digits bring each finite double back exactly.
static void appendNamedNumbers(std::string& json, const char* name, const double* values, int count)
{
    json += ",\"";
    json += name;
    json += "\":";
    appendJsonNumbers(json, values, count, "%.17g");
}

// The LEGEND item's bar as the window draws it, or null: its ends, its scale, its title and
// the map's colours at the ends of its bands.
static void appendLegend(std::string& json)
{
    json += ",\"legend\":";
    if (!isColorLegendShown()) {
        json += "null";
        return;
    }
    json += viewer.scene.legendLogScale ? "{\"log\":1" : "{\"log\":0";
    const double ends[2] = {viewer.scene.legendLow, viewer.scene.legendHigh};
    appendNamedNumbers(json, "ends", ends, 2);
    json += ",\"title\":";
    appendLabelText(json, viewer.scene.legendTitle.c_str());
    double colours[3 * (LEGEND_BAR_STEPS + 1)];
    for (int step = 0; step <= LEGEND_BAR_STEPS; ++step) {
        float rgb[3];
        sampleColorMap(viewer.scene.legendColorMap, double(step) / LEGEND_BAR_STEPS, rgb);
        for (int c = 0; c < 3; ++c) colours[3 * step + c] = rgb[c];
    }
    appendNamedNumbers(json, "colors", colours, 3 * (LEGEND_BAR_STEPS + 1));
    if (viewer.scene.legendUndefined) json += ",\"undefined\":1";
    json += '}';
}

// The textures frames with places are drawn through, as the window's hold them: the layout,
// and the RGB bytes of each map the movie uses, by its number.
static void appendFieldTextures(std::string& json, unsigned placeMaps)
{
    if (placeMaps == 0) return;
    char head[160];
    std::snprintf(head, sizeof head, ",\"fieldTextures\":{\"texels\":%d,\"mapTexels\":%d,\"greyCoordinate\":%.9g,\"maps\":{",
                  FIELD_TEXELS, FIELD_MAP_TEXELS, double(FIELD_GREY_COORDINATE));
    json += head;
    bool first = true;
    for (int map = 0; map < COLOR_MAP_COUNT; ++map) {
        if (!(placeMaps >> map & 1)) continue;
        unsigned char texels[FIELD_TEXELS][3];
        makeFieldTexels(map, texels);
        double bytes[3 * FIELD_TEXELS];
        for (int k = 0; k < 3 * FIELD_TEXELS; ++k) bytes[k] = texels[k / 3][k % 3];
        std::snprintf(head, sizeof head, "%s\"%d\":", first ? "" : ",", map);
        json += head;
        appendJsonNumbers(json, bytes, 3 * FIELD_TEXELS, "%.0f");
        first = false;
    }
    json += "}}";
}

// The viewer's state as the export found it: the header's effects and the fitted view, and the
// textures of the movie's point fields.
static std::string describeViewerState(const PageMovie& movie)
{
    char head[512];
    std::snprintf(head, sizeof head,
                  "{\"movieState\":%d,\"playMode\":%d,\"cycleDirection\":%d,\"frameDelayMs\":%d,"
                  "\"showFacets\":%d,\"showEdges\":%d,\"smoothShading\":%d,\"showBoundingBox\":%d,"
                  "\"useOpacity\":%d,\"translucent\":%d,\"edgeWidth\":%.9g,\"edgeDepthOffset\":%.17g,"
                  "\"backgroundColor\":%d,\"clipEnabled\":%d,\"headerClipGiven\":%d,\"largestSide\":%d,\"viewTurn\":%d",
                  int(viewer.movie.movieState), int(viewer.movie.playMode), int(viewer.movie.cycleDirection), viewer.movie.frameDelayMs,
                  viewer.display.showFacets ? 1 : 0, int(viewer.display.showEdges), int(viewer.display.smoothShading),
                  int(viewer.display.showBoundingBox), viewer.display.useOpacity ? 1 : 0, viewer.display.translucent ? 1 : 0,
                  viewer.display.edgeWidth, viewer.display.edgeDepthOffset, viewer.display.backgroundColor, viewer.view.clipEnabled ? 1 : 0,
                  viewer.scene.headerClipGiven ? 1 : 0, viewer.options.exportSideGiven ? viewer.options.exportSide : 0,
                  int(viewer.view.viewTurn));
    std::string json = head;
    appendNamedNumbers(json, "viewMatrix", viewer.view.viewMatrix, 16);
    appendNamedNumbers(json, "defaultViewMatrix", viewer.view.defaultViewMatrix, 16);
    appendNamedNumbers(json, "clipPlane", viewer.view.clipPlane, 4);
    appendNamedNumbers(json, "headerClip", viewer.scene.headerClip, 4);
    double colours[PALETTE_SIZE * 4];
    for (int i = 0; i < PALETTE_SIZE * 4; ++i) colours[i] = palette[i / 4][i % 4];
    appendNamedNumbers(json, "palette", colours, PALETTE_SIZE * 4);
    appendLegend(json);
    appendFieldTextures(json, movie.placeMaps);
    json += '}';
    return json;
}

static std::string describeMovie(const PageMovie& movie)
{
    return "{\"format\":1,\"quantized\":" + std::string(viewer.options.exportQuantize ? "1" : "0") +
           ",\"state\":" + describeViewerState(movie) + ",\"chunks\":[" + movie.chunksJson + "],\"frames\":[" +
           movie.framesJson + "]}";
}

// Leaves out movie.data, which callers add themselves. Each call builds the whole description just
// to measure it, so the cost grows with the frames.
uint64_t pageBytesBesideData(const PageMovie& movie)
{
    // less the zero that ends each literal
    return sizeof PAGE_HEAD - 1 + std::strlen(PLAYER_STYLE) + sizeof PAGE_BODY - 1 + describeMovie(movie).size() +
           sizeof DATA_START - 1 + sizeof SCRIPT_START - 1 + std::strlen(PLAYER_SCRIPT) + sizeof PAGE_END - 1;
}

static bool writeText(std::FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

// Stops at the first piece that fails. The final flush hands buffered bytes to the system, so an
// error such as a full disk can show here, before the file is closed.
static bool writePageText(std::FILE* file, const PageMovie& movie)
{
    return writeText(file, PAGE_HEAD) && writeText(file, PLAYER_STYLE) && writeText(file, PAGE_BODY) &&
           writeText(file, describeMovie(movie)) && writeText(file, DATA_START) && writeText(file, movie.data) &&
           writeText(file, SCRIPT_START) && writeText(file, PLAYER_SCRIPT) && writeText(file, PAGE_END) &&
           std::fflush(file) == 0;
}

void writeMoviePage(const ExportTarget& target, const PageMovie& movie)
{
    const std::string partial = partialPath(target.path);
    std::string problem;
    std::FILE* file = createPartialFile(target.path, problem);
    if (!file) fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: %s\n", problem.c_str());
    errno = 0;
    bool written = writePageText(file, movie);
    const int writeError = errno;
    written = std::fclose(file) == 0 && written;
    if (!written) {
        const int reason = writeError ? writeError : errno;
        std::remove(partial.c_str());
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot write %s: %s\n", partial.c_str(), std::strerror(reason));
    }
    if (std::rename(partial.c_str(), target.path.c_str()) != 0) {
        const int reason = errno;
        std::remove(partial.c_str());
        fatalError(EXIT_CODE_EXPORT_WRITE, "meshreel: cannot rename %s to %s: %s\n", partial.c_str(),
                   target.path.c_str(), std::strerror(reason));
    }
}
