// binary128 through libquadmath, where that is the platform's binary128 library (mingw-w64).
#include <quadmath.h>

#include <string>

#include "textio/numeric/numeric.h"
#include "textio/numeric/platform.h"
#include "textio/numeric/printed_length.h"

namespace realbits::numeric {
namespace {

// A precision of 3 writes 1.5 as 1.500e+00, nine characters: size must be at least 10 for the NUL,
// and with 9 the result is 0.
std::size_t format(real16 x, const char* form, int digits, char* buffer, std::size_t size) {
    return printedLength(quadmath_snprintf(buffer, size, form, digits, magnitude(x)), size);
}

}  // namespace

void decimalToBinary(std::string_view text, real16& result) {
    // The view may end without a NUL, and strtoflt128 would read on past it.
    std::string c(text);
    result = strtoflt128(c.c_str(), nullptr);
}

std::size_t scientific(real16 x, int precision, char* buffer, std::size_t size) {
    return format(x, "%.*Qe", precision, buffer, size);
}
std::size_t fixed(real16 x, int places, char* buffer, std::size_t size) {
    return format(x, "%.*Qf", places, buffer, size);
}

real16 scaleByPowerOfTwo(real16 x, int exponent) {
    return ldexpq(x, exponent);
}
// For 8 the result is 0.5 and the exponent 4, as 0.5 * 2^4 = 8.
real16 fractionAndExponent(real16 x, int& exponent) {
    exponent = 0;
    return frexpq(x, &exponent);
}
real16 log10(real16 x) {
    return log10q(x);
}

}  // namespace realbits::numeric
