// The program's course: its options, the input list, the output folder, the conversion on all
// cores and the exit code.
#include "import/import.h"

#include "core/color_maps.h"
#include "core/fatal.h"
#include "core/version.h"
#include "platform/platform.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <thread>

// Turns a command line into one conversion run. The parser fills the options and ends the program
// itself on help, version or a bad command line; runImport then expands the inputs into an ordered
// list, makes the output folder and pairs each input with a frame name by index. When a colouring
// field is named, its range is settled before any file is converted. One FieldColoring inside the
// options carries the field, range and colour map from the option checks through the measuring
// pass to the conversion.
static const char* const DESCRIPTION =
    "meshreel-import converts surface files of other programs into meshreel binary OFF frames,\n"
    "one frame per input file, numbered in the natural order of the inputs (f2 before f10).\n"
    "It reads OFF (with comments, blank lines, polygons, COFF/NOFF/4OFF/nOFF and colours),\n"
    "PLY (ASCII and binary, face and vertex colours), OBJ (material colours), STL (ASCII\n"
    "and binary), legacy VTK (.vtk), XML VTK (.vtp, .vtu, parallel .pvtp, .pvtu), and .pvd\n"
    "collections and .series file series of them.";

static const char* const FOOTER =
    "Polygons are split into triangles; a vertex-coloured face takes the mean of its corners'\n"
    "colours. Colours are kept as true colours (TRUECOLOR) unless --palette is given; any alpha\n"
    "below 1 turns OPACITY on. A file that cannot be read is reported and leaves no frame;\n"
    "the exit code is then 1.";

// Bounds only what --jobs accepts; the default taken from the number of cores is not held to it.
constexpr int MAX_JOBS = 1024;
constexpr const char* PATHS_NAME = "INPUT... OUTDIR";

// The parser's help with the usage line the one list of paths stands for.
class ImportFormatter : public CLI::Formatter {
public:
    // The text is fixed and uses neither argument, so a change to the positional words has to be
    // made here as well.
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return "Usage: meshreel-import [OPTIONS] INPUT... OUTDIR\n";
    }
};

// Returns --color-by, which the others need.
static CLI::Option* addColoringOptions(CLI::App& app, FieldColoring& coloring)
{
    CLI::Option* colorBy =
        app.add_option("--color-by", coloring.field,
                       "colour facets by the point or cell array NAME of VTK files, or the vertex or face property "
                       "of PLY files")
            ->type_name("NAME");
    app.add_option("--range", "the values the colour map's ends stand for (default: the whole movie's range)")
        ->type_name("LOW:HIGH")
        ->needs(colorBy)
        ->check([&coloring](const std::string& text) { return parseFieldRange(text, coloring); });
    std::string maps;
    for (const ColorMap& map : colorMaps) maps += std::string(maps.empty() ? "" : ", ") + map.name;
    app.add_option("--colormap", coloring.colorMap, "the colour map: " + maps + " (default: viridis)")
        ->type_name("MAP")
        ->needs(colorBy)
        ->check([maps](const std::string& name) {
            return findColorMap(name.c_str()) < 0 ? "one of " + maps : std::string();
        });
    app.add_flag("--log", coloring.logScale, "a logarithmic colour scale; values not above 0 are drawn grey")
        ->needs(colorBy);
    return colorBy;
}

// Reads the command line into `options`; --help and --version end the program here.
static void parseImportOptions(int argc, char** argv, ImportOptions& options)
{
    CLI::App app{DESCRIPTION, "meshreel-import"};
    app.footer(FOOTER);
    app.set_version_flag("--version", std::string("meshreel-import version ") + PROGRAM_VERSION);
    app.formatter(std::make_shared<ImportFormatter>());
    // one list, as the parser gives a list positional every word: the last word is OUTDIR
    std::vector<std::string> paths;
    app.add_option(PATHS_NAME, paths,
                   "input files, folders (their .off, .ply, .obj, .stl, .vtk, .vtp and .vtu files) or quoted "
                   "wildcards, then the folder the frames go to, made if missing")
        ->required();
    CLI::Option* palette =
        app.add_flag("-p,--palette", options.paletteColors, "map colours to the nearest of the 16 palette colours");
    // A typed 0 is refused, which leaves 0 to mean that the option was not given; runImport then
    // picks the number.
    app.add_option("-j,--jobs", options.jobs, "files converted at once (default: one per core)")
        ->check(CLI::Range(1, MAX_JOBS));
    app.add_option("--prefix", options.prefix, "frame names are PREFIX_0001.off on (default: frame)")
        ->check([](const std::string& prefix) {
            // The prefix is joined to the output folder's path, so a slash in it would name a
            // folder that makeDirectoryWithParents has not made.
            return prefix.empty() || prefix.find('/') != std::string::npos ? "a name without /" : "";
        });
    // a colour map's colours cut to 16 would no longer match their legend
    addColoringOptions(app, options.coloring)->excludes(palette);
    // CLI11 derives its help and version requests from ParseError, so their handlers must stand
    // before the general one. The two checks after the parse throw inside the block to be reported
    // like the parser's own errors.
    try {
        app.parse(argc, argv);
        // required() is content with a single path, which would be taken as OUTDIR and leave no
        // input.
        if (paths.size() < 2) throw CLI::ValidationError(PATHS_NAME, "an input and an output folder are needed");
        // This involves two options that may come in either order, so it waits until both are
        // read: --log with --range 0:10 is refused, with 1:10 it passes.
        if (options.coloring.logScale && options.coloring.rangeGiven && !(options.coloring.low > 0))
            throw CLI::ValidationError("--range", "with --log, LOW must be above 0");
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        std::exit(0);
    } catch (const CLI::CallForVersion&) {
        std::printf("%s\n", app.version().c_str());
        std::exit(0);
    } catch (const CLI::ParseError& error) {
        fatalError(EXIT_CODE_BAD_OPTION, "meshreel-import error: %s\nRun meshreel-import --help for the options.\n",
                   error.what());
    }
    options.outputDirectory = paths.back();
    paths.pop_back();
    options.inputs = paths;
}

// Without --range, the first pass over all files finds the movie's range.
static void measureColorRange(const std::vector<std::string>& inputs, FieldColoring& coloring, int jobs)
{
    if (!coloring.rangeGiven && measureFieldRange(inputs, coloring, jobs, isTerminal(stderr) ? drawProgressBar : nullptr))
        std::printf("meshreel-import: colouring by %s from %.9g to %.9g, the range of %s\n", coloring.field.c_str(),
                    coloring.low, coloring.high, inputs.size() == 1 ? "the file" : "all files");
    else if (coloring.rangeGiven)
        std::printf("meshreel-import: colouring by %s from %.9g to %.9g\n", coloring.field.c_str(), coloring.low,
                    coloring.high);
    std::fflush(stdout);
}

// The folders this run made, innermost last: taken away again at the end when they are still
// empty, as a run that wrote no frame leaves no trace.
static std::vector<std::string> foldersMade;

static void removeEmptyFoldersMade()
{
    // a folder that holds anything is not removed
    for (auto folder = foldersMade.rbegin(); folder != foldersMade.rend(); ++folder) std::remove(folder->c_str());
}

// Makes the folder and any of its parents that are missing, as mkdir -p does.
static bool makeDirectoryWithParents(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        if (slash != std::string::npos && folder[slash - 1] == '/') continue;
        const std::string part = folder.substr(0, slash);
        const bool existed = queryPathKind(part.c_str()) == PATH_DIRECTORY;
        if (!makeDirectory(part.c_str())) return false;
        if (!existed) foldersMade.push_back(part);
        if (slash == std::string::npos) return true;
    }
}

int runImport(int argc, char** argv)
{
    ImportOptions options;
    parseImportOptions(argc, argv, options);
    std::atexit(removeEmptyFoldersMade);
    std::at_quick_exit(removeEmptyFoldersMade);
    startStopWatcher([](int signal) {
        fatalErrorLeavingThreads(stopSignalExitCode(signal), "meshreel-import: stopped by %s before any frame was written\n",
                                 nameStopSignal(signal));
    });
    std::vector<std::string> timeLabels;
    const std::vector<std::string> inputs = expandCollections(collectInputFiles(options.inputs), timeLabels);
    const std::string& folder = options.outputDirectory;
    if (!makeDirectoryWithParents(folder))
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: cannot make folder %s: %s\n", folder.c_str(),
                   std::strerror(errno));
    std::vector<std::string> outputs = makeFrameNames(options.prefix, int64_t(inputs.size()));
    for (std::string& output : outputs) output = (folder.back() == '/' ? folder : folder + "/") + output;

    const int jobs = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    FieldColoring& coloring = options.coloring;
    if (!coloring.field.empty()) measureColorRange(inputs, coloring, jobs);
    const int64_t failed = convertFiles(inputs, outputs, options.paletteColors, jobs, isTerminal(stderr), coloring,
                                        timeLabels);
    if (failed > 0) {
        std::fprintf(stderr, "meshreel-import: %lld of %zu files could not be converted\n", (long long)failed,
                     inputs.size());
        return EXIT_CODE_BAD_INPUT;
    }
    std::printf("meshreel-import: %zu frame%s written to %s\n", inputs.size(), inputs.size() == 1 ? "" : "s",
                folder.c_str());
    return 0;
}
