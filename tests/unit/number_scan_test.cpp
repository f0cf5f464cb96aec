// The number scanner against the C library's own sscanf, on spellings where the two could
// drift apart: they must agree on success, on the characters consumed and on every bit.
#include "surface/number_scan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The float test and the double test both walk this table, so an entry may be a limit for one type
// and plain for the other. 0x1p-150 is exactly half the smallest float and ties to zero, yet a
// double holds it without loss.
const char* const FLOAT_SPELLINGS[] = {
    "1", "-1", "+1", "+-1", "-+1", "-", "+", ".", "-.", "1.", ".5", "-.5", "0.", "-0", "00012",
    "1e", "1E", "1e5", "1E5", "1e05", "1e+", "1e-", "1e-2", "1ex", "1e+x", "1e+-2", "1.5e+x",
    "1..2", "1.e3", ".e3", "e5", "E5", "1e5.5", "1x", "1 2", "12abc",
    "0x", "0X", "0x1p3", "0X1P-2", "0x.8", "0x1p", "0x1p+", "0xg", "0x1.8p1x", "0x1e", "0x.p1",
    "0x1.p1", "0xp3", "-0x1p3", "-0x.", "0x1.fffffep127", "0x1p128", "0x1p-149", "0x1p-150",
    "0x1p-151", "0x1p99999", "0x0.0000001p-130", "0x1234567890abcdefp0",
    "inf", "INF", "-inf", "+Inf", "infinity", "INFINITY", "infinityx", "infin", "infi", "infx",
    "in", "i", "nan", "NAN", "-nan", "nan(123)", "nan(", "nanx", "na", "n",
    "1e400", "-1e400", "1e-50", "-1e-50", "1e-40", "1e-45", "1e-46", "3.4028235e38",
    "3.4028236e38", "1.7976931348623157e308", "1.8e308", "4.9e-324", "2e-324",
    "1e99999999999999999999", "1e-99999999999999999999", "0e99999", "0.000e-99999",
    "0.0000000000000000000000000000000000000000000000000001e-300",
    "123456789012345678901234567890123456789012345678901234567890e-30",
    "  1.5", "\t2.5", "\r3.5", "\n4.5", "\v\f5.5", " \t\r\n-6.5x", "", "   ", " x",
    "0.1", "0.2", "0.3", "1.00000001", "16777217", "9007199254740993", "2.5e-1,3",
};

// Several entries sit on either side of a power of two, such as 2147483647 and 2147483648. No
// expected values are listed, because the library's own answer is the reference.
const char* const INT_SPELLINGS[] = {
    "1", "-1", "+1", "+-1", "-", "+", "", "  ", "x", "007", "-007", "1e3", "1.5", "0x10",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "4294967297", "99999999999", "-99999999999", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "99999999999999999999",
    "-99999999999999999999", "000000000000000000000000042", "  \t\r42x", "\n\v\f-3", "12 34",
};

// sscanf's verdict on one conversion: whether it stored, the characters it took, the value.
template <typename Number>
bool libraryScan(const char* text, const char* format, Number& value, int& consumed)
{
    // Stays -1 when the conversion fails, since sscanf reaches %n only after the number before it
    // has been stored.
    consumed = -1;
    const std::string withCount = std::string(format) + "%n";
    // %n does not add to the returned count, so one stored number gives exactly 1; a mismatch
    // gives 0 and exhausted input gives EOF.
    return std::sscanf(text, withCount.c_str(), &value, &consumed) == 1;
}

// Number appears in no argument the compiler could deduce it from, so callers name it, and it must
// fit the format: float with %f, double with %lf, int with %d.
template <typename Number, typename Scan>
void expectSameAsLibrary(const char* text, const char* format, Scan scan)
{
    // Both start from the same odd value, so a scanner that writes to its output before failing
    // shows up in the comparison below.
    Number expected = Number(-77), actual = Number(-77);
    int consumed = -1;
    const bool libraryStored = libraryScan(text, format, expected, consumed);
    const char* p = text;
    const bool stored = scan(p, text + std::strlen(text), actual);
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the next
    // spelling.
    ASSERT_EQ(stored, libraryStored) << format << " on '" << text << "'";
    if (!stored) {
        EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0) << "value touched on '" << text << "'";
        return;
    }
    // Skipped white space counts as consumed: "  1.5" must move p by 5, not 3.
    EXPECT_EQ(p - text, consumed) << format << " on '" << text << "'";
    // Comparing bytes tells -0 from 0 and lets a NaN match itself, neither of which == would do.
    EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
        << format << " on '" << text << "': " << actual << " vs " << expected;
}

}  // namespace

TEST(NumberScan, FloatsAsScanfReadsThem)
{
    for (const char* text : FLOAT_SPELLINGS) expectSameAsLibrary<float>(text, "%f", scanFloat);
}

TEST(NumberScan, DoublesAsScanfReadsThem)
{
    for (const char* text : FLOAT_SPELLINGS) expectSameAsLibrary<double>(text, "%lf", scanDouble);
}

TEST(NumberScan, IntsAsScanfReadsThemOverflowIncluded)
{
    for (const char* text : INT_SPELLINGS) expectSameAsLibrary<int>(text, "%d", scanInt);
}

TEST(NumberScan, StopsAtTheEndOfTheSpanNotTheString)
{
    // a record split in the middle of a number gives each part its own digits
    const char* text = "12345 6.25e10";
    const char* p = text;
    int whole = 0;
    // The span holds only "12", although more digits follow it in memory.
    ASSERT_TRUE(scanInt(p, text + 2, whole));
    EXPECT_EQ(whole, 12);
    EXPECT_EQ(p, text + 2);
    p = text + 6;
    float part = 0;
    // Offsets 6 to 11 hold "6.25e1", so the result is 62.5.
    ASSERT_TRUE(scanFloat(p, text + 12, part));
    EXPECT_EQ(part, 6.25e1f);  // the exponent's last digit lies beyond the span
    p = text;
    // An empty span must fail without looking at the '1' that p points to.
    EXPECT_FALSE(scanInt(p, text, whole));
}

TEST(NumberScan, ZeroByteEndsTheText)
{
    // An array rather than a pointer, so that sizeof counts past the inner zero: the span is the
    // four bytes 7, zero, space and 8.
    const char text[] = "7\0 8";
    const char* p = text;
    int first = 0, second = -5;
    ASSERT_TRUE(scanInt(p, text + sizeof text - 1, first));
    EXPECT_EQ(first, 7);
    // p now stands on the zero byte. Skipping it like white space would find the 8 and wrongly
    // succeed.
    EXPECT_FALSE(scanInt(p, text + sizeof text - 1, second));
    EXPECT_EQ(second, -5);
}

TEST(NumberScan, SeveralDoublesCountAsSscanfCounts)
{
    const char* const lines[] = {
        "", "   ", " \n", "x", " x", "-", "1", "1 2 3", "1 2 x 4", "1e 2", "1e+ 2", "1..2 3",
        "0x1p3 -inf nan 4", "1,2", " 1\t2\r\n3\n", "1 2 3 4 5 6", "inf infinity infin",
    };
    for (const char* line : lines) {
        // Slots beyond the count must keep their -1: "1 2 x 4" stores two values and leaves the
        // last two alone.
        double expected[4] = {-1, -1, -1, -1}, actual[4] = {-1, -1, -1, -1};
        const int libraryCount = std::sscanf(line, "%lf %lf %lf %lf", &expected[0], &expected[1],
                                             &expected[2], &expected[3]);
        const int count = scanDoubles(line, line + std::strlen(line), actual, 4);
        // The count has to match for blank lines too, where sscanf returns EOF, a negative number,
        // and not 0 as it does for "x".
        ASSERT_EQ(count, libraryCount) << "'" << line << "'";
        EXPECT_EQ(std::memcmp(actual, expected, sizeof actual), 0) << "'" << line << "'";
    }
}

namespace {

// Plain decimals of every length up to the fast path's limits and past them, the point at
// every place, from a fixed-seed generator; and decimals close to values halfway between two
// floats, where rounding to a double first and then to a float could go wrong.
std::vector<std::string> plainDecimalSpellings()
{
    std::vector<std::string> spellings;
    uint64_t state = 0x9e3779b97f4a7c15u;
    auto next = [&state] {
        // A xorshift step. The state must never be zero, because it would then stay zero; the
        // fixed seed makes a failing spelling come back on the next run.
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return state;
    };
    for (int round = 0; round < 20000; ++round) {
        const int digits = 1 + int(next() % 24);
        std::string text;
        for (int d = 0; d < digits; ++d) text += char('0' + next() % 10);
        // Ranges from 0 to digits + 1. With three digits, 0 gives ".123", 3 gives "123." and 4
        // leaves the number without a point.
        const size_t point = size_t(next() % (digits + 2));
        if (point <= text.size()) text.insert(point, ".");
        spellings.push_back(text);
    }
    // sixteen to nineteen decimals come within a double's rounding of a midpoint now and then
    for (float f = 1e-4f; f < 10; f *= 1.0001f) {
        // The midpoint of two neighbouring floats needs just one more bit than a float has, so the
        // double holds it exactly. Both arguments of nextafter must be floats, or it would step to
        // the next double instead.
        const double midpoint = (double(f) + double(std::nextafter(f, 2 * f))) / 2;
        // Cutting the midpoint to this many decimals can leave the text slightly above or below
        // it, and that tiny difference decides which float is right. The outer loop takes about
        // 115,000 steps, so each extra length here adds as many spellings.
        for (int decimals = 15; decimals <= 19; ++decimals) {
            char text[80];
            std::snprintf(text, sizeof text, "%.*f", decimals, midpoint);
            spellings.push_back(text);
        }
    }
    return spellings;
}

}  // namespace

TEST(NumberScan, PlainDecimalsAsScanfReadsThem)
{
    for (const std::string& text : plainDecimalSpellings()) {
        // Each text goes through both scanners, since a float can be rounded wrongly where the
        // double is right.
        expectSameAsLibrary<float>(text.c_str(), "%f", scanFloat);
        expectSameAsLibrary<double>(text.c_str(), "%lf", scanDouble);
    }
}

TEST(NumberScan, TrueColorIsSixOrEightHexadecimalDigitsAfterZeroX)
{
    // Six digits get an opaque alpha, so 0xff8000 becomes ff8000ff, while eight bring their own.
    // Five, seven or nine digits match nothing. The consumed count includes leading blanks: two of
    // them, the prefix and eight digits make 12.
    struct Case {
        const char* text;
        bool matches;
        uint32_t rgba;
        size_t consumed;
    } cases[] = {
        {"0xff8000", true, 0xff8000ffu, 8},
        {" \t0X2060Ff80 0.5", true, 0x2060ff80u, 12},
        {"0x00000000", true, 0, 10},
        {"0xff8000,", true, 0xff8000ffu, 8},
        {"0xfffff", false, 0, 0},
        {"0x1234567", false, 0, 0},
        {"0x123456789", false, 0, 0},
        {"0x", false, 0, 0},
        {"ff8000", false, 0, 0},
        {"12", false, 0, 0},
        {"0xgg0000", false, 0, 0},
        {"-0xff8000", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        uint32_t rgba = 7;
        EXPECT_EQ(scanTrueColor(p, c.text + std::strlen(c.text), rgba), c.matches) << c.text;
        if (!c.matches) {
            // A failed match must leave the 7 in place; where p ends up is not checked.
            EXPECT_EQ(rgba, 7u) << c.text;
            continue;
        }
        EXPECT_EQ(rgba, c.rgba) << c.text;
        EXPECT_EQ(size_t(p - c.text), c.consumed) << c.text;
    }
    // the text ends where its end says, even inside the digits
    const char* cut = "0xff800012";
    const char* p = cut;
    uint32_t rgba = 0;
    // Eight characters end the span after six digits, so alpha is ff; reading on to the string's
    // end would make it 12.
    EXPECT_TRUE(scanTrueColor(p, cut + 8, rgba));
    EXPECT_EQ(rgba, 0xff8000ffu);
}
