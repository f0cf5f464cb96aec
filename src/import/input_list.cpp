// The input files from the command line's files, folders and wildcards, in natural order,
// and the names of the frames they become.
#include "import/import.h"

#include "core/fatal.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static void addFolderFiles(const std::string& folder, std::vector<std::string>& files)
{
    std::vector<std::string> names;
    if (!listDirectoryEntries(folder.c_str(), names))
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: cannot read folder %s\n", folder.c_str());
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    size_t found = 0;
    for (const std::string& name : names) {
        if (isPieceFileName(name) && queryPathKind((base + name).c_str()) == PATH_FILE)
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
