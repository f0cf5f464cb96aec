// PLY, ASCII and binary, read by hand: the vertices with their colours, the faces with theirs,
// and the property --color-by names, in one pass over the data after the checked header.
#include "readers/ply_format.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// What a property's values become.
enum PlyRole {
    ROLE_SKIP,
    ROLE_X,
    ROLE_Y,
    ROLE_Z,
    ROLE_RED,
    ROLE_GREEN,
    ROLE_BLUE,
    ROLE_ALPHA,
    ROLE_CORNERS,
};

// The data after the header, the place reached in it, and the record being read, for messages.
struct PlyData {
    const char* path;
    const char* begin;  // the file's first byte, for line numbers
    const char* at;
    const char* end;
    bool ascii;
    bool bigEndian;
    const PlyElement* element;
    int64_t record;
};

// The element's values the mesh keeps, by property.
struct ElementPlan {
    std::vector<PlyRole> roles;
    bool colored = false;
    int field = -1;  // the property --color-by names, or -1
};

[[noreturn]] void refuseCutShort(const PlyData& data)
{
    refuseInput("%s: a PLY file cut short: it ends in %s %lld of its %lld", data.path, data.element->name.c_str(),
                (long long)data.record + 1, (long long)data.element->count);
}

int64_t lineOf(const PlyData& data, const char* at)
{
    int64_t lines = 1;
    for (const char* c = data.begin; c < at; ++c) lines += *c == '\n';
    return lines;
}

double takeValue(PlyData& data, VtkValueType type)
{
    double value;
    if (!data.ascii) {
        if (data.end - data.at < type.size) refuseCutShort(data);
        convertVtkValues(reinterpret_cast<const unsigned char*>(data.at), 1, type, data.bigEndian, &value);
        data.at += type.size;
    } else if (scanVtkNumbers(data.at, data.end, 1, &value) != 1) {
        const char* word = data.at;
        while (word < data.end && (*word == ' ' || *word == '\t' || *word == '\r' || *word == '\n')) ++word;
        if (word == data.end) refuseCutShort(data);
        refuseInput("%s: line %lld: not a number", data.path, (long long)lineOf(data, word));
    }
    return value;
}

// A list's count, refused unless it is a whole number; one past the data left is the file's end.
int64_t takeListCount(PlyData& data, const PlyProperty& property)
{
    const double count = takeValue(data, property.countType);
    // a value as text takes a character and a separator
    const int64_t entryBytes = data.ascii ? 2 : property.type.size;
    if (count > double(data.end - data.at + 1) / double(entryBytes)) refuseCutShort(data);
    if (!(count >= 0) || count != double(int64_t(count)))
        refuseInput("%s: %s %lld of its %lld has a list of %g entries", data.path, data.element->name.c_str(),
                    (long long)data.record + 1, (long long)data.element->count, count);
    return int64_t(count);
}

void skipList(PlyData& data, const PlyProperty& property)
{
    const int64_t count = takeListCount(data, property);
    if (!data.ascii) {
        if (data.end - data.at < count * property.type.size) refuseCutShort(data);
        data.at += count * property.type.size;
        return;
    }
    for (int64_t k = 0; k < count; ++k) takeValue(data, property.type);
}

// Corner numbers past the vertices' int range, or not whole, become -1, which checkCorners refuses.
void takeCorners(PlyData& data, const PlyProperty& property, ImportedMesh& mesh)
{
    const int64_t count = takeListCount(data, property);
    for (int64_t k = 0; k < count; ++k) {
        const double corner = takeValue(data, property.type);
        mesh.corners.push_back(corner >= 0 && corner <= INT_MAX && corner == double(int(corner)) ? int(corner) : -1);
    }
    mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
}

bool isNamed(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
        if (name == candidate) return true;
    return false;
}

// The roles of a vertex's or a face's properties, noting what the mesh has no place for.
ElementPlan planElement(const PlyElement& element, bool vertex, int field, ImportedMesh& mesh)
{
    ElementPlan plan;
    for (size_t p = 0; p < element.properties.size(); ++p) {
        const PlyProperty& property = element.properties[p];
        const std::string& name = property.name;
        PlyRole role = ROLE_SKIP;
        if (property.list && !vertex && isNamed(name, {"vertex_indices", "vertex_index"}))
            role = ROLE_CORNERS;
        else if (property.list)
            role = ROLE_SKIP;
        else if (vertex && name == "x")
            role = ROLE_X;
        else if (vertex && name == "y")
            role = ROLE_Y;
        else if (vertex && name == "z")
            role = ROLE_Z;
        else if (isNamed(name, {"red", "diffuse_red"}))
            role = ROLE_RED;
        else if (isNamed(name, {"green", "diffuse_green"}))
            role = ROLE_GREEN;
        else if (isNamed(name, {"blue", "diffuse_blue"}))
            role = ROLE_BLUE;
        else if (isNamed(name, {"alpha", "diffuse_alpha"}))
            role = ROLE_ALPHA;
        if (role >= ROLE_RED && role <= ROLE_ALPHA) plan.colored = true;
        if (vertex && isNamed(name, {"nx", "ny", "nz"})) noteIgnored(mesh, "vertex normals");
        if (isNamed(name, {"u", "v", "s", "t", "texture_u", "texture_v", "texture_s", "texture_t", "texcoord"}))
            noteIgnored(mesh, "texture coordinates");
        plan.roles.push_back(role);
    }
    plan.field = field;
    return plan;
}

// Integer channels are bytes; floating-point ones fractions, rounded as every format's are.
float channelOf(double value, const PlyProperty& property)
{
    return property.type.kind == VTK_VALUE_FLOAT ? float(value) : float(value / 255.0);
}

// Reads every record of a vertex or face element into the mesh, with its colours when it has
// any and the field's values when the field is one of its properties.
void readRecords(PlyData& data, const PlyElement& element, bool vertex, const ElementPlan& plan, ImportedMesh& mesh,
                 std::vector<float>& fieldValues)
{
    std::vector<uint32_t>& colors = vertex ? mesh.vertexColors : mesh.faceColors;
    // the header's check bounds the counts by the file's length
    if (vertex) mesh.vertices.reserve(3 * size_t(element.count));
    if (!vertex) mesh.faceEnds.reserve(size_t(element.count));
    if (plan.colored) colors.reserve(size_t(element.count));
    data.element = &element;
    for (data.record = 0; data.record < element.count; ++data.record) {
        float point[3] = {0, 0, 0};
        float channel[4] = {0, 0, 0, 1};
        for (size_t p = 0; p < element.properties.size(); ++p) {
            const PlyProperty& property = element.properties[p];
            const PlyRole role = plan.roles[p];
            if (role == ROLE_CORNERS) {
                takeCorners(data, property, mesh);
            } else if (property.list) {
                skipList(data, property);
            } else {
                const double value = takeValue(data, property.type);
                if (role >= ROLE_X && role <= ROLE_Z) point[role - ROLE_X] = float(value);
                if (role >= ROLE_RED && role <= ROLE_ALPHA) channel[role - ROLE_RED] = channelOf(value, property);
                if (int(p) == plan.field) fieldValues.push_back(float(value));
            }
        }
        if (vertex) mesh.vertices.insert(mesh.vertices.end(), point, point + 3);
        if (plan.colored) colors.push_back(packFloatColor(channel[0], channel[1], channel[2], channel[3]));
    }
}

// Passes over an element the mesh does not keep: at once when its records are all of one
// length, as binary ones of scalars are and those of no properties, which take no bytes.
void skipElement(PlyData& data, const PlyElement& element)
{
    data.element = &element;
    int64_t recordBytes = 0;
    bool fixed = !data.ascii || element.properties.empty();
    for (const PlyProperty& property : element.properties) {
        recordBytes += property.type.size;
        fixed = fixed && !property.list;
    }
    if (fixed) {
        if (recordBytes > 0 && element.count * recordBytes > data.end - data.at) {
            data.record = (data.end - data.at) / recordBytes;
            refuseCutShort(data);
        }
        data.at += element.count * recordBytes;
        return;
    }
    for (data.record = 0; data.record < element.count; ++data.record)
        for (const PlyProperty& property : element.properties)
            property.list ? skipList(data, property) : (void)takeValue(data, property.type);
}

int findScalarProperty(const PlyElement* element, const std::string& name)
{
    if (element && !name.empty())
        for (size_t p = 0; p < element->properties.size(); ++p)
            if (!element->properties[p].list && element->properties[p].name == name) return int(p);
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

const PlyElement* findElement(const PlyHeader& header, const char* name)
{
    for (const PlyElement& element : header.elements)
        if (element.name == name) return &element;
    return nullptr;
}

}  // namespace

void readPlyFile(const char* path, ImportedMesh& mesh)
{
    const std::vector<char> bytes = readInputFile(path);
    const PlyHeader header = readPlyHeader(path, bytes.data(), int64_t(bytes.size()));
    const PlyElement* vertices = findElement(header, "vertex");
    const PlyElement* faces = findElement(header, "face");
    // --color-by: a vertex property wins over a face property of the same name
    MeshField& field = mesh.field;
    const int vertexField = findScalarProperty(vertices, field.wanted);
    const int faceField = vertexField >= 0 ? -1 : findScalarProperty(faces, field.wanted);
    if (!field.wanted.empty())
        field.available = "vertex properties: " + listScalars(vertices) + "; face properties: " + listScalars(faces);
    addFieldNames(vertices, field.names);
    addFieldNames(faces, field.names);
    PlyData data{path, bytes.data(), bytes.data() + header.dataOffset, bytes.data() + bytes.size(),
                 header.format == PLY_ASCII, header.format == PLY_BINARY_BIG_ENDIAN, nullptr, 0};
    std::vector<float>& fieldValues = vertexField >= 0 ? field.pointValues : field.faceValues;
    // what follows the vertices and the faces is nothing a frame keeps
    int kept = (vertices ? 1 : 0) + (faces ? 1 : 0);
    for (size_t e = 0; e < header.elements.size() && kept > 0; ++e) {
        const PlyElement& element = header.elements[e];
        if (&element != vertices && &element != faces) {
            skipElement(data, element);
            continue;
        }
        const bool vertex = &element == vertices;
        const ElementPlan plan = planElement(element, vertex, vertex ? vertexField : faceField, mesh);
        readRecords(data, element, vertex, plan, mesh, fieldValues);
        --kept;
    }
    field.found = vertexField >= 0 || faceField >= 0;
    field.onPoints = vertexField >= 0;
    checkCorners(mesh, path);
}
