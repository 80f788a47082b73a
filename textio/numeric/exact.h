// The exact conversions between decimal numbers and binary values of every format. A binary
// value is exact: significand * 2^exponent. Its decimal digits are its exact value rounded half
// to even, at any precision; a decimal number goes to the format's nearest encoding, ties to even
// (overflow to infinity, gradual underflow), whatever its number of digits.
//
// Each conversion first computes with a 192-bit approximation of a power of ten and a bound on
// its error; where that bound cannot prove the rounding, an exact comparison with the rounding
// boundary in question decides, in big integers (the powers of five built from a small table,
// the two sides compared limb by limb). Every digit of a value comes from big integers too.
//
// Worked examples (from the tests):
//   significantDigits({1, -24}, 5, d)         d = "59605", returns -7     (2^-24 = 5.9604645e-8)
//   fixedDigits({5, -1}, 0, d)                d = "2", returns 1          (2.5: a tie, to even)
//   allDigits({1, -3}, d)                     d = "125", returns 0        (0.125)
//   floorOfScaled({25, -2}, 2, f, x)          f = 625, x = true           (6.25 * 10^2)
//   fromDecimal(Binary16::format, "65520")    0x7C00, inexact, overflow   (the midpoint to 2^16)
//   fromDecimal(Bfloat16::format, "1.00390625") 0x3F80, inexact           (a tie, to even)
#pragma once

#include <string>

#include "textio/numeric/big_unsigned.h"
#include "textio/numeric/decimal_digits.h"
#include "textio/numeric/format.h"
#include "textio/numeric/word.h"

namespace realbits::numeric {

// A positive binary value, significand * 2^exponent, with 0 < significand < 2^126.
struct BinaryValue {
    uint128 significand;
    int exponent;
};

// The first n >= 1 significant digits of v, rounded half to even: writes them to `digits` and
// returns q with v about 0.d1 d2 ... dn * 10^q (a carry out of the first digit gives 100... and
// a q one larger).
int significantDigits(BinaryValue v, int n, char* digits);

// v rounded half to even at `places` >= 0 digits after the point: `digits` receives the integer
// part without leading zeros (nothing for 0) and the places; returns the number of integer
// digits. A significand of 0 stands for the value 0.
int fixedDigits(BinaryValue v, int places, std::string& digits);

// floor(v * 10^s) and whether that is v * 10^s itself, from the approximate powers of ten alone:
// true where they settle it (nearly always) and the floor is below 2^126, false otherwise (then
// an exact computation must give it).
bool floorOfScaled(BinaryValue v, long long s, uint128& floor, bool& exact);

// Every significant digit of v, from the first nonzero one to the last: returns q with
// v = 0.d1 d2 ... * 10^q exactly.
int allDigits(BinaryValue v, std::string& digits);
// The same for n * 2^exponent with any integer n > 0.
long long allDigits(const BigUnsigned& n, long long exponent, std::string& digits);

// The encoding nearest to a positive decimal number (leading nonzero) in format f, without its
// sign, and what the rounding did: inexact, overflowed to infinity, or tiny (the exact value
// below the smallest normal magnitude, nonzero) and inexact.
struct DecimalRounding {
    uint128 encoding;
    bool inexact;
    bool overflow;
    bool underflow;
};
DecimalRounding fromDecimal(const Format& f, const DecimalDigits& number);

// The encoding alone, without deciding the flags (the reader's path).
uint128 nearestEncoding(const Format& f, const DecimalDigits& number);

// The significant digits of a decimal number beyond which the rest only matters as "more": every
// rounding boundary of the format (a point halfway between two neighbours) has at most this many
// significant digits, so a number cut after more digits than that, with a nonzero digit appended
// where the cut dropped one, rounds as the whole number does. The boundary with the most digits
// lies just below the smallest normal magnitude: 1 - subnormalExponent places after the point, of
// which at least floor((-subnormalExponent - precision) * log10 2) are leading zeros; above 1 the
// boundaries have at most the digits of the largest finite value's integer part and of a fraction
// of precision bits. (binary32: 116, binary64: 771, binary128: 11,567.)
constexpr long long maxExactDigits(const Format& f) {
    long long below =
        2 - f.subnormalExponent - floorLog10OfPowerOfTwo(-f.subnormalExponent - f.precision);
    long long above = floorLog10OfPowerOfTwo(f.maxExponent + 1) + 2 + f.precision;
    return (below > above ? below : above) + 2;
}
static_assert(maxExactDigits(Binary128::format) >= 11564);
static_assert(maxExactDigits(Binary64::format) >= 768);
static_assert(maxExactDigits(Binary32::format) >= 113);

}  // namespace realbits::numeric
