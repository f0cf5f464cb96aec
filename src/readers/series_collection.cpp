// File series (.series, JSON), as ParaView and OpenFOAM write them beside a run's files:
// {"file-series-version": "1.0", "files": [{"name": "f0.vtp", "time": 0}, ...]}. nlohmann-json's
// event parser reads the JSON; of it only this one shape is taken, anything else passed over.
#include "readers/vtk_format.h"

#include "core/fatal.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using Json = nlohmann::json;

[[noreturn]] void refuseSeries(const std::string& path, const char* what)
{
    fatalError(EXIT_CODE_BAD_INPUT, "meshreel-import error: %s: not a readable file series: %s\n", path.c_str(), what);
}

enum SeriesValue { SERIES_OTHER, SERIES_STRING, SERIES_NUMBER, SERIES_OBJECT, SERIES_LIST };

// The parser's events, followed by how deep they are: the top object's keys at depth 1, the
// "files" list's entries at `filesDepth` once it is open, the entries' keys one deeper.
struct SeriesEvents {
    const std::string& path;
    const std::string& folder;
    std::vector<TimeStep>& steps;
    int depth = 0;
    int filesDepth = 0;  // 0 while no "files" list is open
    bool listed = false;
    std::string pendingKey;  // the key whose value comes next, at the top or in an entry; else empty
    TimeStep step{"", 0, ""};
    bool named = false, timed = false;

    SeriesEvents(const std::string& path, const std::string& folder, std::vector<TimeStep>& steps)
        : path(path), folder(folder), steps(steps)
    {
    }
    bool inEntry() const { return filesDepth && depth == filesDepth + 1; }

    // A value, met before its object or list opens.
    void meet(SeriesValue kind, const std::string& text = {}, double number = 0)
    {
        if (depth == 1 && pendingKey == "files") {
            if (kind != SERIES_LIST) refuseSeries(path, "a \"files\" value that is no list");
            filesDepth = 2;
            listed = true;
        } else if (filesDepth && depth == filesDepth) {
            if (kind != SERIES_OBJECT) refuseSeries(path, "an entry that is no object");
            step = TimeStep{"", 0, ""};
            named = timed = false;
        } else if (inEntry() && pendingKey == "name") {
            if (kind != SERIES_STRING) refuseSeries(path, "a file name that is no string");
            step.file = text;
            named = true;
        } else if (inEntry() && pendingKey == "time") {
            if (kind != SERIES_NUMBER) refuseSeries(path, "a value that is no number where a time belongs");
            // the number's text as written, so the frame's label shows the time as the series gives it
            step.time = text;
            step.value = number;
            timed = true;
        }
        pendingKey.clear();
    }

    void finishEntry()
    {
        if (!named || step.file.empty() || !timed) refuseSeries(path, "an entry without its name or time");
        if (step.file[0] != '/') step.file = folder + step.file;
        steps.push_back(step);
    }

    bool null() { return meet(SERIES_OTHER), true; }
    bool boolean(bool) { return meet(SERIES_OTHER), true; }
    // a whole number's text is its digits: only a float keeps what was written ("2.50", "1e3")
    bool number_integer(Json::number_integer_t value)
    {
        return meet(SERIES_NUMBER, std::to_string(value), double(value)), true;
    }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        return meet(SERIES_NUMBER, std::to_string(value), double(value)), true;
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return meet(SERIES_NUMBER, text, value), true;
    }
    bool string(Json::string_t& text) { return meet(SERIES_STRING, text), true; }
    bool binary(Json::binary_t&) { return meet(SERIES_OTHER), true; }
    bool start_object(std::size_t) { return meet(SERIES_OBJECT), ++depth, true; }
    bool start_array(std::size_t) { return meet(SERIES_LIST), ++depth, true; }
    bool key(Json::string_t& name)
    {
        if (depth == 1 || inEntry()) pendingKey = name;
        return true;
    }
    bool end_object()
    {
        if (inEntry()) finishEntry();
        return --depth, true;
    }
    bool end_array()
    {
        if (depth == filesDepth) filesDepth = 0;
        return --depth, true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        if (inEntry() && pendingKey == "time") refuseSeries(path, "a value that is no number where a time belongs");
        // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error ..."
        const char* what = error.what();
        const char* place = std::strstr(what, " at line ");
        const std::string told = "malformed JSON" + std::string(place ? place : ": " + std::string(what));
        refuseSeries(path, told.c_str());
    }
};

}  // namespace

std::vector<TimeStep> readSeriesTimeSteps(const std::string& path, const std::vector<char>& bytes)
{
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    std::vector<TimeStep> steps;
    SeriesEvents events(path, folder, steps);
    Json::sax_parse(bytes.data(), bytes.data() + bytes.size(), &events);
    if (!events.listed) refuseSeries(path, "no \"files\" list");
    return steps;
}
