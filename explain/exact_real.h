// Exact real numbers for the explanations: the results of the operations, their errors and the
// ratios of errors. Each is c + s * sqrt(y) for rationals c and y >= 0 and s one of -1, 0, 1 (a
// square root and the distance of a rounded value from one need the root; everything else is a
// rational). A rational keeps its powers of two and ten apart from its integers, so that a value
// such as 10^-4000 * 2^16000 costs only what its digits need.
//
// From such a number the explanations take its rounding to a format (to nearest, ties to the
// even significand, with the IEEE exception flags it raises) and its decimal digits: all of them
// where they end, the first ones otherwise.
//
//   1/3 in binary32          0x3EAAAAAB, inexact; digits
//   0.3333333333333333333333333333333333333333... sqrt(2) - 0x1.6a09e667f3bcdp0 in binary64
//   -9.667293313452913037...e-17 ... (the root's error)
#pragma once

#include <cstdint>

#include "explain/decimal.h"
#include "textio/numeric/big_unsigned.h"
#include "textio/numeric/format.h"

namespace realbits::explain {

using numeric::BigUnsigned;
using numeric::uint128;

// (-1)^negative * num / den * 2^two * 10^ten, den > 0.
struct Rational {
    bool negative = false;
    BigUnsigned num;
    BigUnsigned den{1};
    long long two = 0;
    long long ten = 0;

    bool isZero() const { return num.isZero(); }
};

Rational binaryRational(bool negative, BigUnsigned significand, long long exponent);
Rational decimalRational(bool negative, BigUnsigned digits, long long exponent);
Rational operator-(Rational a);
Rational operator+(const Rational& a, const Rational& b);
Rational operator-(const Rational& a, const Rational& b);
Rational operator*(const Rational& a, const Rational& b);
// a / b for b nonzero.
Rational operator/(const Rational& a, const Rational& b);

// c + root * sqrt(y).
struct ExactReal {
    Rational c;
    int root = 0;  // -1, 0 or 1
    Rational y;    // y >= 0
};

ExactReal exactly(Rational r);
// sqrt(r) for r >= 0: a rational when r is the square of one.
ExactReal squareRootOf(const Rational& r);

// -1, 0 or 1 as v < 0, v = 0, v > 0.
int signOf(const ExactReal& v);

// floor(|v| * 2^two * 10^ten), and whether that is |v| * 2^two * 10^ten itself.
BigUnsigned floorScaled(const ExactReal& v, long long two, long long ten, bool& exact);

// Whether the decimal expansion of v ends (a rational whose reduced denominator has no prime
// factor but 2 and 5).
bool decimalEnds(const ExactReal& v);

// The decimal digits of v: every one where the expansion ends, otherwise the first `cutAt` with
// the rest dropped towards zero.
Decimal decimalOf(const ExactReal& v, long long cutAt);

// The rounding of v to format f: its encoding (a zero with the sign given, where v is 0) and
// the exception flags it raises. Tininess is detected before rounding: underflow is a nonzero
// value below the smallest normal magnitude whose rounding is inexact.
struct Flags {
    bool inexact = false;
    bool underflow = false;
    bool overflow = false;
    bool divideByZero = false;
    bool invalid = false;
};
struct Rounding {
    uint128 encoding;
    Flags flags;
};
Rounding roundToFormat(const numeric::Format& f, const ExactReal& v, bool negativeZero);

}  // namespace realbits::explain
