// The PLY header read by hand, line by line over the file's bytes, and checked before any of
// its data is read: the counts it claims are weighed against the bytes that follow it.
#include "readers/ply_format.h"

#include <cstring>

namespace {

constexpr int MAX_HEADER_WORDS = 6;  // "property list uchar int vertex_indices" has 5
constexpr int64_t PLY_COUNT_LIMIT = int64_t(1) << 32;

struct HeaderLine {
    const char* word[MAX_HEADER_WORDS];
    int length[MAX_HEADER_WORDS];
    int count;  // words on the line, MAX_HEADER_WORDS + 1 when there are more
    int number;  // from 1
};

bool isHeaderBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

bool isWord(const HeaderLine& line, int k, const char* text)
{
    return k < line.count && size_t(line.length[k]) == std::strlen(text) &&
           std::memcmp(line.word[k], text, size_t(line.length[k])) == 0;
}

std::string wordOf(const HeaderLine& line, int k)
{
    return k < line.count && k < MAX_HEADER_WORDS ? std::string(line.word[k], size_t(line.length[k])) : std::string();
}

// Cuts the line from `at` into words and moves `at` past its newline; false when the bytes
// end before one.
bool takeHeaderLine(const char*& at, const char* end, HeaderLine& line)
{
    // an empty file's bytes may lie nowhere at all
    const char* newline = at < end ? static_cast<const char*>(std::memchr(at, '\n', size_t(end - at))) : nullptr;
    if (!newline) return false;
    line.count = 0;
    ++line.number;
    for (const char* c = at; c < newline;) {
        while (c < newline && isHeaderBlank(*c)) ++c;
        if (c == newline) break;
        const char* start = c;
        while (c < newline && !isHeaderBlank(*c)) ++c;
        if (line.count < MAX_HEADER_WORDS) {
            line.word[line.count] = start;
            line.length[line.count] = int(c - start);
        }
        if (line.count <= MAX_HEADER_WORDS) ++line.count;
    }
    at = newline + 1;
    return true;
}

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

// A count of digits only, below 2^32 as the format's own readers keep counts.
bool parsePlyCount(const HeaderLine& line, int k, int64_t& count)
{
    count = 0;
    for (int c = 0; c < line.length[k]; ++c) {
        const char digit = line.word[k][c];
        if (digit < '0' || digit > '9') return false;
        count = count * 10 + (digit - '0');
        if (count >= PLY_COUNT_LIMIT) return false;
    }
    return line.length[k] > 0;
}

void readFormatLine(const char* path, const HeaderLine& line, PlyHeader& header)
{
    if (isWord(line, 1, "ascii"))
        header.format = PLY_ASCII;
    else if (isWord(line, 1, "binary_little_endian"))
        header.format = PLY_BINARY_LITTLE_ENDIAN;
    else if (isWord(line, 1, "binary_big_endian"))
        header.format = PLY_BINARY_BIG_ENDIAN;
    else
        refuseInput("%s: line %d of the PLY header: the format %s is not ascii, binary_little_endian or "
                    "binary_big_endian", path, line.number, wordOf(line, 1).c_str());
}

void readElementLine(const char* path, const HeaderLine& line, PlyHeader& header)
{
    if (line.count != 3)
        refuseInput("%s: line %d of the PLY header: an element line without a name and a count", path, line.number);
    PlyElement element{wordOf(line, 1), 0, {}};
    if (!parsePlyCount(line, 2, element.count))
        refuseInput("%s: line %d of the PLY header: the count of element %s, %s, is not a whole number below 4294967296",
                    path, line.number, element.name.c_str(), wordOf(line, 2).c_str());
    header.elements.push_back(element);
}

void readPropertyLine(const char* path, const HeaderLine& line, PlyHeader& header)
{
    if (header.elements.empty())
        refuseInput("%s: line %d of the PLY header: a property before any element", path, line.number);
    const bool list = isWord(line, 1, "list");
    if (line.count != (list ? 5 : 3))
        refuseInput("%s: line %d of the PLY header: a property line of %d words", path, line.number, line.count);
    PlyProperty property{wordOf(line, line.count - 1), list, {}, {}};
    const std::string type = wordOf(line, list ? 3 : 1);
    if (list && !findPlyType(wordOf(line, 2), property.countType))
        refuseInput("%s: line %d of the PLY header: %s is not a PLY type", path, line.number, wordOf(line, 2).c_str());
    if (!findPlyType(type, property.type))
        refuseInput("%s: line %d of the PLY header: %s is not a PLY type", path, line.number, type.c_str());
    header.elements.back().properties.push_back(property);
}

bool hasProperty(const PlyElement& element, const char* name, bool list)
{
    for (const PlyProperty& property : element.properties)
        if (property.name == name && property.list == list) return true;
    return false;
}

// What the mesh cannot be read without: the corners of the vertices and the corner lists of the faces.
void checkGeometryProperties(const char* path, const PlyHeader& header)
{
    for (const PlyElement& element : header.elements) {
        if (element.count == 0) continue;
        if (element.name == "vertex")
            for (const char* coordinate : {"x", "y", "z"})
                if (!hasProperty(element, coordinate, false))
                    refuseInput("%s: the PLY vertices have no %s coordinate", path, coordinate);
        if (element.name == "face" && !hasProperty(element, "vertex_indices", true) &&
            !hasProperty(element, "vertex_index", true))
            refuseInput("%s: the PLY faces have no vertex_indices list", path);
    }
}

// The fewest bytes a record can take: its scalars, and its lists' counts with no entries; as
// text, a character and a separator a value.
int64_t leastRecordBytes(const PlyElement& element, PlyFormat format)
{
    int64_t bytes = 0;
    for (const PlyProperty& property : element.properties)
        bytes += format == PLY_ASCII ? 2 : property.list ? property.countType.size : property.type.size;
    return bytes;
}

// The counts are the header's word alone: a file cut short, or one whose counts are wrong,
// is refused before anything is made for its records.
void checkCountsFitFile(const char* path, const PlyHeader& header, int64_t size)
{
    double least = 0;  // 32-bit counts of records of any length pass what 64-bit integers hold
    for (const PlyElement& element : header.elements)
        least += double(element.count) * double(leastRecordBytes(element, header.format));
    // the last value of a text file needs no separator after it
    if (header.format == PLY_ASCII && least > 0) least -= 1;
    const int64_t after = size - header.dataOffset;
    if (least > double(after))
        refuseInput("%s: a PLY file cut short, or with counts it cannot hold: its header's elements need at least %.0f "
                    "bytes, and %lld follow it", path, least, (long long)after);
}

}  // namespace

PlyHeader readPlyHeader(const char* path, const char* bytes, int64_t size)
{
    const char* at = bytes;
    const char* const end = bytes + size;
    HeaderLine line{};
    if (!takeHeaderLine(at, end, line) || line.count != 1 || !isWord(line, 0, "ply"))
        refuseInput("%s: not a PLY file: its first line is not ply", path);
    PlyHeader header{PLY_ASCII, {}, 0};
    bool formatGiven = false;
    for (;;) {
        if (!takeHeaderLine(at, end, line))
            refuseInput("%s: a PLY header cut short: it ends before its end_header line", path);
        if (line.count == 0 || isWord(line, 0, "comment") || isWord(line, 0, "obj_info")) continue;
        if (isWord(line, 0, "end_header")) break;
        if (isWord(line, 0, "format")) {
            readFormatLine(path, line, header);
            formatGiven = true;
        } else if (isWord(line, 0, "element")) {
            readElementLine(path, line, header);
        } else if (isWord(line, 0, "property")) {
            readPropertyLine(path, line, header);
        } else {
            refuseInput("%s: line %d of the PLY header: %s is not a PLY header keyword", path, line.number,
                        wordOf(line, 0).c_str());
        }
    }
    if (!formatGiven) refuseInput("%s: the PLY header has no format line", path);
    header.dataOffset = at - bytes;
    checkGeometryProperties(path, header);
    checkCountsFitFile(path, header, size);
    return header;
}
