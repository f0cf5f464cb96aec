// The numbers of VTK files: the type names of both formats, binary values in either byte
// order converted, and numbers written as text.
#include "readers/vtk_format.h"

#include <charconv>
#include <cstring>
#include <type_traits>

struct NamedValueType {
    const char* name;
    VtkValueType type;
};

// `long` is 8 bytes, as VTK's own writer on a 64-bit system wrote it
static const NamedValueType LEGACY_TYPES[] = {
    {"unsigned_char", {VTK_VALUE_UNSIGNED, 1}},
    {"char", {VTK_VALUE_SIGNED, 1}},
    {"unsigned_short", {VTK_VALUE_UNSIGNED, 2}},
    {"short", {VTK_VALUE_SIGNED, 2}},
    {"unsigned_int", {VTK_VALUE_UNSIGNED, 4}},
    {"int", {VTK_VALUE_SIGNED, 4}},
    {"unsigned_long", {VTK_VALUE_UNSIGNED, 8}},
    {"long", {VTK_VALUE_SIGNED, 8}},
    {"vtktypeuint64", {VTK_VALUE_UNSIGNED, 8}},
    {"vtktypeint64", {VTK_VALUE_SIGNED, 8}},
    {"vtkIdType", {VTK_VALUE_SIGNED, 4}},
    {"float", {VTK_VALUE_FLOAT, 4}},
    {"double", {VTK_VALUE_FLOAT, 8}},
};

static const NamedValueType XML_TYPES[] = {
    {"Int8", {VTK_VALUE_SIGNED, 1}},     {"UInt8", {VTK_VALUE_UNSIGNED, 1}},  {"Int16", {VTK_VALUE_SIGNED, 2}},
    {"UInt16", {VTK_VALUE_UNSIGNED, 2}}, {"Int32", {VTK_VALUE_SIGNED, 4}},    {"UInt32", {VTK_VALUE_UNSIGNED, 4}},
    {"Int64", {VTK_VALUE_SIGNED, 8}},    {"UInt64", {VTK_VALUE_UNSIGNED, 8}}, {"Float32", {VTK_VALUE_FLOAT, 4}},
    {"Float64", {VTK_VALUE_FLOAT, 8}},
};

template <size_t N>
static bool findValueType(const NamedValueType (&table)[N], const std::string& name, VtkValueType& type)
{
    for (const NamedValueType& entry : table)
        if (name == entry.name) return type = entry.type, true;
    return false;
}

bool findLegacyValueType(const std::string& name, VtkValueType& type)
{
    return findValueType(LEGACY_TYPES, name, type);
}

bool findXmlValueType(const std::string& name, VtkValueType& type)
{
    return findValueType(XML_TYPES, name, type);
}

static bool isLittleEndianMachine()
{
    const uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

template <typename Word>
static Word loadWord(const unsigned char* at, bool swap)
{
    unsigned char bytes[sizeof(Word)];
    std::memcpy(bytes, at, sizeof(Word));
    if (swap)
        for (size_t k = 0; k < sizeof(Word) / 2; ++k) std::swap(bytes[k], bytes[sizeof(Word) - 1 - k]);
    Word word;
    std::memcpy(&word, bytes, sizeof(Word));
    return word;
}

// A float's conversion to an integer is undefined past the integer's range: such values
// (and NaN) become -1, which every reader refuses as a point index.
template <typename Out, typename Stored>
static Out castValue(Stored value)
{
    if constexpr (std::is_integral_v<Out> && std::is_floating_point_v<Stored>)
        return value >= Stored(-9.2e18) && value <= Stored(9.2e18) ? Out(value) : Out(-1);
    else
        return Out(value);
}

// One loop per stored type, so the compiler keeps each tight.
template <typename Stored, typename Out>
static void convertAs(const unsigned char* bytes, int64_t count, bool swap, Out* out)
{
    for (int64_t k = 0; k < count; ++k)
        out[k] = castValue<Out>(loadWord<Stored>(bytes + k * int64_t(sizeof(Stored)), swap));
}

template <typename Out>
static void convertValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, Out* out)
{
    const bool swap = bigEndian == isLittleEndianMachine();
    switch (type.kind * 16 + type.size) {
    case VTK_VALUE_SIGNED * 16 + 1: return convertAs<int8_t>(bytes, count, swap, out);
    case VTK_VALUE_SIGNED * 16 + 2: return convertAs<int16_t>(bytes, count, swap, out);
    case VTK_VALUE_SIGNED * 16 + 4: return convertAs<int32_t>(bytes, count, swap, out);
    case VTK_VALUE_SIGNED * 16 + 8: return convertAs<int64_t>(bytes, count, swap, out);
    case VTK_VALUE_UNSIGNED * 16 + 1: return convertAs<uint8_t>(bytes, count, swap, out);
    case VTK_VALUE_UNSIGNED * 16 + 2: return convertAs<uint16_t>(bytes, count, swap, out);
    case VTK_VALUE_UNSIGNED * 16 + 4: return convertAs<uint32_t>(bytes, count, swap, out);
    case VTK_VALUE_UNSIGNED * 16 + 8: return convertAs<uint64_t>(bytes, count, swap, out);
    case VTK_VALUE_FLOAT * 16 + 4: return convertAs<float>(bytes, count, swap, out);
    default: return convertAs<double>(bytes, count, swap, out);
    }
}

void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, double* out)
{
    convertValues(bytes, count, type, bigEndian, out);
}

void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, int64_t* out)
{
    convertValues(bytes, count, type, bigEndian, out);
}

void convertVtkValues(const unsigned char* bytes, int64_t count, VtkValueType type, bool bigEndian, float* out)
{
    convertValues(bytes, count, type, bigEndian, out);
}

static bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
}

template <typename Number>
static int64_t scanNumbers(const char*& at, const char* end, int64_t count, Number* out)
{
    for (int64_t k = 0; k < count; ++k) {
        while (at < end && isSpace(*at)) ++at;
        const char* start = at < end && *at == '+' ? at + 1 : at;  // from_chars takes no plus sign
        const std::from_chars_result read = std::from_chars(start, end, out[k]);
        // a number too large for its type is refused like a word
        if (read.ec != std::errc() || read.ptr == start) return k;
        at = read.ptr;
    }
    return count;
}

int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, double* out)
{
    return scanNumbers(at, end, count, out);
}

int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, int64_t* out)
{
    return scanNumbers(at, end, count, out);
}

int64_t scanVtkNumbers(const char*& at, const char* end, int64_t count, float* out)
{
    return scanNumbers(at, end, count, out);
}
