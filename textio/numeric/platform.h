// The platform's own conversions between decimal text and binary32, binary64 and binary128,
// each correctly rounded (to nearest, ties to even, on the exact value): the standard library's
// std::to_chars and std::from_chars, or the C library's printf and strtod family, and for
// binary128 whichever library the build chose. Inside the numeric module these are the fast
// paths of REAL(4) and REAL(8); the tests use them to make values from texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/numeric/real16.h"

namespace realbits::numeric {

// Decimal to binary. `text` is an unsigned decimal number: digits with at most one point, then
// optionally "e" and a signed decimal exponent (the caller has checked it). The result is the
// nearest value of the kind, ties to even; a value beyond the largest finite one gives infinity,
// one below half the smallest subnormal gives zero.
void decimalToBinary(std::string_view text, float& result);
void decimalToBinary(std::string_view text, double& result);
void decimalToBinary(std::string_view text, real16& result);

// Binary to decimal, exact and rounded half to even, of |x| for a finite x, without a sign:
// scientific writes "d.ddd...e+XX" with `precision` digits after the point (no point for 0), fixed
// writes "iii.fff" with `places` digits after the point (no point for 0). Each returns the length
// written into `buffer`, which must hold the text and a NUL.
std::size_t scientific(float x, int precision, char* buffer, std::size_t size);
std::size_t scientific(double x, int precision, char* buffer, std::size_t size);
std::size_t scientific(real16 x, int precision, char* buffer, std::size_t size);
std::size_t fixed(float x, int places, char* buffer, std::size_t size);
std::size_t fixed(double x, int places, char* buffer, std::size_t size);
std::size_t fixed(real16 x, int places, char* buffer, std::size_t size);

}  // namespace realbits::numeric
