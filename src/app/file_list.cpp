// The option scan and the movie's frame list, built from file names or one directory.
#include "core/fatal.h"
#include "app/app.h"
#include "core/viewer_state.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

static const char* const USAGE_LINES =
    "Usage:  meshreel filelist\n"
    "   where filelist is a list of off images or binary off images.\n";

// Returns the index of the first name; ends the program on an unknown option.
static int scanOptions(int argc, char** argv)
{
    int next = 1;
    while (next < argc && argv[next][0] == '-') {
        // only the second character counts: -b, -bx and -binary all mean -b
        switch (argv[next][1]) {
        case 'b': viewer.binaryInput = true; break;
        case 'm': viewer.memoryReport = true; break;
        default: fatalError(EXIT_CODE_BAD_OPTION, "Unknown option.\n%s", USAGE_LINES);
        }
        ++next;
    }
    return next;
}

static void collectDirectory(const char* directory)
{
    std::vector<std::string> entries;
    listOffEntries(directory, entries);
    if (entries.empty())
        fatalError(EXIT_CODE_NOT_OFF, "\nmeshreel: Cannot find any image files (*.off*) in '%s'\n\n",
                   directory);
    // the separator is always added, also after a trailing one, as the name was typed
    for (const std::string& entry : entries)
        viewer.fileNames.push_back(std::string(directory) + "/" + entry);
}

int compareFileNames(const char* a, const char* b)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    if (*p == *q) return 0;
    return *p < *q ? -1 : 1;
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

    viewer.fileNames.clear();
    if (kind == PATH_DIRECTORY) {
        collectDirectory(firstName);  // later arguments are ignored
    } else {
        for (int i = first; i < argc; ++i) viewer.fileNames.emplace_back(argv[i]);
    }
    std::sort(viewer.fileNames.begin(), viewer.fileNames.end(),
              [](const std::string& a, const std::string& b) {
                  return compareFileNames(a.c_str(), b.c_str()) < 0;
              });
    viewer.frameCount = int(viewer.fileNames.size());
}
