// The view kept in a small text file: saved from the window, read back by --view. It holds the
// matrix, row by row, and then the display settings that change the picture, one a line, each
// named by its first word; a file of the matrix alone, as older versions wrote, still reads.
#include "render/render.h"

#include "core/fatal.h"

#include <GL/gl.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const VIEW_FILE_HEADING =
    "# meshreel view: the matrix row by row, then the display settings\n";

// A setting's line: its naming word and, for the message when its value will not do, what it takes.
enum ViewSettingLine {
    LINE_BACKGROUND, LINE_SHADING, LINE_TRANSLUCENCY, LINE_OPACITY, LINE_FACES, LINE_OUTLINES,
    LINE_EDGE_WIDTH, LINE_BOX, LINE_CLIP, VIEW_SETTING_LINES
};
static const struct {
    const char* word;
    const char* takes;
} SETTING_LINES[VIEW_SETTING_LINES] = {
    {"background", "a palette number from 0 to 15"},
    {"shading", "smooth or flat"},
    {"translucency", "on or off"},
    {"opacity", "on or off"},
    {"faces", "on or off"},
    {"outlines", "on or off"},
    {"edge-width", "a width from 0.5 to 10"},
    {"box", "on or off"},
    {"clip", "on or off and the plane's four numbers"},
};

static const char* onOff(bool on)
{
    return on ? "on" : "off";
}

bool saveViewFile(const char* path)
{
    std::FILE* file = std::fopen(path, "w");
    if (!file) return false;
    std::fputs(VIEW_FILE_HEADING, file);
    const double* matrix = viewer.view.viewMatrix;
    // 17 digits give every double back exactly, 9 every float
    for (int row = 0; row < 4; ++row)
        std::fprintf(file, "%.17g %.17g %.17g %.17g\n", matrix[4 * row], matrix[4 * row + 1],
                     matrix[4 * row + 2], matrix[4 * row + 3]);
    std::fprintf(file, "background %d\n", viewer.display.backgroundColor);
    std::fprintf(file, "shading %s\n", viewer.display.smoothShading == SWITCH_ON ? "smooth" : "flat");
    std::fprintf(file, "translucency %s\n", onOff(viewer.display.translucent));
    std::fprintf(file, "opacity %s\n", onOff(viewer.display.useOpacity));
    std::fprintf(file, "faces %s\n", onOff(viewer.display.showFacets));
    std::fprintf(file, "outlines %s\n", onOff(viewer.display.showEdges == SWITCH_ON));
    std::fprintf(file, "edge-width %.9g\n", double(viewer.display.edgeWidth));
    std::fprintf(file, "box %s\n", onOff(viewer.display.showBoundingBox == SWITCH_ON));
    const double* plane = viewer.view.clipPlane;
    std::fprintf(file, "clip %s %.17g %.17g %.17g %.17g\n", onOff(viewer.view.clipEnabled), plane[0], plane[1],
                 plane[2], plane[3]);
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}

// Reads finite numbers from `p` on up to the line's end into `values`; how many, or -1 when
// something else stands there or there are more than `room`.
static int readNumbers(const char* p, double* values, int room)
{
    int count = 0;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        if (*p == '\0' || *p == '\n') return count;
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p || count == room || !std::isfinite(value)) return -1;
        values[count++] = value;
        p = end;
    }
}

// The next word of a line into `word` (at most size - 1 characters); where it ends.
static const char* readWord(const char* p, char* word, size_t size)
{
    while (*p == ' ' || *p == '\t') ++p;
    size_t length = 0;
    while (*p && !std::strchr(" \t\r\n", *p)) {
        if (length + 1 < size) word[length++] = *p;
        ++p;
    }
    word[length] = '\0';
    return p;
}

// One of the two words `yes` and `no`, telling `isYes` which; where the line goes on after it,
// or null for any other word.
static const char* readEitherWord(const char* p, const char* yes, const char* no, bool& isYes)
{
    char word[8];
    p = readWord(p, word, sizeof word);
    isYes = std::strcmp(word, yes) == 0;
    return isYes || std::strcmp(word, no) == 0 ? p : nullptr;
}

// True when nothing but blanks follows on the line; false for null too.
static bool endsLine(const char* p)
{
    double none[1];
    return p && readNumbers(p, none, 0) == 0;
}

static bool readOnOff(const char* p, bool& on)
{
    return endsLine(readEitherWord(p, "on", "off", on));
}

static TriSwitch toSwitch(bool on)
{
    return on ? SWITCH_ON : SWITCH_OFF;
}

// The value of one setting's line into `view`; false when it is not one the setting takes.
static bool readSettingValue(ViewSettingLine line, const char* p, ViewFile& view)
{
    bool on = false;
    double numbers[4];
    switch (line) {
    case LINE_BACKGROUND:
        if (readNumbers(p, numbers, 1) != 1 || numbers[0] != std::floor(numbers[0]) || numbers[0] < 0 ||
            numbers[0] >= PALETTE_SIZE)
            return false;
        view.backgroundColor = int(numbers[0]);
        return true;
    case LINE_SHADING:
        if (!endsLine(readEitherWord(p, "smooth", "flat", on))) return false;
        view.smoothShading = toSwitch(on);
        return true;
    case LINE_TRANSLUCENCY: return readOnOff(p, view.translucent);
    case LINE_OPACITY: return readOnOff(p, view.useOpacity);
    case LINE_FACES: return readOnOff(p, view.showFacets);
    case LINE_OUTLINES:
        if (!readOnOff(p, on)) return false;
        view.showEdges = toSwitch(on);
        return true;
    case LINE_EDGE_WIDTH:
        if (readNumbers(p, numbers, 1) != 1 || numbers[0] < 0.5 || numbers[0] > 10) return false;
        view.edgeWidth = float(numbers[0]);
        return true;
    case LINE_BOX:
        if (!readOnOff(p, on)) return false;
        view.showBoundingBox = toSwitch(on);
        return true;
    case LINE_CLIP:
        p = readEitherWord(p, "on", "off", view.clipEnabled);
        return p && readNumbers(p, view.clipPlane, 4) == 4;
    default: return false;
    }
}

// A setting's line, its naming word first; ends the program when the word or the value will not do.
static void readSettingLine(const char* path, int lineNumber, const char* line, ViewFile& view)
{
    char word[32];
    const char* value = readWord(line, word, sizeof word);
    for (int k = 0; k < VIEW_SETTING_LINES; ++k) {
        if (std::strcmp(word, SETTING_LINES[k].word) != 0) continue;
        if (!readSettingValue(ViewSettingLine(k), value, view))
            fatalError(EXIT_CODE_BAD_INPUT, "meshreel: '%s' line %d: %s takes %s\n", path, lineNumber, word,
                       SETTING_LINES[k].takes);
        view.givenLines |= 1u << k;
        return;
    }
    fatalError(EXIT_CODE_BAD_INPUT, "meshreel: '%s' line %d: '%s' is not a setting of a view file\n", path,
               lineNumber, word);
}

// Reads the matrix and the settings' lines; lines starting with # are comments.
static void parseViewText(const char* path, const char* text, ViewFile& view)
{
    int count = 0, lineNumber = 0;
    bool numbersFit = true;
    for (const char* line = text; *line; ) {
        ++lineNumber;
        const char* next = std::strchr(line, '\n');
        next = next ? next + 1 : line + std::strlen(line);
        const char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            readSettingLine(path, lineNumber, p, view);
        } else if (*p != '#' && *p != '\n' && *p != '\0') {
            const int got = readNumbers(p, view.matrix + count, 16 - count);
            if (got < 0) numbersFit = false;
            else count += got;
        }
        line = next;
    }
    if (!numbersFit || count != 16)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel: '%s' does not hold a view matrix of 16 numbers\n", path);
}

void loadViewFile(const char* path, ViewFile& view)
{
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel: --view '%s': %s\n", path, std::strerror(errno));
    char text[4096];
    const size_t length = std::fread(text, 1, sizeof text - 1, file);
    const bool whole = std::feof(file) != 0;
    std::fclose(file);
    text[length] = '\0';
    if (!whole || std::strlen(text) != length)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel: '%s' does not hold a view matrix of 16 numbers\n", path);
    view.givenLines = 0;
    parseViewText(path, text, view);
}

void applyViewSettings(const ViewFile& view)
{
    const auto given = [&](ViewSettingLine line) { return (view.givenLines >> line & 1) != 0; };
    if (given(LINE_BACKGROUND)) {
        viewer.display.backgroundColor = view.backgroundColor;
        const float* color = palette[viewer.display.backgroundColor];
        glClearColor(color[0], color[1], color[2], color[3]);
    }
    if (given(LINE_SHADING)) viewer.display.smoothShading = view.smoothShading;
    if (given(LINE_TRANSLUCENCY)) viewer.display.translucent = view.translucent;
    if (given(LINE_OPACITY)) viewer.display.useOpacity = view.useOpacity;
    if (given(LINE_FACES)) viewer.display.showFacets = view.showFacets;
    if (given(LINE_OUTLINES)) viewer.display.showEdges = view.showEdges;
    if (given(LINE_EDGE_WIDTH)) viewer.display.edgeWidth = view.edgeWidth;
    if (given(LINE_BOX)) viewer.display.showBoundingBox = view.showBoundingBox;
    if (given(LINE_CLIP)) {
        viewer.view.clipEnabled = view.clipEnabled;
        std::memcpy(viewer.view.clipPlane, view.clipPlane, sizeof viewer.view.clipPlane);
    }
}
