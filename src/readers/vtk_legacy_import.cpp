// Legacy VTK files (versions 2.0 to 5.1, ASCII and big-endian BINARY), read by hand from the
// file in memory: POLYDATA and UNSTRUCTURED_GRID, their point and cell data.
#include "readers/vtk_format.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The file in memory and the place reached in it.
struct LegacyText {
    const char* path;
    const char* at;
    const char* end;
    bool binary;
};

// A line's text, without its line end.
struct Line {
    const char* at;
    const char* end;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The line's text, which the file's end may cut short, begins with `word`.
bool startsWith(const Line& line, const char* word)
{
    const size_t length = std::strlen(word);
    return size_t(line.end - line.at) >= length && std::memcmp(line.at, word, length) == 0;
}

// The next line as it is, blank or not; false at the end of the file.
bool takeRawLine(LegacyText& text, Line& line)
{
    if (text.at >= text.end) return false;
    const char* newline = static_cast<const char*>(std::memchr(text.at, '\n', size_t(text.end - text.at)));
    line = {text.at, newline ? newline : text.end};
    text.at = newline ? newline + 1 : text.end;
    while (line.end > line.at && isBlank(line.end[-1])) --line.end;
    while (line.at < line.end && isBlank(*line.at)) ++line.at;
    return true;
}

// The next line with something on it.
bool takeLine(LegacyText& text, Line& line)
{
    while (takeRawLine(text, line))
        if (line.at < line.end) return true;
    return false;
}

// The words of a section's line, at most `most` of them.
std::vector<std::string> splitWords(const Line& line, size_t most = 8)
{
    std::vector<std::string> words;
    for (const char* at = line.at; at < line.end && words.size() < most;) {
        while (at < line.end && isBlank(*at)) ++at;
        const char* start = at;
        while (at < line.end && !isBlank(*at)) ++at;
        if (at > start) words.emplace_back(start, at);
    }
    return words;
}

// Names are written with %XX for spaces and other bytes.
std::string decodeName(const std::string& name)
{
    std::string decoded;
    for (size_t k = 0; k < name.size(); ++k) {
        if (name[k] == '%' && k + 2 < name.size() && std::isxdigit((unsigned char)name[k + 1]) &&
            std::isxdigit((unsigned char)name[k + 2])) {
            decoded += char(std::stoi(name.substr(k + 1, 2), nullptr, 16));
            k += 2;
        } else {
            decoded += name[k];
        }
    }
    return decoded;
}

int64_t parseCount(const LegacyText& text, const std::vector<std::string>& words, size_t index)
{
    if (index >= words.size()) refuseInput("%s: %s without its count", text.path, words[0].c_str());
    const char* start = words[index].c_str();
    char* end;
    const long long count = std::strtoll(start, &end, 10);
    if (*end != '\0' || end == start || count < 0 || count > (int64_t(1) << 40))
        refuseInput("%s: %s has the count %s", text.path, words[0].c_str(), start);
    return count;
}

VtkValueType parseType(const LegacyText& text, const std::vector<std::string>& words, size_t index)
{
    VtkValueType type;
    if (index >= words.size()) refuseInput("%s: %s without its value type", text.path, words[0].c_str());
    if (!findLegacyValueType(words[index], type))
        refuseInput("%s: %s has the value type %s, which is not read", text.path, words[0].c_str(),
                    words[index].c_str());
    return type;
}

// `count` values of a section, binary or text; refuses a file cut short or a text that is no number.
template <typename Number>
void readValues(LegacyText& text, int64_t count, VtkValueType type, const char* section, std::vector<Number>& out)
{
    // a count the rest of the file cannot hold is refused before anything is allocated for it
    const int64_t room = text.binary ? (text.end - text.at) / type.size : (text.end - text.at + 1) / 2;
    if (count > room) refuseInput("%s: cut short in %s", text.path, section);
    out.resize(size_t(count));
    if (text.binary) {
        convertVtkValues(reinterpret_cast<const unsigned char*>(text.at), count, type, true, out.data());
        text.at += count * type.size;
        return;
    }
    if (scanVtkNumbers(text.at, text.end, count, out.data()) < count)
        refuseInput(text.at == text.end ? "%s: cut short in %s" : "%s: a value in %s is not a number", text.path,
                    section);
}

// What a file gives, gathered before its cells become faces.
struct LegacyDataset {
    std::string kind;  // POLYDATA or UNSTRUCTURED_GRID
    VtkCellList polyLists[4];  // VERTICES, LINES, POLYGONS, TRIANGLE_STRIPS, in VTK's cell order
    bool hasPolyList[4] = {false, false, false, false};
    VtkCellList cells;
    std::vector<int64_t> cellTypes;
    bool hasCells = false;
    bool hasPoints = false;
    int64_t cellCount = -1;  // from CELL_DATA
    VtkFieldChoice choice;
    std::vector<double> scratch;
};

// The 4.x form (each cell's count, then its points) or the 5.x one (OFFSETS and CONNECTIVITY).
void readCellList(LegacyText& text, const std::vector<std::string>& words, VtkCellList& cells)
{
    const char* section = words[0].c_str();
    const int64_t count = parseCount(text, words, 1);
    const int64_t size = parseCount(text, words, 2);
    LegacyText peek = text;
    Line line;
    if (takeLine(peek, line) && startsWith(line, "OFFSETS")) {
        text = peek;
        readValues(text, count, parseType(text, splitWords(line), 1), section, cells.offsets);
        if (!takeLine(text, line) || !startsWith(line, "CONNECTIVITY"))
            refuseInput("%s: %s without its CONNECTIVITY", text.path, section);
        readValues(text, size, parseType(text, splitWords(line), 1), section, cells.connectivity);
        if (count == 0) cells.offsets.assign(1, 0);
        return;
    }
    std::vector<int64_t> list;
    readValues(text, size, {VTK_VALUE_SIGNED, 4}, section, list);
    if (count > size) refuseInput("%s: the cells of %s do not fit its size %lld", text.path, section, (long long)size);
    cells.offsets.assign(1, 0);
    cells.offsets.reserve(size_t(count + 1));
    cells.connectivity.reserve(size_t(size - count));
    for (int64_t k = 0, at = 0; k < count; ++k) {
        const int64_t points = at < size ? list[size_t(at)] : -1;
        if (points < 0 || points > size - at - 1)
            refuseInput("%s: the cells of %s do not fit its size %lld", text.path, section, (long long)size);
        cells.connectivity.insert(cells.connectivity.end(), list.begin() + at + 1, list.begin() + at + 1 + points);
        cells.offsets.push_back(int64_t(cells.connectivity.size()));
        at += points + 1;
    }
    if (int64_t(cells.connectivity.size()) + count != size)
        refuseInput("%s: the cells of %s do not fit its size %lld", text.path, section, (long long)size);
}

// VTK 5.x writes an array's information after it, up to a blank line.
void skipMetadata(LegacyText& text)
{
    Line line;
    while (takeRawLine(text, line) && line.at < line.end) {}
}

// An array of the point or cell data: kept when it is the one asked for, otherwise read past.
void readDataArray(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh, const std::string& name, int64_t tuples,
                   int components, VtkValueType type, bool onPoints, const char* section)
{
    readValues(text, tuples * components, type, section, data.scratch);
    if (wantVtkArray(data.choice, mesh, name, onPoints))
        keepVtkTuples(data.choice, data.scratch.data(), tuples, components, onPoints);
}

void readFieldArrays(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh, const std::vector<std::string>& words,
                     bool attribute, bool onPoints)
{
    const int64_t arrays = parseCount(text, words, 2);
    for (int64_t k = 0; k < arrays; ++k) {
        Line line;
        if (!takeLine(text, line)) refuseInput("%s: cut short in FIELD", text.path);
        const std::vector<std::string> array = splitWords(line);
        if (array[0] == "NULL_ARRAY") continue;
        if (array[0] == "METADATA") {
            skipMetadata(text);
            --k;
            continue;
        }
        const int64_t components = parseCount(text, array, 1);
        const int64_t tuples = parseCount(text, array, 2);
        if (components < 1 || components > 64)
            refuseInput("%s: a FIELD array has %lld components", text.path, (long long)components);
        const VtkValueType type = parseType(text, array, 3);
        if (attribute)
            readDataArray(text, data, mesh, decodeName(array[0]), tuples, int(components), type, onPoints, "FIELD");
        else
            readValues(text, tuples * components, type, "FIELD", data.scratch);
    }
}

// The attribute arrays by their line: "KEY name [type] [components]" in one of these orders.
struct AttributeForm {
    const char* key;
    int components;  // fixed, or the default when the line's word is missing (0: never)
    int componentsWord;  // the word that gives them, or -1
    int typeWord;  // the word of the value type, or -1 for a colour's bytes (text: floats)
};
const AttributeForm ATTRIBUTE_FORMS[] = {
    {"SCALARS", 1, 3, 2},     {"VECTORS", 3, -1, 2},      {"NORMALS", 3, -1, 2},
    {"TENSORS", 9, -1, 2},    {"TENSORS6", 6, -1, 2},     {"TEXTURE_COORDINATES", 0, 2, 3},
    {"GLOBAL_IDS", 1, -1, 2}, {"PEDIGREE_IDS", 1, -1, 2}, {"COLOR_SCALARS", 0, 2, -1},
};

const AttributeForm* findAttributeForm(const std::string& key)
{
    for (const AttributeForm& form : ATTRIBUTE_FORMS)
        if (key == form.key) return &form;
    return nullptr;
}

VtkValueType colorByteType(const LegacyText& text)
{
    return text.binary ? VtkValueType{VTK_VALUE_UNSIGNED, 1} : VtkValueType{VTK_VALUE_FLOAT, 4};
}

void readAttributeArray(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh,
                        const std::vector<std::string>& words, const AttributeForm& form, int64_t tuples, bool onPoints)
{
    const char* section = form.key;
    const bool componentsGiven =
        form.componentsWord >= 0 && (form.components == 0 || int(words.size()) > form.componentsWord);
    const int64_t components = componentsGiven ? parseCount(text, words, size_t(form.componentsWord)) : form.components;
    if (components < 1 || components > 9)
        refuseInput("%s: %s has %lld components", text.path, section, (long long)components);
    const VtkValueType type = form.typeWord >= 0 ? parseType(text, words, size_t(form.typeWord)) : colorByteType(text);
    if (words.size() < 2) refuseInput("%s: %s without its name", text.path, section);
    if (form.key == ATTRIBUTE_FORMS[0].key) {  // SCALARS: a LOOKUP_TABLE line may follow
        LegacyText peek = text;
        Line line;
        if (takeLine(peek, line) && startsWith(line, "LOOKUP_TABLE")) text = peek;
    }
    readDataArray(text, data, mesh, decodeName(words[1]), tuples, int(components), type, onPoints, section);
}

// The attributes after POINT_DATA n or CELL_DATA n, up to the next such line.
bool readAttribute(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh, const std::vector<std::string>& words,
                   int64_t tuples, bool onPoints)
{
    const std::string& key = words[0];
    if (const AttributeForm* form = findAttributeForm(key))
        readAttributeArray(text, data, mesh, words, *form, tuples, onPoints);
    else if (key == "LOOKUP_TABLE")
        readValues(text, 4 * parseCount(text, words, 2), colorByteType(text), "LOOKUP_TABLE", data.scratch);
    else if (key == "FIELD")
        readFieldArrays(text, data, mesh, words, true, onPoints);
    else
        return false;
    return true;
}

void readPoints(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh, const std::vector<std::string>& words)
{
    const int64_t count = parseCount(text, words, 1);
    readValues(text, 3 * count, parseType(text, words, 2), "POINTS", mesh.vertices);
    data.hasPoints = true;
}

int polyListIndex(const std::string& key)
{
    static const char* const NAMES[4] = {"VERTICES", "LINES", "POLYGONS", "TRIANGLE_STRIPS"};
    for (int k = 0; k < 4; ++k)
        if (key == NAMES[k]) return k;
    return -1;
}

void readSections(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh)
{
    Line line;
    int64_t attributeTuples = 0;
    int attributeTarget = -1;  // 1 after POINT_DATA, 0 after CELL_DATA
    while (takeLine(text, line)) {
        const std::vector<std::string> words = splitWords(line);
        const std::string& key = words[0];
        if (attributeTarget >= 0 && readAttribute(text, data, mesh, words, attributeTuples, attributeTarget == 1))
            continue;
        if (key == "POINTS") {
            readPoints(text, data, mesh, words);
        } else if (polyListIndex(key) >= 0 && data.kind == "POLYDATA") {
            readCellList(text, words, data.polyLists[polyListIndex(key)]);
            data.hasPolyList[polyListIndex(key)] = true;
        } else if (key == "CELLS" && data.kind == "UNSTRUCTURED_GRID") {
            readCellList(text, words, data.cells);
            data.hasCells = true;
        } else if (key == "CELL_TYPES" && data.kind == "UNSTRUCTURED_GRID") {
            readValues(text, parseCount(text, words, 1), {VTK_VALUE_SIGNED, 4}, "CELL_TYPES", data.cellTypes);
        } else if (key == "POINT_DATA" || key == "CELL_DATA") {
            attributeTarget = key == "POINT_DATA";
            attributeTuples = parseCount(text, words, 1);
            if (key == "CELL_DATA") data.cellCount = attributeTuples;
        } else if (key == "FIELD") {
            readFieldArrays(text, data, mesh, words, false, false);
        } else if (key == "METADATA") {
            skipMetadata(text);
        } else {
            refuseInput("%s: the section %s is not one of a POLYDATA or UNSTRUCTURED_GRID file", text.path,
                        std::string(line.at, size_t(std::min<std::ptrdiff_t>(line.end - line.at, 40))).c_str());
        }
    }
}

void readHeader(LegacyText& text, LegacyDataset& data)
{
    Line line;
    if (!takeRawLine(text, line) || !startsWith(line, "# vtk DataFile Version"))
        refuseInput("%s: not a legacy VTK file (no \"# vtk DataFile Version\" line)", text.path);
    if (!takeRawLine(text, line) || !takeLine(text, line)) refuseInput("%s: cut short in the header", text.path);
    const std::string format(line.at, line.end);
    if (format != "ASCII" && format != "BINARY")
        refuseInput("%s: the third line is %s, not ASCII or BINARY", text.path, format.substr(0, 40).c_str());
    text.binary = format == "BINARY";
    if (!takeLine(text, line)) refuseInput("%s: cut short in the header", text.path);
    const std::vector<std::string> words = splitWords(line);
    if (words[0] != "DATASET" || words.size() < 2) refuseInput("%s: no DATASET line", text.path);
    data.kind = words[1];
    if (data.kind != "POLYDATA" && data.kind != "UNSTRUCTURED_GRID")
        refuseInput("%s: DATASET %s is not read, only POLYDATA and UNSTRUCTURED_GRID", text.path,
                    data.kind.substr(0, 40).c_str());
}

void buildSurface(LegacyText& text, LegacyDataset& data, ImportedMesh& mesh)
{
    if (!data.hasPoints) refuseInput("%s: no POINTS", text.path);
    const int64_t pointCount = int64_t(mesh.vertices.size() / 3);
    VtkSurfaceBuilder builder;
    builder.path = text.path;
    if (data.kind == "POLYDATA") {
        static const VtkCellType TYPES[4] = {VTK_CELL_POLY_VERTEX, VTK_CELL_POLY_LINE, VTK_CELL_POLYGON,
                                             VTK_CELL_TRIANGLE_STRIP};
        for (int k = 0; k < 4; ++k)
            if (data.hasPolyList[k]) addVtkCells(builder, mesh, data.polyLists[k], nullptr, TYPES[k], pointCount);
    } else if (data.hasCells) {
        const int64_t cellCount = int64_t(data.cells.offsets.size()) - 1;
        if (int64_t(data.cellTypes.size()) != cellCount)
            refuseInput("%s: %zu CELL_TYPES for %lld CELLS", text.path, data.cellTypes.size(), (long long)cellCount);
        std::vector<uint8_t> types(data.cellTypes.size());
        for (size_t k = 0; k < types.size(); ++k) {
            if (data.cellTypes[k] < 0 || data.cellTypes[k] > 255)
                refuseInput("%s: cell %zu has the cell type %lld, which is not read", text.path, k,
                            (long long)data.cellTypes[k]);
            types[k] = uint8_t(data.cellTypes[k]);
        }
        addVtkCells(builder, mesh, data.cells, types.data(), VTK_CELL_EMPTY, pointCount);
    }
    finishVtkSurface(builder, mesh);
    if (data.cellCount >= 0 && data.cellCount != builder.cellsSeen)
        refuseInput("%s: CELL_DATA for %lld cells where there are %lld", text.path, (long long)data.cellCount,
                    (long long)builder.cellsSeen);
    attachVtkField(data.choice, builder, mesh, pointCount, builder.cellsSeen);
}

}  // namespace

void readLegacyVtkFile(const char* path, ImportedMesh& mesh)
{
    const std::vector<char> bytes = readInputFile(path);
    LegacyText text{path, bytes.data(), bytes.data() + bytes.size(), false};
    LegacyDataset data;
    readHeader(text, data);
    readSections(text, data, mesh);
    buildSurface(text, data, mesh);
}
