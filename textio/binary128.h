// The program's own exact conversions between binary128 and decimal. Each first computes with a
// 192-bit approximation of a power of ten and a bound on its error; where that bound cannot
// prove the rounding (to nearest, ties to even, on the exact value), an exact comparison with the
// rounding boundary in question decides, in big-integer arithmetic of its own. Decimal to binary
// takes numbers of any length; binary to decimal gives up to 38 digits, and declines beyond that,
// so that the caller takes the platform's conversion (the program never asks for more than 34).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/numeric/numeric.h"

namespace realbits::textio::binary128 {

// A decimal number as the reader has taken it apart: its first significant digits, and where the
// rest of them stands for the exact step.
struct DecimalDigits {
    // The first `count` significant digits (at most 38) and the exponent that goes with them:
    // the number is leading * 10^exponent, plus less than one unit of that last digit when
    // `exact` is false (nonzero digits follow).
    numeric::uint128 leading = 0;
    int count = 0;
    long long exponent = 0;
    bool exact = true;
    // Every digit of the number, with at most one point: the first significant one stands at
    // `first`, and `significant` digits from there on (the point not counted) reach its last
    // nonzero digit.
    std::string_view mantissa;
    std::size_t first = 0;
    long long significant = 0;
};

// The first n significant digits of |x| (finite, nonzero; n at most 38): writes them to `digits`
// and returns q with |x| about 0.d1...dn * 10^q; false when declined (n above 38).
bool significantDigits(real16 x, int n, char* digits, int& q);

// |x| (finite) rounded at `places` digits after the point, as the integer digits (none for 0)
// followed by the places; integerDigits receives their count. False when declined: more than 40
// places, or more than 38 digits in all.
bool fixedDigits(real16 x, int places, std::string& digits, int& integerDigits);

// The binary128 value nearest to a positive decimal number (leading nonzero), ties to even;
// beyond the largest finite value it is infinity, below half the smallest subnormal zero.
real16 fromDecimal(const DecimalDigits& number);

// How many conversions the callers had to hand to the platform's library so far (binary to
// decimal beyond 38 digits); a test of every field the program writes shows it stays 0.
std::uint64_t declined();
void noteDeclined();

}  // namespace realbits::textio::binary128
