// Reading numbers from a span of text exactly as the C library's scanf reads %d, %f and %lf,
// without the cost of sscanf: no locale, no format string, no copy of the text.
#pragma once

#include <cstdint>

// Each reader skips leading white space, converts one number from [p, end) and moves p past
// the characters scanf would consume. On a mismatch it returns false and leaves value alone,
// as scanf leaves its argument; p is then of no further use. A zero byte ends the text as
// it ends a C string.

// %d: an optional sign and decimal digits. Out of range, the digits are taken as a `long`,
// saturated, and its low 32 bits kept, as glibc does: 2147483648 reads as -2147483648.
bool scanInt(const char*& p, const char* end, int& value);

// %f and %lf: decimal or 0x-hexadecimal digits with an optional point and exponent, inf,
// infinity and nan in any case, each with an optional sign. Like glibc, an exponent marker
// without digits ("1e", "1e+") is consumed and ignored, and too large a value reads as inf.
bool scanFloat(const char*& p, const char* end, float& value);
bool scanDouble(const char*& p, const char* end, double& value);

// As sscanf with `count` "%lf" directives: the number of values stored, or -1 when nothing
// but white space comes before the first.
int scanDoubles(const char* p, const char* end, double* values, int count);

// Where the white space at p ends: the first other character, or end.
const char* skipWhiteSpace(const char* p, const char* end);

// A true colour: white space, then 0x or 0X and exactly six hexadecimal digits RRGGBB (alpha
// FF) or eight RRGGBBAA, of either case, as the word 0xRRGGBBAA. Any other text is a mismatch.
bool scanTrueColor(const char*& p, const char* end, uint32_t& rgba);
