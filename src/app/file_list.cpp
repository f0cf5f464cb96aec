// The option scan and the movie's frame list, built from file names or one directory.
#include "core/fatal.h"
#include "app/app.h"
#include "core/viewer_state.h"
#include "platform/platform.h"
#include "surface/frame_record.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Shown for an unknown option and for a command line without names; a long option with a missing
// or bad value gets EXPORT_USAGE_LINE instead.
static const char* const USAGE_LINES =
    "Usage:  meshreel filelist\n"
    "   where filelist is a list of off images or binary off images.\n";

static const char* const EXPORT_USAGE_LINE =
    "Usage:  meshreel --export OUT [--size N] [--frames A:B] [--fps F] [--antialias N]\n"
    "                 [--strip | --no-strip] [--quantize] [--view FILE] [-b] [-m] filelist\n";

// Long options: the whole word counts, and the options that take a value take the next
// argument, whatever it begins with.
enum LongOption {
    OPTION_EXPORT, OPTION_SIZE, OPTION_FRAMES, OPTION_FPS, OPTION_STRIP, OPTION_NO_STRIP,
    OPTION_VIEW, OPTION_NO_READ_AHEAD, OPTION_ANTIALIAS, OPTION_QUANTIZE, OPTION_NO_LEGEND,
    OPTION_COLOR_BY, OPTION_RANGE, OPTION_COLORMAP, OPTION_LOG, LONG_OPTION_COUNT
};
struct LongOptionEntry {
    const char* name;
    // asksForExport reads this too, to step over the value, so a wrong entry would put both scans
    // out of step with the arguments.
    bool takesValue;
    // Refused at the end of scanOptions unless an export path was given. The strip, view and
    // legend options are not marked, so they are also accepted without --export.
    bool exportOnly;
};
static const LongOptionEntry LONG_OPTIONS[LONG_OPTION_COUNT] = {
    {"--export", true, false}, {"--size", true, true},    {"--frames", true, true},
    {"--fps", true, true},     {"--strip", false, false}, {"--no-strip", false, false},
    {"--view", true, false},   {"--no-read-ahead", false, false},
    {"--antialias", true, true},
    {"--quantize", false, true},
    {"--no-legend", false, false},
    {"--color-by", true, false}, {"--range", true, false}, {"--colormap", true, false}, {"--log", false, false},
};

static bool isLongOption(const char* argument)
{
    // The second character is read only when the first is '-', so an empty argument is fine. A
    // bare "--" counts as a long option too, and since no row matches it, it is reported as
    // unknown rather than ending the options.
    return argument[0] == '-' && argument[1] == '-';
}

// The table row of a long option; LONG_OPTION_COUNT when there is none.
static int findLongOption(const char* argument)
{
    // Only an exact match counts: "--siz" and "--size=64" both find nothing.
    for (int i = 0; i < LONG_OPTION_COUNT; ++i)
        if (std::strcmp(argument, LONG_OPTIONS[i].name) == 0) return i;
    return LONG_OPTION_COUNT;
}

[[noreturn]] static void failOptionValue(const char* option, const char* value, const char* wanted)
{
    // Does not return, so the callers go on after their check as if the value were good.
    fatalError(EXIT_CODE_BAD_OPTION, "meshreel: %s '%s': %s\n%s", option, value, wanted,
               EXPORT_USAGE_LINE);
}

// A whole argument read as an int from `low` to `high`; false when it is anything else.
static bool parseIntValue(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would make a good number
    // fail.
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    // `end` stays at the start for "" and stops at the x of "12x"; both are refused. The range is
    // checked on the long, before the narrowing to int, and `value` is left untouched on failure.
    if (end == text || *end != '\0' || errno != 0 || number < low || number > high) return false;
    value = int(number);
    return true;
}

// "A:B", 1-based and inclusive; "A:" runs to the last frame.
static void readFrameRange(const char* text)
{
    const char* colon = std::strchr(text, ':');
    const std::string first(text, colon ? colon : text);
    // Stays 0 for "A:", which is how an open end is recorded.
    int last = 0;
    // The first number is stored before the second is parsed, because it is the second's lower
    // limit: "3:7" gives 3 and 7, "4:" gives 4 and 0, and "5:3" is refused since 3 is below 5.
    if (!colon || !parseIntValue(first.c_str(), 1, MAX_FRAME_NUMBER, viewer.options.exportFirstFrame) ||
        (colon[1] && !parseIntValue(colon + 1, viewer.options.exportFirstFrame, MAX_FRAME_NUMBER, last)))
        failOptionValue("--frames", text, "give the frames as A:B, counted from 1, with A <= B");
    viewer.options.exportLastFrame = last;
}

static void readFps(const char* text)
{
    char* end = nullptr;
    const double fps = std::strtod(text, &end);
    // strtod also reads "nan", which would pass both range comparisons because each is false for
    // it; isfinite stops it.
    if (end == text || *end != '\0' || !std::isfinite(fps) || fps < 0.01 || fps > 1000)
        failOptionValue("--fps", text, "give frames per second from 0.01 to 1000");
    viewer.options.exportFps = fps;
}

static void applyLongOption(int option, const char* value)
{
    switch (option) {
    case OPTION_EXPORT: viewer.options.exportPath = value; break;
    case OPTION_SIZE:
        if (!parseIntValue(value, MIN_EXPORT_SIDE, MAX_EXPORT_SIDE, viewer.options.exportSide))
            failOptionValue("--size", value, "give the side in pixels, from 16 to 16384");
        viewer.options.exportSideGiven = true;
        break;
    case OPTION_FRAMES: readFrameRange(value); break;
    case OPTION_FPS: readFps(value); break;
    case OPTION_STRIP: viewer.options.showStrip = SWITCH_ON; break;
    case OPTION_NO_STRIP: viewer.options.showStrip = SWITCH_OFF; break;
    case OPTION_VIEW: viewer.options.viewFile = value; break;
    case OPTION_NO_READ_AHEAD: viewer.options.readAhead = false; break;
    case OPTION_ANTIALIAS:
        if (!parseIntValue(value, 1, MAX_EXPORT_ANTIALIAS, viewer.options.exportAntialias))
            failOptionValue("--antialias", value, "give 1 (off), 2, 3 or 4 samples a side");
        break;
    case OPTION_QUANTIZE: viewer.options.exportQuantize = true; break;
    case OPTION_NO_LEGEND: viewer.options.showLegend = false; break;
    case OPTION_COLOR_BY: viewer.options.colorBy = value; break;
    case OPTION_RANGE: viewer.options.colorRange = value; break;
    case OPTION_COLORMAP: viewer.options.colorMap = value; break;
    case OPTION_LOG: viewer.options.logScale = true; break;
    }
}

// Returns the index of the first name; ends the program on an unknown option.
static int scanOptions(int argc, char** argv)
{
    int next = 1;
    bool exportOnlyGiven = false;
    while (next < argc && argv[next][0] == '-') {
        // a long option is a whole word: "--size" must not read as its second character
        if (isLongOption(argv[next])) {
            const int option = findLongOption(argv[next]);
            if (option == LONG_OPTION_COUNT)
                fatalError(EXIT_CODE_BAD_OPTION, "Unknown option.\n%s", USAGE_LINES);
            const LongOptionEntry& entry = LONG_OPTIONS[option];
            if (entry.takesValue && next + 1 >= argc)
                fatalError(EXIT_CODE_BAD_OPTION, "meshreel: %s needs a value\n%s", entry.name,
                           EXPORT_USAGE_LINE);
            applyLongOption(option, entry.takesValue ? argv[next + 1] : nullptr);
            exportOnlyGiven = exportOnlyGiven || entry.exportOnly;
            next += entry.takesValue ? 2 : 1;
            continue;
        }
        // only the second character counts: -b, -bx and -binary all mean -b
        switch (argv[next][1]) {
        case 'b': viewer.options.binaryInput = true; break;
        case 'm': viewer.options.memoryReport = true; break;
        default: fatalError(EXIT_CODE_BAD_OPTION, "Unknown option.\n%s", USAGE_LINES);
        }
        ++next;
    }
    const ViewerOptions& options = viewer.options;
    if (options.colorBy.empty() && (!options.colorRange.empty() || options.colorMap != "viridis" || options.logScale))
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --range, --colormap and --log go with --color-by\n%s", USAGE_LINES);
    if (exportOnlyGiven && viewer.options.exportPath.empty())
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel: --size, --frames, --fps, --antialias and --quantize go with --export\n%s",
                   EXPORT_USAGE_LINE);
    return next;
}

bool asksForExport(int argc, char** argv)
{
    int next = 1;
    while (next < argc && argv[next][0] == '-') {
        // Must step over values as scanOptions does: in "--view --export a.off" the word --export
        // is the view file's name, and the answer is false. Unknown options are passed over, as
        // reporting them is left to scanOptions.
        const char* argument = argv[next++];
        if (std::strcmp(argument, "--export") == 0) return true;
        const int option = isLongOption(argument) ? findLongOption(argument) : LONG_OPTION_COUNT;
        // GLUT's own options are still on the line here; two of them take a value
        const bool glutValue = std::strcmp(argument, "-display") == 0 ||
                               std::strcmp(argument, "-geometry") == 0;
        // May move `next` one past argc when the value is missing; the loop condition then ends
        // the scan.
        if ((option != LONG_OPTION_COUNT && LONG_OPTIONS[option].takesValue) || glutValue) ++next;
    }
    return false;
}

// How many of the folder's entries are files of other programs that meshreel-import converts.
static int countImportableEntries(const char* directory)
{
    std::vector<std::string> entries;
    listDirectoryEntries(directory, entries);
    return int(std::count_if(entries.begin(), entries.end(),
                             [](const std::string& name) { return findImportableExtension(name.c_str()) != nullptr; }));
}

// The folder's files of other programs' formats, for a folder with no OFF file.
static bool collectForeignDirectory(const char* directory)
{
    std::vector<std::string> entries;
    listDirectoryEntries(directory, entries);
    for (const std::string& entry : entries) {
        const std::string path = std::string(directory) + "/" + entry;
        if (isForeignDirectoryEntry(entry.c_str()) && queryPathKind(path.c_str()) == PATH_FILE)
            viewer.options.fileNames.push_back(path);
    }
    return !viewer.options.fileNames.empty();
}

static void collectDirectory(const char* directory)
{
    std::vector<std::string> entries;
    listOffEntries(directory, entries);
    if (entries.empty() && readsForeignFrames()) {
        if (collectForeignDirectory(directory)) return;
        fatalError(EXIT_CODE_NOT_OFF, "\nmeshreel: Cannot find any image files (*.off*) in '%s'\n\n", directory);
    }
    if (entries.empty()) {
        if (const int importable = countImportableEntries(directory))
            fatalError(EXIT_CODE_NOT_OFF,
                       "\nmeshreel: Cannot find any image files (*.off*) in '%s'\n\n"
                       "meshreel: it holds %d .ply, .obj, .stl, .vtk or .vtp file%s, which meshreel-import converts: "
                       "meshreel-import '%s' OUTDIR, then meshreel OUTDIR\n",
                       directory, importable, importable == 1 ? "" : "s", directory);
        fatalError(EXIT_CODE_NOT_OFF, "\nmeshreel: Cannot find any image files (*.off*) in '%s'\n\n",
                   directory);
    }
    // the separator is always added, also after a trailing one, as the name was typed
    for (const std::string& entry : entries)
        viewer.options.fileNames.push_back(std::string(directory) + "/" + entry);
}

int compareFileNames(const char* a, const char* b)
{
    // Compared as unsigned bytes, so bytes above 127, as in UTF-8 names, sort after ASCII whether
    // or not char is signed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    // Stops at the first difference or at the end of `a`. The terminator is the smallest byte, so
    // a name sorts before any longer name that begins with it.
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    if (*p == *q) return 0;
    return *p < *q ? -1 : 1;
}

// A list of OFF files is sorted byte by byte; one that names other programs' files is put
// in the order meshreel-import gives them, its collections expanded.
static void sortFileList()
{
    std::vector<std::string>& names = viewer.options.fileNames;
    const auto foreign = [](const std::string& name) {
        return isForeignFrameName(name.c_str()) || isCollectionName(name.c_str());
    };
    if (readsForeignFrames() && std::any_of(names.begin(), names.end(), foreign)) {
        orderForeignFrameList(names, viewer.options.timeLabels);
        return;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return compareFileNames(a.c_str(), b.c_str()) < 0;
    });
}

void collectFileNames(int argc, char** argv)
{
    const int first = scanOptions(argc, argv);
    if (first >= argc)
        fatalError(EXIT_CODE_BAD_INPUT, "No image files on command line.\n%s", USAGE_LINES);

    const char* firstName = argv[first];
    const PathKind kind = queryPathKind(firstName);
    if (kind == PATH_MISSING)
        fatalError(EXIT_CODE_NOT_FOUND, "meshreel: Cannot find '%s'\n", firstName);

    viewer.options.fileNames.clear();
    viewer.options.timeLabels.clear();
    if (kind == PATH_DIRECTORY) {
        collectDirectory(firstName);  // later arguments are ignored
    } else {
        for (int i = first; i < argc; ++i) viewer.options.fileNames.emplace_back(argv[i]);
    }
    sortFileList();
    viewer.options.frameCount = int(viewer.options.fileNames.size());
}
