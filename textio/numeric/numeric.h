// The numbers of the program, behind one interface: the exact conversions between decimal and
// binary32, binary64 and binary128 that the reader, the field editor and the report use, the
// platform's arithmetic on those kinds, and (exact.h, format.h) the exact conversions of every
// format the program describes. This module is the only code that knows which type holds a
// binary128 value and which library converts and computes with it; the build picks one:
//   - the C library's own binary128 functions (glibc's _Float128 functions),
//   - long double and its functions where long double is binary128 (aarch64 Linux, WebAssembly),
//   - libquadmath where that is the platform's library (mingw-w64).
// Every conversion here is correctly rounded (to nearest, ties to even, on the exact value); the
// tests hold each build to that against exact references.
//
// Worked examples (from the tests):
//   significantDigits(0.1f, 9, d)      d = "100000001", returns 0    (0.100000001 * 10^0)
//   significantDigits(9.96, 2, d)      d = "10", returns 2    (9.96 rounds up to 10)
//   fixedDigits(2.5, 0, d)             d = "2", returns 1     (a tie goes to the even digit)
//   fixedDigits(real16(0.375), 2, d)   d = "38", returns 0    (0.375 rounds to .38, even)
//   fromDecimal of 1e-50 into a float gives +0, of 3.4028235e38 the largest finite float
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/numeric/decimal_digits.h"
#include "textio/numeric/exact.h"
#include "textio/numeric/format.h"
#include "textio/numeric/real16.h"
#include "textio/numeric/word.h"

namespace realbits::numeric {

// The encoding of a binary128 value and back.
inline uint128 bitsOf(real16 x) {
    return std::bit_cast<uint128>(x);
}
inline real16 fromBits(uint128 bits) {
    return std::bit_cast<real16>(bits);
}

// ----- decimal digits of a value -----

// For a finite nonzero x: writes the first n >= 1 significant digits of |x|, rounded half to
// even on the exact value, to `digits` and returns q such that |x| is about 0.d1 d2 ... dn * 10^q
// (a carry out of the first digit, as 9.9995 to four digits, gives 1000 and a q one larger).
int significantDigits(float x, int n, char* digits);
int significantDigits(double x, int n, char* digits);
int significantDigits(real16 x, int n, char* digits);

// For a finite x: |x| rounded at `places` digits after the point. `digits` receives the integer
// part without leading zeros (nothing for an integer part of 0) followed by the `places` digits
// after the point; the result is the number of integer digits.
int fixedDigits(float x, int places, std::string& digits);
int fixedDigits(double x, int places, std::string& digits);
int fixedDigits(real16 x, int places, std::string& digits);

// ----- a value from decimal digits -----

// The value of the kind nearest to a positive decimal number (leading nonzero), ties to even:
// beyond the largest finite value it is infinity, below half the smallest subnormal zero.
void fromDecimal(const DecimalDigits& number, float& result);
void fromDecimal(const DecimalDigits& number, double& result);
void fromDecimal(const DecimalDigits& number, real16& result);

// ----- arithmetic of the platform -----

// x * 2^exponent, exact where the result is representable (a scaling, not a power function).
real16 scaleByPowerOfTwo(real16 x, int exponent);
inline double scaleByPowerOfTwo(double x, int exponent) {
    return std::ldexp(x, exponent);
}
inline float scaleByPowerOfTwo(float x, int exponent) {
    return std::ldexp(x, exponent);
}

// f with 0.5 <= |f| < 1 and x = f * 2^exponent, for a finite nonzero x (x itself, and exponent 0,
// for zeros, infinities and NaNs).
real16 fractionAndExponent(real16 x, int& exponent);
inline double fractionAndExponent(double x, int& exponent) {
    return std::frexp(x, &exponent);
}
inline float fractionAndExponent(float x, int& exponent) {
    return std::frexp(x, &exponent);
}

// The base-10 logarithm of a positive value, as the platform's library computes it (within a few
// units of the last place).
real16 log10(real16 x);

// ----- classes and sign, from the encoding -----

inline constexpr uint128 kSignBit16 = Binary128::format.signMask;
inline constexpr uint128 kExponentField16 = Binary128::format.exponentMask;
inline bool isNaN(real16 x) {
    uint128 bits = bitsOf(x) & ~kSignBit16;
    return bits > kExponentField16;
}
inline bool isInfinite(real16 x) {
    return (bitsOf(x) & ~kSignBit16) == kExponentField16;
}
inline bool signBit(real16 x) {
    return (bitsOf(x) & kSignBit16) != 0;
}
inline bool isZero(real16 x) {
    return (bitsOf(x) & ~kSignBit16) == 0;
}
inline real16 infinity16() {
    return fromBits(kExponentField16);
}
inline real16 magnitude(real16 x) {
    return fromBits(bitsOf(x) & ~kSignBit16);
}
template <class T>
bool isNaN(T x) {
    return std::isnan(x);
}
template <class T>
bool isInfinite(T x) {
    return std::isinf(x);
}
template <class T>
bool signBit(T x) {
    return std::signbit(x);
}
template <class T>
bool isZero(T x) {
    return x == 0;
}
template <class T>
T magnitude(T x) {
    return std::fabs(x);
}

}  // namespace realbits::numeric
