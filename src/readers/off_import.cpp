// OFF as other programs write it, read by hand: the libraries at hand miss comments, blank
// lines, counts on the header line, 0..255 colours and face colours.
#include "readers/readers.h"

#include <charconv>
#include <climits>
#include <algorithm>
#include <cmath>
#include <cstring>

constexpr int MAX_RECORD_NUMBERS = 32;  // a vertex line's numbers, or those after a face's corners

// The text of a whole file and the place reached in it.
struct OffText {
    const char* path;
    const char* at;
    const char* end;
    int64_t lineNumber;  // of the record last taken
};

// One line with something on it: its text before any comment.
struct Record {
    const char* at;
    const char* end;
};

// What the header line says each vertex line holds, after its coordinates.
struct VertexLayout {
    int coordinates;  // 3, or the nOFF dimension; one more when homogeneous
    bool homogeneous;
    bool normals;
    bool colors;
    bool texture;
    bool headerless;  // no header line: the first record holds the counts
};

// Numbers of one record; bit k of `fractions` set when number k is written with a point or an
// exponent.
struct Numbers {
    double value[MAX_RECORD_NUMBERS];
    int count;
    uint32_t fractions;
};
static_assert(MAX_RECORD_NUMBERS <= 32, "one bit a number");

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The next line that holds more than white space and a comment; false at the end of the text.
static bool takeRecord(OffText& text, Record& record)
{
    while (text.at < text.end) {
        const char* newline = static_cast<const char*>(std::memchr(text.at, '\n', size_t(text.end - text.at)));
        const char* lineEnd = newline ? newline : text.end;
        const char* comment = static_cast<const char*>(std::memchr(text.at, '#', size_t(lineEnd - text.at)));
        record = {text.at, comment ? comment : lineEnd};
        text.at = newline ? newline + 1 : text.end;
        ++text.lineNumber;
        while (record.at < record.end && isBlank(*record.at)) ++record.at;
        if (record.at < record.end) return true;
    }
    return false;
}

static void skipBlanks(Record& record)
{
    while (record.at < record.end && isBlank(*record.at)) ++record.at;
}

static bool hasMore(Record& record)
{
    skipBlanks(record);
    return record.at < record.end;
}

static const char* findTokenEnd(const Record& record)
{
    const char* at = record.at;
    while (at < record.end && !isBlank(*at)) ++at;
    return at;
}

[[noreturn]] static void refuseRecord(const OffText& text, const char* what)
{
    refuseInput("%s: line %lld: %s", text.path, (long long)text.lineNumber, what);
}

static double takeNumber(const OffText& text, Record& record, bool& fraction)
{
    skipBlanks(record);
    const char* tokenEnd = findTokenEnd(record);
    const char* start = record.at + (record.at < tokenEnd && *record.at == '+');
    double value = 0;
    const auto parsed = std::from_chars(start, tokenEnd, value);
    if (parsed.ec != std::errc() || parsed.ptr != tokenEnd || start == tokenEnd) refuseRecord(text, "not a number");
    for (const char* c = start; c < tokenEnd; ++c) fraction |= *c == '.' || *c == 'e' || *c == 'E';
    record.at = tokenEnd;
    return value;
}

static long long takeInteger(const OffText& text, Record& record)
{
    skipBlanks(record);
    const char* tokenEnd = findTokenEnd(record);
    const char* start = record.at + (record.at < tokenEnd && *record.at == '+');
    long long value = 0;
    const auto parsed = std::from_chars(start, tokenEnd, value);
    if (parsed.ec != std::errc() || parsed.ptr != tokenEnd || start == tokenEnd)
        refuseRecord(text, "not a whole number");
    record.at = tokenEnd;
    return value;
}

static void takeNumbers(const OffText& text, Record& record, Numbers& numbers)
{
    numbers.count = 0;
    numbers.fractions = 0;
    while (hasMore(record)) {
        if (numbers.count == MAX_RECORD_NUMBERS) refuseRecord(text, "too many numbers");
        bool fraction = false;
        numbers.value[numbers.count] = takeNumber(text, record, fraction);
        numbers.fractions |= uint32_t(fraction) << numbers.count++;
    }
}

static bool takePrefix(const char*& at, const char* end, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    if (size_t(end - at) < length || std::memcmp(at, prefix, length) != 0) return false;
    at += length;
    return true;
}

static bool isWholeNumber(const char* at, const char* end)
{
    if (at < end && (*at == '+' || *at == '-')) ++at;
    if (at == end) return false;
    for (; at < end; ++at)
        if (*at < '0' || *at > '9') return false;
    return true;
}

// [ST][C][N][4][n]OFF as the first word; the line goes on after it. A first record that
// starts with a whole number is taken for the counts of a file written without its header line.
static VertexLayout readHeaderWord(OffText& text, Record& header)
{
    if (!takeRecord(text, header)) refuseInput("%s: an empty file", text.path);
    const char* at = header.at;
    const char* wordEnd = findTokenEnd(header);
    VertexLayout layout = {3, false, false, false, false, false};
    if (*at == '{' || takePrefix(at, wordEnd, "appearance"))
        refuseInput("%s: starts with an appearance block, which is not read; the file must start with its OFF line",
                    text.path);
    if (isWholeNumber(at, wordEnd)) {
        layout.headerless = true;
        return layout;
    }
    layout.texture = takePrefix(at, wordEnd, "ST");
    layout.colors = takePrefix(at, wordEnd, "C");
    layout.normals = takePrefix(at, wordEnd, "N");
    layout.homogeneous = takePrefix(at, wordEnd, "4");
    const bool dimensioned = takePrefix(at, wordEnd, "n");
    if (!takePrefix(at, wordEnd, "OFF") || at != wordEnd)
        refuseInput("%s: not an OFF file: its first line has no OFF keyword", text.path);
    header.at = wordEnd;
    skipBlanks(header);
    if (takePrefix(header.at, header.end, "BINARY"))
        refuseInput("%s: binary OFF of other programs is not read; write it as text OFF", text.path);
    if (dimensioned) {
        if (!hasMore(header) && !takeRecord(text, header)) refuseRecord(text, "the nOFF dimension is missing");
        const long long dimension = takeInteger(text, header);
        if (dimension < 1 || dimension > MAX_RECORD_NUMBERS / 2) refuseRecord(text, "a bad nOFF dimension");
        layout.coordinates = int(dimension);
    }
    layout.coordinates += layout.homogeneous;
    return layout;
}

static bool startsNumber(const Record& record)
{
    const char c = *record.at;
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// The vertex and face counts, on the header line or the next record; the edge count is ignored,
// and so are words after OFF that are not counts, such as other programs' keywords.
static void readCounts(OffText& text, Record& header, long long& vertexCount, long long& faceCount)
{
    if ((!hasMore(header) || !startsNumber(header)) && !takeRecord(text, header))
        refuseRecord(text, "the counts are missing");
    vertexCount = takeInteger(text, header);
    if (!hasMore(header)) refuseRecord(text, "the face count is missing");
    faceCount = takeInteger(text, header);
    if (vertexCount < 0 || faceCount < 0 || vertexCount > INT_MAX || faceCount > INT_MAX)
        refuseRecord(text, "counts outside 0..2147483647");
}

// Colours as read, before the file as a whole says whether they are fractions or bytes.
struct RawColors {
    std::vector<float> rgba;  // 4 per item; red NaN for an item without a colour, alpha -1 when not given
    bool given = false;
    bool fraction = false;
    bool aboveOne = false;
};

static void addRawColor(RawColors& colors, const Numbers& numbers, int first)
{
    const int count = numbers.count - first;
    float rgba[4] = {NAN, 0, 0, -1};
    if (count == 3 || count == 4) {
        for (int k = 0; k < count; ++k) {
            rgba[k] = float(numbers.value[first + k]);
            colors.aboveOne |= rgba[k] > 1.0f;
            // only the colour's own numbers decide: coordinates with a point say nothing of it
            colors.fraction |= (numbers.fractions >> (first + k) & 1) != 0;
        }
        colors.given = true;
    }
    colors.rgba.insert(colors.rgba.end(), rgba, rgba + 4);
}

// Decided for the vertex colours and the face colours each on their own: fractions when any
// colour number was written as one or none is above 1, else 0..255 bytes.
static std::vector<uint32_t> packRawColors(const RawColors& colors)
{
    const float scale = !colors.fraction && colors.aboveOne ? 1.0f / 255 : 1.0f;
    std::vector<uint32_t> packed(colors.rgba.size() / 4);
    for (size_t k = 0; k < packed.size(); ++k) {
        const float* rgba = &colors.rgba[4 * k];
        const float alpha = rgba[3] < 0 ? 1.0f : rgba[3] * scale;
        packed[k] = std::isnan(rgba[0]) ? DEFAULT_FACET_COLOR
                                        : packFloatColor(rgba[0] * scale, rgba[1] * scale, rgba[2] * scale, alpha);
    }
    return packed;
}

static void readVertex(OffText& text, Record& record, const VertexLayout& layout, ImportedMesh& mesh,
                       RawColors& colors)
{
    Numbers numbers;
    takeNumbers(text, record, numbers);
    if (numbers.count < layout.coordinates) refuseRecord(text, "a vertex with too few coordinates");
    double position[3] = {0, 0, 0};
    const int spatial = layout.coordinates - layout.homogeneous;
    for (int k = 0; k < spatial && k < 3; ++k) position[k] = numbers.value[k];
    const double weight = layout.homogeneous ? numbers.value[spatial] : 1.0;
    for (double coordinate : position) mesh.vertices.push_back(float(weight != 0 ? coordinate / weight : coordinate));
    if (spatial > 3) noteIgnored(mesh, "coordinates past the third");
    int next = layout.coordinates;
    if (layout.normals) next += 3, noteIgnored(mesh, "vertex normals");
    if (layout.texture) numbers.count -= 2, noteIgnored(mesh, "texture coordinates");
    if (layout.colors) addRawColor(colors, numbers, next);
}

static void readFace(OffText& text, Record& record, ImportedMesh& mesh, RawColors& colors)
{
    const long long cornerCount = takeInteger(text, record);
    if (cornerCount < 0) refuseRecord(text, "a face with a negative corner count");
    for (long long k = 0; k < cornerCount; ++k) {
        if (!hasMore(record)) refuseRecord(text, "a face with fewer corners than its count");
        const long long corner = takeInteger(text, record);
        mesh.corners.push_back(corner < INT_MIN ? INT_MIN : corner > INT_MAX ? INT_MAX : int(corner));
    }
    mesh.faceEnds.push_back(int64_t(mesh.corners.size()));
    Numbers numbers;
    takeNumbers(text, record, numbers);
    if (numbers.count == 1) noteIgnored(mesh, "colour-map indices");
    if (numbers.count == 2 || numbers.count > 4) refuseRecord(text, "a face colour of other than 3 or 4 numbers");
    addRawColor(colors, numbers, 0);
}

static void readOffRecords(OffText& text, Record& record, const VertexLayout& layout, const std::vector<char>& content,
                           ImportedMesh& mesh)
{
    const char* path = text.path;
    long long vertexCount, faceCount;
    readCounts(text, record, vertexCount, faceCount);

    // no count can claim more records than the file has lines
    const long long most = (long long)content.size() / 2 + 1;
    mesh.vertices.reserve(size_t(3 * std::min(vertexCount, most)));
    mesh.faceEnds.reserve(size_t(std::min(faceCount, most)));
    RawColors vertexColors, faceColors;
    for (long long k = 0; k < vertexCount; ++k) {
        if (!takeRecord(text, record))
            refuseInput("%s: ends after %lld of its %lld vertices", path, k, vertexCount);
        readVertex(text, record, layout, mesh, vertexColors);
    }
    for (long long k = 0; k < faceCount; ++k) {
        if (!takeRecord(text, record)) refuseInput("%s: ends after %lld of its %lld faces", path, k, faceCount);
        readFace(text, record, mesh, faceColors);
    }
    if (vertexColors.given) mesh.vertexColors = packRawColors(vertexColors);
    if (faceColors.given) mesh.faceColors = packRawColors(faceColors);
    checkCorners(mesh, path);
}

// Nothing but white space and comments after the last face.
static bool isAtEnd(OffText& text)
{
    Record rest;
    return !takeRecord(text, rest);
}

void readOffFile(const char* path, ImportedMesh& mesh)
{
    const std::vector<char> content = readInputFile(path);
    OffText text = {path, content.data(), content.data() + content.size(), 0};
    Record record;
    const VertexLayout layout = readHeaderWord(text, record);
    if (!layout.headerless) return readOffRecords(text, record, layout, content, mesh);
    // such a file is taken only when every line after the counts fits them to the end
    try {
        readOffRecords(text, record, layout, content, mesh);
        if (!isAtEnd(text)) refuseInput("%s: lines after the last face", path);
    } catch (const InputRefused&) {
        refuseInput("%s: not an OFF file: its first line has no OFF keyword", path);
    }
    addNote(mesh, "no OFF line: read from the counts on its first line");
}
