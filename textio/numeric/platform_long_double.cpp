// binary128 as long double, where long double is binary128 (aarch64 Linux, WebAssembly).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/numeric/numeric.h"
#include "textio/numeric/platform.h"
#include "textio/numeric/printed_length.h"

namespace realbits::numeric {

// An 80-bit x87 long double also takes 16 bytes on x86-64 and would pass the size check of real16;
// its 64-bit mantissa is what fails here.
static_assert(LDBL_MANT_DIG == Binary128::format.precision, "long double is not binary128 here");

namespace {

std::size_t format(real16 x, const char* form, int digits, char* buffer, std::size_t size) {
    return printedLength(std::snprintf(buffer, size, form, digits, magnitude(x)), size);
}

}  // namespace

void decimalToBinary(std::string_view text, real16& result) {
    // strtold reads up to a NUL, which a string_view need not have.
    std::string c(text);
    result = std::strtold(c.c_str(), nullptr);
}

std::size_t scientific(real16 x, int precision, char* buffer, std::size_t size) {
    return format(x, "%.*Le", precision, buffer, size);
}
std::size_t fixed(real16 x, int places, char* buffer, std::size_t size) {
    return format(x, "%.*Lf", places, buffer, size);
}

real16 scaleByPowerOfTwo(real16 x, int exponent) {
    return std::ldexp(x, exponent);
}
real16 fractionAndExponent(real16 x, int& exponent) {
    // frexp leaves the exponent unspecified for an infinity or a NaN, so it starts from a known
    // value.
    exponent = 0;
    return std::frexp(x, &exponent);
}
real16 log10(real16 x) {
    return std::log10(x);
}

}  // namespace realbits::numeric
