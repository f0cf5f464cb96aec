// The input files from the command line's files, folders and wildcards, in natural order,
// and the names of the frames they become.
#include "import/import.h"

#include "core/fatal.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs at a and b as numbers: leading zeros aside, the longer run is the
// larger number, and runs of one length compare digit by digit. Moves both past their runs.
static int compareDigitRuns(const char*& a, const char*& b)
{
    while (*a == '0' && isDigit(a[1])) ++a;
    while (*b == '0' && isDigit(b[1])) ++b;
    const char* aStart = a;
    const char* bStart = b;
    while (isDigit(*a)) ++a;
    while (isDigit(*b)) ++b;
    if (a - aStart != b - bStart) return a - aStart < b - bStart ? -1 : 1;
    return std::strncmp(aStart, bStart, size_t(a - aStart));
}

bool isNaturallyBefore(const std::string& first, const std::string& second)
{
    const char* a = first.c_str();
    const char* b = second.c_str();
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            const int order = compareDigitRuns(a, b);
            if (order != 0) return order < 0;
        } else {
            if (*a != *b) return (unsigned char)*a < (unsigned char)*b;
            ++a, ++b;
        }
    }
    if (*a || *b) return *b != '\0';
    return first < second;  // f01 and f1 are equal as numbers; keep one order for them
}

static bool hasImportExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension) c = char(c | 0x20);
    // a folder's .pvd would list its own .vtp files again: collections are taken when named
    return extension == "off" || extension == "ply" || extension == "obj" || extension == "stl" ||
           extension == "vtk" || extension == "vtp" || extension == "vtu";
}

static void addFolderFiles(const std::string& folder, std::vector<std::string>& files)
{
    std::vector<std::string> names;
    if (!listDirectoryEntries(folder.c_str(), names))
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: cannot read folder %s\n", folder.c_str());
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    size_t found = 0;
    for (const std::string& name : names) {
        if (hasImportExtension(name) && queryPathKind((base + name).c_str()) == PATH_FILE)
            files.push_back(base + name), ++found;
    }
    if (found == 0)
        fatalError(EXIT_CODE_NOT_OFF,
                   "meshreel-import error: no .off, .ply, .obj, .stl, .vtk, .vtp or .vtu files in folder %s\n",
                   folder.c_str());
}

static void addWildcardFiles(const std::string& pattern, std::vector<std::string>& files)
{
    std::vector<std::string> paths;
    if (!expandWildcard(pattern.c_str(), paths))
        fatalError(EXIT_CODE_NOT_FOUND, "meshreel-import error: no file matches %s\n", pattern.c_str());
    for (const std::string& path : paths)
        if (queryPathKind(path.c_str()) == PATH_FILE) files.push_back(path);
}

std::vector<std::string> collectInputFiles(const std::vector<std::string>& inputs)
{
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        const PathKind kind = queryPathKind(input.c_str());
        if (kind == PATH_DIRECTORY)
            addFolderFiles(input, files);
        else if (kind == PATH_FILE)
            files.push_back(input);
        else if (input.find_first_of("*?[") != std::string::npos)
            addWildcardFiles(input, files);
        else
            fatalError(EXIT_CODE_NOT_FOUND, "meshreel-import error: no file or folder %s\n", input.c_str());
    }
    // a shell expands f*.ply in byte order, f10 before f2: the whole list is put in order
    std::stable_sort(files.begin(), files.end(), isNaturallyBefore);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::vector<std::string> makeFrameNames(const std::string& prefix, int64_t count)
{
    const size_t width = std::max<size_t>(std::to_string(count).size(), 4);
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int64_t k = 1; k <= count; ++k) {
        const std::string number = std::to_string(k);
        names.push_back(prefix + "_" + std::string(width - number.size(), '0') + number + ".off");
    }
    return names;
}
