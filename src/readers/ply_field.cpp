// --color-by for PLY files: one vertex or face property, any scalar, read by its own pass over
// the file, as OpenMesh's readers hand over only the properties they know.
#include "readers/vtk_format.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// One property of an element: a scalar, or a list with its count's type.
struct PlyProperty {
    std::string name;
    bool list;
    VtkValueType countType;
    VtkValueType type;
};

struct PlyElement {
    std::string name;
    int64_t count;
    std::vector<PlyProperty> properties;
};

struct PlyText {
    const char* path;
    const char* at;
    const char* end;
    bool binary;
    bool bigEndian;
};

bool findPlyType(const std::string& name, VtkValueType& type)
{
    static const struct {
        const char* names[2];
        VtkValueType type;
    } TYPES[] = {{{"char", "int8"}, {VTK_VALUE_SIGNED, 1}},    {{"uchar", "uint8"}, {VTK_VALUE_UNSIGNED, 1}},
                 {{"short", "int16"}, {VTK_VALUE_SIGNED, 2}},  {{"ushort", "uint16"}, {VTK_VALUE_UNSIGNED, 2}},
                 {{"int", "int32"}, {VTK_VALUE_SIGNED, 4}},    {{"uint", "uint32"}, {VTK_VALUE_UNSIGNED, 4}},
                 {{"float", "float32"}, {VTK_VALUE_FLOAT, 4}}, {{"double", "float64"}, {VTK_VALUE_FLOAT, 8}}};
    for (const auto& entry : TYPES)
        if (name == entry.names[0] || name == entry.names[1]) return type = entry.type, true;
    return false;
}

std::vector<std::string> takeHeaderWords(PlyText& text)
{
    const char* newline =
        text.at < text.end ? static_cast<const char*>(std::memchr(text.at, '\n', size_t(text.end - text.at))) : nullptr;
    if (!newline) refuseInput("%s: the PLY header has no end_header", text.path);
    std::vector<std::string> words;
    for (const char* at = text.at; at < newline;) {
        while (at < newline && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
        const char* start = at;
        while (at < newline && *at != ' ' && *at != '\t' && *at != '\r') ++at;
        if (at > start) words.emplace_back(start, at);
    }
    text.at = newline + 1;
    return words;
}

std::vector<PlyElement> readHeader(PlyText& text)
{
    std::vector<PlyElement> elements;
    for (;;) {
        const std::vector<std::string> words = takeHeaderWords(text);
        if (words.empty() || words[0] == "comment" || words[0] == "obj_info" || words[0] == "ply") continue;
        if (words[0] == "end_header") return elements;
        if (words[0] == "format" && words.size() > 1) {
            text.binary = words[1] != "ascii";
            text.bigEndian = words[1] == "binary_big_endian";
        } else if (words[0] == "element" && words.size() > 2) {
            elements.push_back({words[1], std::atoll(words[2].c_str()), {}});
            if (elements.back().count < 0) refuseInput("%s: a PLY element has a negative count", text.path);
        } else if (words[0] == "property" && !elements.empty()) {
            PlyProperty property{words.back(), words.size() > 1 && words[1] == "list", {}, {}};
            const bool known = property.list ? words.size() == 5 && findPlyType(words[2], property.countType) &&
                                                   findPlyType(words[3], property.type)
                                             : words.size() == 3 && findPlyType(words[1], property.type);
            if (!known) refuseInput("%s: a PLY property of an unknown type", text.path);
            elements.back().properties.push_back(property);
        }
    }
}

// The next value of the body as a double: binary in the file's byte order, or text.
double takeValue(PlyText& text, VtkValueType type)
{
    double value;
    if (text.binary) {
        if (text.end - text.at < type.size) refuseInput("%s: the PLY data is cut short", text.path);
        convertVtkValues(reinterpret_cast<const unsigned char*>(text.at), 1, type, text.bigEndian, &value);
        text.at += type.size;
    } else if (scanVtkNumbers(text.at, text.end, 1, &value) != 1) {
        refuseInput("%s: the PLY data is cut short or holds a word", text.path);
    }
    return value;
}

// Reads every record of an element, keeping the property at `wanted` (or none when -1).
void readElement(PlyText& text, const PlyElement& element, int wanted, std::vector<float>& values)
{
    // records of no properties hold no bytes, however many the header counts
    if (element.properties.empty()) return;
    if (wanted >= 0) values.reserve(size_t(std::min<int64_t>(element.count, text.end - text.at)));
    for (int64_t record = 0; record < element.count; ++record) {
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const PlyProperty& property = element.properties[p];
            if (!property.list) {
                const double value = takeValue(text, property.type);
                if (int(p) == wanted) values.push_back(float(value));
                continue;
            }
            const double count = takeValue(text, property.countType);
            if (!(count >= 0 && count <= double(text.end - text.at)))
                refuseInput("%s: a PLY list has the length %g", text.path, count);
            if (text.binary)
                text.at += int64_t(count) * property.type.size;
            else
                for (int64_t k = 0; k < int64_t(count); ++k) takeValue(text, property.type);
            if (text.at > text.end) refuseInput("%s: the PLY data is cut short", text.path);
        }
    }
}

int findScalarProperty(const PlyElement& element, const std::string& name)
{
    for (size_t p = 0; p < element.properties.size(); ++p)
        if (!element.properties[p].list && element.properties[p].name == name) return int(p);
    return -1;
}

std::string listScalars(const PlyElement* element)
{
    std::string list;
    if (element)
        for (const PlyProperty& property : element->properties)
            if (!property.list) list += (list.empty() ? "" : ", ") + property.name;
    return list.empty() ? "none" : list;
}

// The element's scalar properties that a field can colour by: not the positions and colours,
// which the surface and its own colours are.
void addFieldNames(const PlyElement* element, std::vector<std::string>& names)
{
    static const char* const SURFACE_PROPERTIES[] = {"x", "y", "z", "red", "green", "blue", "alpha"};
    if (!element) return;
    for (const PlyProperty& property : element->properties) {
        const bool surface = std::find(std::begin(SURFACE_PROPERTIES), std::end(SURFACE_PROPERTIES), property.name) !=
                             std::end(SURFACE_PROPERTIES);
        if (!property.list && !surface) names.push_back(property.name);
    }
}

}  // namespace

void readPlyField(const char* path, ImportedMesh& mesh)
{
    const FileBytes bytes = readVtkFile(path);
    PlyText text{path, bytes.data(), bytes.data() + bytes.size(), false, false};
    const std::vector<PlyElement> elements = readHeader(text);
    const PlyElement* vertices = nullptr;
    const PlyElement* faces = nullptr;
    for (const PlyElement& element : elements) {
        if (element.name == "vertex") vertices = &element;
        if (element.name == "face") faces = &element;
    }
    MeshField& field = mesh.field;
    field.available = "vertex properties: " + listScalars(vertices) + "; face properties: " + listScalars(faces);
    addFieldNames(vertices, field.names);
    addFieldNames(faces, field.names);
    // a vertex property wins over a face property of the same name
    const bool onPoints = vertices && findScalarProperty(*vertices, field.wanted) >= 0;
    if (!onPoints && !(faces && findScalarProperty(*faces, field.wanted) >= 0)) return;
    std::vector<float>& values = onPoints ? field.pointValues : field.faceValues;
    for (const PlyElement& element : elements) {
        const bool kept = &element == (onPoints ? vertices : faces);
        readElement(text, element, kept ? findScalarProperty(element, field.wanted) : -1, values);
        if (kept) break;
    }
    const size_t expected = onPoints ? mesh.vertices.size() / 3 : mesh.faceEnds.size();
    if (values.size() != expected)
        refuseInput("%s: the property %s has %zu values for %zu %s", path, field.wanted.c_str(), values.size(),
                    expected, onPoints ? "vertices" : "faces");
    field.found = true;
    field.onPoints = onPoints;
}
