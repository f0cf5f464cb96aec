// A scanner of decimal integers and floating-point numbers that accepts exactly what scanf's
// %d, %f and %lf accept, stops where they stop, and converts with std::from_chars.
#include "surface/number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Digits of an integer that cannot reach a long's limits: 18 where long has 64 bits, 9 where
// it has 32 (10^digits10 - 1 never exceeds the largest long).
constexpr int MAX_UNCHECKED_DIGITS = std::numeric_limits<long>::digits10;
// The plain-decimal fast path is exact while the digits fit a double's 53-bit mantissa and
// the point moves them by a power of ten that a double holds exactly.
constexpr uint64_t MAX_EXACT_MANTISSA = uint64_t(1) << 53;
constexpr int MAX_EXACT_POWER_OF_TEN = 22;
constexpr int MAX_PLAIN_DIGITS = 19;  // 10^19 - 1 still fits 64 bits

static const double POWERS_OF_TEN[MAX_EXACT_POWER_OF_TEN + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

    // glibc reads the digits with strtol: a long, saturated at its limits. The first
    // MAX_UNCHECKED_DIGITS stay below either limit, so only a longer number needs the
    // saturating steps.
    const char* const unchecked = end - p > MAX_UNCHECKED_DIGITS ? p + MAX_UNCHECKED_DIGITS : end;
    uint64_t magnitude = 0;
    for (; p < unchecked && isDecimalDigit(*p); ++p) magnitude = magnitude * 10 + unsigned(*p - '0');
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<long>::max()) + 1
                                    : uint64_t(std::numeric_limits<long>::max());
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

// A double rounds to the same float as the exact decimal it was rounded from, unless it lies
// exactly halfway between two floats: then the decimal may have been on either side.
static bool roundsLikeDecimal(double value, float)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t belowFloatPrecision = (uint64_t(1) << 29) - 1;
    return (bits & belowFloatPrecision) != uint64_t(1) << 28;
}

static bool roundsLikeDecimal(double, double)
{
    return true;
}

// The common case of a text surface, digits with an optional point and no exponent, converted
// without from_chars when the result is certain to be the correctly rounded one: the digits
// and the power of ten are exact doubles, so one division rounds correctly. Anything else,
// or nothing at all, returns false and leaves p where it was.
template <typename Real>
static bool scanPlainDecimal(const char*& p, const char* end, Real& magnitude)
{
    const char* q = p;
    uint64_t mantissa = 0;
    int digits = 0, fractionDigits = 0;
    for (; q < end && isDecimalDigit(*q) && digits < MAX_PLAIN_DIGITS; ++q, ++digits)
        mantissa = mantissa * 10 + unsigned(*q - '0');
    if (q < end && *q == '.') {
        for (++q; q < end && isDecimalDigit(*q) && digits < MAX_PLAIN_DIGITS; ++q, ++digits, ++fractionDigits)
            mantissa = mantissa * 10 + unsigned(*q - '0');
    }
    // an exponent, hexadecimal digits or more digits than counted are the general path's
    const char next = q < end ? lowerCase(*q) : ' ';
    if (digits == 0 || next == 'e' || next == 'x' || isDecimalDigit(next)) return false;
    if (mantissa > MAX_EXACT_MANTISSA || fractionDigits > MAX_EXACT_POWER_OF_TEN) return false;
    const double value = double(mantissa) / POWERS_OF_TEN[fractionDigits];
    if (!roundsLikeDecimal(value, Real())) return false;
    magnitude = Real(value);
    p = q;
    return true;
}

// "nan", "inf" and "infinity" in any case; "infinity" must be whole once "infi" is seen, and
// "nan" takes no parenthesised tail.
template <typename Real>
static bool scanSpecialValue(const char*& p, const char* end, Real& magnitude)
{
    if (startsWithWord(p, end, "nan")) {
        magnitude = std::numeric_limits<Real>::quiet_NaN();
        p += 3;
        return true;
    }
    if (!startsWithWord(p, end, "inf")) return false;
    magnitude = std::numeric_limits<Real>::infinity();
    p += 3;
    if (p < end && lowerCase(*p) == 'i') {
        if (!startsWithWord(p, end, "inity")) return false;
        p += 5;
    }
    return true;
}

// Decimal or hexadecimal digits with any point and exponent, as glibc's conversion takes them.
template <typename Real>
static bool scanNumberText(const char*& p, const char* end, Real& magnitude)
{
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
    return true;
}

template <typename Real>
static bool scanReal(const char*& p, const char* end, Real& value)
{
    skipSpace(p, end);
    const bool negative = takeSign(p, end);
    if (p >= end) return false;

    Real magnitude = 0;
    const bool special = lowerCase(*p) == 'n' || lowerCase(*p) == 'i';
    const bool scanned = scanPlainDecimal(p, end, magnitude) ||
                         (special ? scanSpecialValue(p, end, magnitude) : scanNumberText(p, end, magnitude));
    if (!scanned) return false;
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

const char* skipWhiteSpace(const char* p, const char* end)
{
    skipSpace(p, end);
    return p;
}

static unsigned hexDigitValue(char c)
{
    return isDecimalDigit(c) ? unsigned(c - '0') : unsigned(lowerCase(c) - 'a' + 10);
}

bool scanTrueColor(const char*& p, const char* end, uint32_t& rgba)
{
    constexpr int RGB_DIGITS = 6, RGBA_DIGITS = 8;
    skipSpace(p, end);
    if (end - p < 2 || p[0] != '0' || lowerCase(p[1]) != 'x') return false;
    const char* digits = p + 2;
    const char* q = digits;
    uint32_t word = 0;
    // a ninth digit makes the count wrong whatever follows, so counting stops there
    for (; q < end && isHexDigit(*q) && q - digits <= RGBA_DIGITS; ++q) word = word << 4 | hexDigitValue(*q);
    const int64_t count = q - digits;
    if (count != RGB_DIGITS && count != RGBA_DIGITS) return false;
    rgba = count == RGB_DIGITS ? word << 8 | 0xFF : word;
    p = q;
    return true;
}
