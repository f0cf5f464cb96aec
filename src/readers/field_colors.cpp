// --color-by: a field's values as facet colours through a colour map, the range of the whole
// movie measured first on all cores, and the LEGEND item that tells the viewer what the
// colours mean.
#include "readers/readers.h"

#include "core/color_maps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <exception>
#include <thread>

void checkFieldFound(const ImportedMesh& mesh, const char* path)
{
    if (mesh.field.found) return;
    if (mesh.field.available.empty())
        refuseInput("%s: no field %s; only VTK and PLY files have fields", path, mesh.field.wanted.c_str());
    refuseInput("%s: no field %s; the file has %s", path, mesh.field.wanted.c_str(), mesh.field.available.c_str());
}

// Where a value lies between the range's ends, or NaN for a value the map cannot place.
static double placeValue(double value, const FieldColoring& coloring)
{
    if (coloring.logScale) {
        if (!(value > 0)) return NAN;
        value = std::log10(value);
    }
    const double low = coloring.logScale ? std::log10(coloring.low) : coloring.low;
    const double high = coloring.logScale ? std::log10(coloring.high) : coloring.high;
    if (std::isnan(value)) return NAN;
    return high > low ? (value - low) / (high - low) : 0.5;
}

// Beyond the range is its end; NaN stays.
static double clampPlace(double place)
{
    return place < 0 ? 0 : place > 1 ? 1 : place;
}

static uint32_t colorOfValue(double value, const FieldColoring& coloring, int map, int64_t& undefined)
{
    const double place = placeValue(value, coloring);
    if (std::isnan(place)) {
        ++undefined;
        return packFloatColor(UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, UNDEFINED_VALUE_GREY, 1);
    }
    float rgb[3];
    sampleColorMap(map, place, rgb);
    return packFloatColor(rgb[0], rgb[1], rgb[2], 1);
}

// The viewer finds its keywords anywhere in the line, the title's quotes included: a title
// holding one would switch it on, so such words are written in small letters.
static std::string makeLegendTitle(const std::string& field)
{
    static const char* const KEYWORDS[] = {"OPACITY",    "BBOX",       "LOOP", "CYCLE", "PLAY",      "CLIP",  "SMOOTH",
                                           "SHOW_EDGES", "FACETS_OFF", "VIEW", "TEXT",  "TRUECOLOR", "LEGEND",
                                           "VERTEX_PLACES"};
    std::string title = field;
    std::replace(title.begin(), title.end(), '"', '\'');
    std::replace(title.begin(), title.end(), '\n', ' ');
    for (const char* keyword : KEYWORDS)
        for (size_t at; (at = title.find(keyword)) != std::string::npos;)
            for (size_t k = at; keyword[k - at] != '\0'; ++k) title[k] = char(title[k] | 0x20);
    return title.substr(0, 200);
}

std::string makeLegendItem(const FieldColoring& coloring, bool undefinedHere)
{
    char ends[80];
    std::snprintf(ends, sizeof ends, " LEGEND %.9g %.9g \"", coloring.low, coloring.high);
    return ends + makeLegendTitle(coloring.field) + "\" " + coloring.colorMap + (coloring.logScale ? " log" : "") +
           (coloring.undefinedFound || undefinedHere ? " nan" : "");
}

std::string parseFieldRange(const std::string& text, FieldColoring& coloring)
{
    const size_t colon = text.find(':', 1);
    char* end = nullptr;
    if (colon == std::string::npos) return "LOW:HIGH, two numbers";
    const std::string low = text.substr(0, colon), high = text.substr(colon + 1);
    coloring.low = std::strtod(low.c_str(), &end);
    if (low.empty() || *end != '\0') return "LOW:HIGH, two numbers";
    coloring.high = std::strtod(high.c_str(), &end);
    if (high.empty() || *end != '\0') return "LOW:HIGH, two numbers";
    if (!(coloring.low < coloring.high) || !std::isfinite(coloring.low) || !std::isfinite(coloring.high))
        return "LOW:HIGH with LOW below HIGH";
    coloring.rangeGiven = true;
    return "";
}

// Each face of n corners becomes n - 2 triangles, none below three.
static int64_t countFaceTriangles(const ImportedMesh& mesh, size_t face)
{
    const int64_t corners = mesh.faceEnds[face] - (face == 0 ? 0 : mesh.faceEnds[face - 1]);
    return std::max<int64_t>(0, corners - 2);
}

void triangulateByField(ImportedMesh& mesh, const FieldColoring& coloring)
{
    const int map = findColorMap(coloring.colorMap.c_str());
    int64_t undefined = 0;
    MeshField& field = mesh.field;
    mesh.vertexColors.clear();
    mesh.faceColors.clear();
    mesh.vertexPlaces.clear();
    if (!field.onPoints) {
        // the count tells triangles, as the notes do
        mesh.faceColors.resize(field.faceValues.size());
        for (size_t f = 0; f < field.faceValues.size(); ++f) {
            int64_t faceUndefined = 0;
            mesh.faceColors[f] = colorOfValue(field.faceValues[f], coloring, map, faceUndefined);
            undefined += faceUndefined * countFaceTriangles(mesh, f);
        }
        triangulateFaces(mesh);
    } else {
        triangulateFaces(mesh);
        const std::vector<int>& t = mesh.triangles;
        const std::vector<float>& values = field.pointValues;
        mesh.vertexPlaces.resize(values.size());
        for (size_t v = 0; v < values.size(); ++v)
            mesh.vertexPlaces[v] = float(clampPlace(placeValue(values[v], coloring)));
        mesh.placeMap = coloring.colorMap;
        mesh.triangleColors.resize(t.size() / 3);
        const std::vector<float>& places = mesh.vertexPlaces;
        for (size_t k = 0; k < mesh.triangleColors.size(); ++k) {
            const size_t a = size_t(t[3 * k]), b = size_t(t[3 * k + 1]), c = size_t(t[3 * k + 2]);
            // a corner the map cannot place greys the triangle, as the viewer draws it
            const bool placed = !std::isnan(places[a]) && !std::isnan(places[b]) && !std::isnan(places[c]);
            const double mean = placed ? (double(values[a]) + values[b] + values[c]) / 3 : NAN;
            mesh.triangleColors[k] = colorOfValue(mean, coloring, map, undefined);
        }
    }
    if (undefined > 0)
        addNote(mesh, std::to_string(undefined) + (undefined == 1 ? " triangle" : " triangles") +
                          (coloring.logScale ? " with undefined or non-positive values (NaN, or 0 and below) drawn grey"
                                             : " with undefined values (NaN) drawn grey"));
    mesh.headerItems += makeLegendItem(coloring, undefined > 0);
}

std::vector<float> findTriangleFieldValues(const ImportedMesh& mesh)
{
    std::vector<float> values;
    values.reserve(mesh.triangles.size() / 3);
    for (size_t f = 0; f < mesh.field.faceValues.size() && f < mesh.faceEnds.size(); ++f) {
        values.insert(values.end(), size_t(countFaceTriangles(mesh, f)), mesh.field.faceValues[f]);
    }
    return values;
}

// The range of one file's values: those the map can place.
struct FieldRange {
    double low = INFINITY;
    double high = -INFINITY;
    bool undefinedFound = false;  // and whether it has values it cannot place
};

static void widenRange(FieldRange& range, const std::vector<float>& values, bool logScale)
{
    for (float value : values) {
        if (std::isnan(value) || (logScale && !(value > 0))) {
            range.undefinedFound = true;
            continue;
        }
        range.low = std::min(range.low, double(value));
        range.high = std::max(range.high, double(value));
    }
}

bool widenFieldRange(const ImportedMesh& mesh, bool logScale, double& low, double& high, bool& undefinedFound)
{
    FieldRange range;
    widenRange(range, mesh.field.onPoints ? mesh.field.pointValues : mesh.field.faceValues, logScale);
    low = std::min(low, range.low);
    high = std::max(high, range.high);
    undefinedFound = undefinedFound || range.undefinedFound;
    return range.low <= range.high;
}

static FieldRange measureFile(const std::string& input, const FieldColoring& coloring)
{
    FieldRange range;
    try {
        ImportedMesh mesh;
        mesh.field.wanted = coloring.field;
        readSurfaceFile(input, mesh);
        widenRange(range, mesh.field.onPoints ? mesh.field.pointValues : mesh.field.faceValues, coloring.logScale);
    } catch (const InputRefused&) {
    } catch (const std::exception&) {  // the conversion tells these, as it tells the refusals
    }
    return range;
}

bool measureFieldRange(const std::vector<std::string>& inputs, FieldColoring& coloring, int jobs,
                       RangeProgress progress)
{
    std::atomic<size_t> nextFile{0};
    std::mutex lock;  // the range, the count and the bar
    FieldRange movie;
    size_t finished = 0;
    auto measureUntilDone = [&] {
        for (size_t k; (k = nextFile++) < inputs.size();) {
            const FieldRange range = measureFile(inputs[k], coloring);
            std::lock_guard<std::mutex> guard(lock);
            movie.low = std::min(movie.low, range.low);
            movie.high = std::max(movie.high, range.high);
            movie.undefinedFound = movie.undefinedFound || range.undefinedFound;
            if (progress && ++finished < inputs.size()) progress(finished, inputs.size());
        }
    };
    const size_t threadCount = std::max<size_t>(1, std::min(size_t(jobs), inputs.size()));
    std::vector<std::thread> workers;
    for (size_t k = 1; k < threadCount; ++k) workers.emplace_back(measureUntilDone);
    measureUntilDone();
    for (std::thread& worker : workers) worker.join();
    if (progress) progress(0, inputs.size());
    coloring.undefinedFound = movie.undefinedFound || !(movie.low <= movie.high);
    if (!(movie.low <= movie.high)) return false;
    coloring.low = movie.low;
    coloring.high = movie.high;
    coloring.rangeGiven = true;
    return true;
}
