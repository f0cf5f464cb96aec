// A scanner of decimal integers and floating-point numbers that accepts exactly what scanf's
// %d, %f and %lf accept, stops where they stop, and converts with std::from_chars.
#include "surface/number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

static bool isScanSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');  // \t \n \v \f \r, as isspace in the C locale
}

static bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

static bool isHexDigit(char c)
{
    return isDecimalDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

static char lowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
}

static void skipSpace(const char*& p, const char* end)
{
    while (p < end && isScanSpace(*p)) ++p;
}

// Takes an optional sign; true when it was a minus.
static bool takeSign(const char*& p, const char* end)
{
    if (p < end && (*p == '+' || *p == '-')) return *p++ == '-';
    return false;
}

// True when [p, end) starts with `word`, compared without case.
static bool startsWithWord(const char* p, const char* end, const char* word)
{
    for (; *word; ++word, ++p) {
        if (p >= end || lowerCase(*p) != *word) return false;
    }
    return true;
}

bool scanInt(const char*& p, const char* end, int& value)
{
    skipSpace(p, end);
    const bool negative = takeSign(p, end);
    if (p >= end || !isDecimalDigit(*p)) return false;

    // glibc reads the digits with strtol: a long, saturated at its limits
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<long>::max()) + 1
                                    : uint64_t(std::numeric_limits<long>::max());
    uint64_t magnitude = 0;
    for (; p < end && isDecimalDigit(*p); ++p) {
        const unsigned digit = unsigned(*p - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    const uint64_t asLong = negative ? 0 - magnitude : magnitude;
    value = int(uint32_t(asLong));  // the store into an int keeps the low 32 bits
    return true;
}

// For a number that from_chars found out of range: whether its magnitude lies below one,
// so that it reads as zero rather than infinity. `bitsPerDigit` is 1 for decimal digits with
// a power-of-ten exponent and 4 for hexadecimal digits with a power-of-two exponent.
static bool isMagnitudeBelowOne(const char* p, const char* end, int bitsPerDigit)
{
    const char marker = bitsPerDigit == 1 ? 'e' : 'p';
    int64_t integerDigits = 0, fractionZeros = 0;
    for (; p < end && *p != '.' && lowerCase(*p) != marker; ++p) {
        if (integerDigits > 0 || *p != '0') ++integerDigits;
    }
    if (p < end && *p == '.') {
        for (++p; integerDigits == 0 && p < end && *p == '0'; ++p) ++fractionZeros;
    }
    while (p < end && lowerCase(*p) != marker) ++p;
    int64_t exponent = 0;
    bool negativeExponent = false;
    if (p < end) {
        ++p;
        negativeExponent = takeSign(p, end);
        for (; p < end && exponent < 1000000000; ++p) exponent = exponent * 10 + (*p - '0');
    }
    const int64_t leading = integerDigits > 0 ? (integerDigits - 1) * bitsPerDigit
                                              : -(fractionZeros + 1) * bitsPerDigit;
    return leading + (negativeExponent ? -exponent : exponent) < 0;
}

// The number text of glibc's float conversion: digits with at most one point, then an
// exponent marker only after a digit, a sign only right after the marker. Returns where the
// text stops and tells whether a mantissa digit was seen.
static const char* findFloatTextEnd(const char* p, const char* end, bool hex, bool& gotDigit)
{
    const char exponentMarker = hex ? 'p' : 'e';
    bool gotDot = false, gotExponent = false;
    gotDigit = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (isDecimalDigit(c) || (hex && !gotExponent && isHexDigit(c))) {
            gotDigit = true;
        } else if (gotExponent && lowerCase(p[-1]) == exponentMarker && (c == '+' || c == '-')) {
            // the exponent's sign
        } else if (gotDigit && !gotExponent && lowerCase(c) == exponentMarker) {
            gotExponent = gotDot = true;
        } else if (!gotDot && c == '.') {
            gotDot = true;
        } else {
            break;
        }
    }
    return p;
}

template <typename Real>
static bool scanReal(const char*& p, const char* end, Real& value)
{
    skipSpace(p, end);
    const bool negative = takeSign(p, end);
    if (p >= end) return false;

    Real magnitude = 0;
    if (lowerCase(*p) == 'n' || lowerCase(*p) == 'i') {
        // "infinity" must be whole once "infi" is seen; "nan" takes no parenthesised tail
        if (startsWithWord(p, end, "nan")) {
            magnitude = std::numeric_limits<Real>::quiet_NaN();
            p += 3;
        } else if (startsWithWord(p, end, "inf")) {
            magnitude = std::numeric_limits<Real>::infinity();
            p += 3;
            if (p < end && lowerCase(*p) == 'i') {
                if (!startsWithWord(p, end, "inity")) return false;
                p += 5;
            }
        } else {
            return false;
        }
    } else {
        const bool hex = *p == '0' && end - p >= 2 && lowerCase(p[1]) == 'x';
        const char* digits = hex ? p + 2 : p;
        bool gotDigit = false;
        const char* stop = findFloatTextEnd(digits, end, hex, gotDigit);
        // "0x" alone is no number, but "0x." reads as the 0 before the x, as strtod has it
        if (stop == digits || (!hex && !gotDigit)) return false;
        p = stop;
        if (gotDigit) {
            const std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
            const std::from_chars_result result = std::from_chars(digits, stop, magnitude, format);
            if (result.ec == std::errc::result_out_of_range)
                magnitude = isMagnitudeBelowOne(digits, stop, hex ? 4 : 1) ? Real(0) : std::numeric_limits<Real>::infinity();
        }
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool scanFloat(const char*& p, const char* end, float& value)
{
    return scanReal(p, end, value);
}

bool scanDouble(const char*& p, const char* end, double& value)
{
    return scanReal(p, end, value);
}

int scanDoubles(const char* p, const char* end, double* values, int count)
{
    skipSpace(p, end);
    if (p >= end || *p == '\0') return -1;
    int stored = 0;
    while (stored < count && scanDouble(p, end, values[stored])) ++stored;
    return stored;
}
