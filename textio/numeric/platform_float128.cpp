// binary128 through the C library's own _Float128 functions (glibc).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/numeric/numeric.h"
#include "textio/numeric/platform.h"
#include "textio/numeric/printed_length.h"

#if !(defined(__HAVE_FLOAT128) && __HAVE_FLOAT128)
// The C library has the functions, but its headers declare them only for compilers they know to
// support the type.
extern "C" {
__float128 strtof128(const char* text, char** end) noexcept;
int strfromf128(char* buffer, std::size_t size, const char* format, __float128 x) noexcept;
__float128 log10f128(__float128 x) noexcept;
__float128 ldexpf128(__float128 x, int exponent) noexcept;
__float128 frexpf128(__float128 x, int* exponent) noexcept;
}
#endif

namespace realbits::numeric {
namespace {

std::size_t format(real16 x, char conversion, int digits, char* buffer, std::size_t size) {
    // strfromf128 takes no "*" precision: the format is written first.
    char text[16];
    std::snprintf(text, sizeof text, "%%.%d%c", digits, conversion);
    return printedLength(strfromf128(buffer, size, text, magnitude(x)), size);
}

}  // namespace

void decimalToBinary(std::string_view text, real16& result) {
    std::string c(text);
    result = strtof128(c.c_str(), nullptr);
}

std::size_t scientific(real16 x, int precision, char* buffer, std::size_t size) {
    return format(x, 'e', precision, buffer, size);
}
std::size_t fixed(real16 x, int places, char* buffer, std::size_t size) {
    return format(x, 'f', places, buffer, size);
}

real16 scaleByPowerOfTwo(real16 x, int exponent) {
    return ldexpf128(x, exponent);
}
real16 fractionAndExponent(real16 x, int& exponent) {
    exponent = 0;
    return frexpf128(x, &exponent);
}
real16 log10(real16 x) {
    return log10f128(x);
}

}  // namespace realbits::numeric
