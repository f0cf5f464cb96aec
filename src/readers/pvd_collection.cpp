// Collections of time steps, ParaView's .pvd (XML) and file series (.series, JSON): the files
// of their time steps, in time order, each becoming one frame labelled with its time.
#include "readers/vtk_format.h"

#include "core/fatal.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>

static bool endsWith(const std::string& path, const char* ending)
{
    const size_t length = std::strlen(ending);
    if (path.size() <= length) return false;
    for (size_t k = 0; k < length; ++k)
        if ((path[path.size() - length + k] | 0x20) != ending[k]) return false;
    return true;
}

static bool isCollection(const std::string& path)
{
    return endsWith(path, ".pvd") || endsWith(path, ".series");
}

static std::vector<TimeStep> readPvdTimeSteps(const std::string& path, std::vector<char>& bytes)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(bytes.data(), bytes.size());
    if (!parsed)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a readable collection: %s\n", path.c_str(),
                   parsed.description());
    const pugi::xml_node collection = document.child("VTKFile").child("Collection");
    if (!collection || std::string(document.child("VTKFile").attribute("type").value()) != "Collection")
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a VTK Collection file\n", path.c_str());
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<TimeStep> steps;
    for (const pugi::xml_node& dataset : collection.children("DataSet")) {
        const std::string file = dataset.attribute("file").value();
        if (dataset.attribute("part").as_int(0) != 0)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "meshreel-import error: %s: time steps of several parts are not read; give each part's files\n",
                       path.c_str());
        const std::string time = dataset.attribute("timestep").value();
        steps.push_back(
            {time, dataset.attribute("timestep").as_double(0), file.empty() || file[0] == '/' ? file : folder + file});
    }
    return steps;
}

// The collection's steps in time order, those of one time in the order listed.
static std::vector<TimeStep> readTimeSteps(const std::string& path)
{
    std::vector<char> bytes;
    try {
        bytes = readInputFile(path.c_str());
    } catch (const InputRefused& refused) {
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s\n", refused.message.c_str());
    }
    std::vector<TimeStep> steps =
        endsWith(path, ".series") ? readSeriesTimeSteps(path, bytes) : readPvdTimeSteps(path, bytes);
    for (const TimeStep& step : steps)
        if (step.file.empty() || step.file.back() == '/' || isCollection(step.file))
            fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: a time step without a surface file\n",
                       path.c_str());
    if (steps.empty())
        fatalError(EXIT_CODE_NOT_OFF, "meshreel-import error: %s: the collection lists no files\n", path.c_str());
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TimeStep& a, const TimeStep& b) { return a.value < b.value; });
    return steps;
}

std::vector<std::string> expandCollections(const std::vector<std::string>& files, std::vector<std::string>& timeLabels)
{
    std::vector<std::string> inputs;
    timeLabels.clear();
    for (const std::string& file : files) {
        if (!isCollection(file)) {
            inputs.push_back(file);
            timeLabels.emplace_back();
            continue;
        }
        for (const TimeStep& step : readTimeSteps(file)) {
            inputs.push_back(step.file);
            timeLabels.push_back("t = " + step.time);
        }
    }
    return inputs;
}
