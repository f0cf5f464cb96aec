// ParaView data collections (.pvd): the files of their time steps, in timestep order, each
// becoming one frame labelled with its time.
#include "import/vtk_format.h"

#include "core/fatal.h"

#include <pugixml.hpp>

#include <algorithm>

static bool isCollection(const std::string& path)
{
    return path.size() > 4 &&
           (path.compare(path.size() - 4, 4, ".pvd") == 0 || path.compare(path.size() - 4, 4, ".PVD") == 0);
}

// One DataSet entry: its time as written, the time as a number for the order, its file.
struct TimeStep {
    std::string time;
    double value;
    std::string file;
};

static std::vector<TimeStep> readTimeSteps(const std::string& path)
{
    std::vector<char> bytes;
    try {
        bytes = readVtkFile(path.c_str());
    } catch (const InputRefused& refused) {
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s\n", refused.message.c_str());
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(bytes.data(), bytes.size());
    if (!parsed)
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a readable collection: %s\n", path.c_str(),
                   parsed.description());
    const pugi::xml_node collection = document.child("VTKFile").child("Collection");
    if (!collection || std::string(document.child("VTKFile").attribute("type").value()) != "Collection")
        fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a VTK Collection file\n", path.c_str());
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::vector<TimeStep> steps;
    for (const pugi::xml_node& dataset : collection.children("DataSet")) {
        const std::string file = dataset.attribute("file").value();
        if (file.empty() || isCollection(file))
            fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: a DataSet without a surface file\n",
                       path.c_str());
        if (dataset.attribute("part").as_int(0) != 0)
            fatalError(EXIT_CODE_BAD_INPUT,
                       "meshreel-import error: %s: time steps of several parts are not read; give each part's files\n",
                       path.c_str());
        const std::string time = dataset.attribute("timestep").value();
        steps.push_back({time, dataset.attribute("timestep").as_double(0), file[0] == '/' ? file : folder + file});
    }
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
            // An input without a time gets an empty label, which keeps both lists in step.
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
