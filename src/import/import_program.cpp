// The program's course: its options, the input list, the output folder, the conversion on all
// cores and the exit code.
#include "import/import.h"

#include "core/fatal.h"
#include "core/version.h"
#include "platform/platform.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

static const char* const DESCRIPTION =
    "meshreel-import converts surface files of other programs into meshreel binary OFF frames,\n"
    "one frame per input file, numbered in the natural order of the inputs (f2 before f10).\n"
    "It reads OFF (with comments, blank lines, polygons, COFF/NOFF/4OFF/nOFF and colours),\n"
    "PLY (ASCII and binary, face and vertex colours), OBJ (material colours) and STL (ASCII\n"
    "and binary).";

static const char* const FOOTER =
    "Polygons are split into triangles; a vertex-coloured face takes the mean of its corners'\n"
    "colours. Colours are kept as true colours (TRUECOLOR) unless --palette is given; any alpha\n"
    "below 1 turns OPACITY on. A file that cannot be read is reported and leaves no frame;\n"
    "the exit code is then 1.";

constexpr int MAX_JOBS = 1024;
constexpr const char* PATHS_NAME = "INPUT... OUTDIR";

// The parser's help with the usage line the one list of paths stands for.
class ImportFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override
    {
        return "Usage: meshreel-import [OPTIONS] INPUT... OUTDIR\n";
    }
};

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
                   "input files, folders (their .off, .ply, .obj and .stl files) or quoted wildcards, "
                   "then the folder the frames go to, made if missing")
        ->required();
    app.add_flag("-p,--palette", options.paletteColors, "map colours to the nearest of the 16 palette colours");
    app.add_option("-j,--jobs", options.jobs, "files converted at once (default: one per core)")
        ->check(CLI::Range(1, MAX_JOBS));
    app.add_option("--prefix", options.prefix, "frame names are PREFIX_0001.off on (default: frame)")
        ->check([](const std::string& prefix) {
            return prefix.empty() || prefix.find('/') != std::string::npos ? "a name without /" : "";
        });
    try {
        app.parse(argc, argv);
        if (paths.size() < 2) throw CLI::ValidationError(PATHS_NAME, "an input and an output folder are needed");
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

// Makes the folder and any of its parents that are missing, as mkdir -p does.
static bool makeDirectoryWithParents(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
        if (folder[slash - 1] != '/' && !makeDirectory(folder.substr(0, slash).c_str())) return false;
    }
    return makeDirectory(folder.c_str());
}

int runImport(int argc, char** argv)
{
    ImportOptions options;
    parseImportOptions(argc, argv, options);
    const std::vector<std::string> inputs = collectInputFiles(options.inputs);
    const std::string& folder = options.outputDirectory;
    if (!makeDirectoryWithParents(folder))
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: cannot make folder %s: %s\n", folder.c_str(),
                   std::strerror(errno));
    std::vector<std::string> outputs = makeFrameNames(options.prefix, int64_t(inputs.size()));
    for (std::string& output : outputs) output = (folder.back() == '/' ? folder : folder + "/") + output;

    const int jobs = options.jobs > 0 ? options.jobs : int(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t failed = convertFiles(inputs, outputs, options.paletteColors, jobs, isTerminal(stderr));
    if (failed > 0) {
        std::fprintf(stderr, "meshreel-import: %lld of %zu files could not be converted\n", (long long)failed,
                     inputs.size());
        return EXIT_CODE_BAD_INPUT;
    }
    std::printf("meshreel-import: %zu frame%s written to %s\n", inputs.size(), inputs.size() == 1 ? "" : "s",
                folder.c_str());
    return 0;
}
