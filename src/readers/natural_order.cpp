// Natural order: digit runs compared as numbers, so that step2 comes before step10.
#include "readers/readers.h"

#include <cstring>

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Compares the digit runs at a and b as numbers: leading zeros aside, the longer run is the
// larger number, and runs of one length compare digit by digit. Moves both past their runs.
static int compareDigitRuns(const char*& a, const char*& b)
{
    while (*a == '0' && isDigit(a[1])) ++a;
    while (*b == '0' && isDigit(b[1])) ++b;
    const char* aStart = a;
    const char* bStart = b;
    while (isDigit(*a)) ++a;
    while (isDigit(*b)) ++b;
    if (a - aStart != b - bStart) return a - aStart < b - bStart ? -1 : 1;
    return std::strncmp(aStart, bStart, size_t(a - aStart));
}

bool isNaturallyBefore(const std::string& first, const std::string& second)
{
    const char* a = first.c_str();
    const char* b = second.c_str();
    while (*a && *b) {
        if (isDigit(*a) && isDigit(*b)) {
            const int order = compareDigitRuns(a, b);
            if (order != 0) return order < 0;
        } else {
            if (*a != *b) return (unsigned char)*a < (unsigned char)*b;
            ++a, ++b;
        }
    }
    if (*a || *b) return *b != '\0';
    return first < second;  // f01 and f1 are equal as numbers; keep one order for them
}
