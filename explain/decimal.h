// Exact decimal numbers as the explanations hold and write them: the significant digits of a
// value and the place of its point, whole or cut after a number of digits. Sums and halves of
// whole ones are formed digit by digit, so that the neighbours and interval ends of a value cost
// as much as writing them.
//
//   0.1 stored in binary64       digits "1000000000000000055511151231257827021181583404541015625",
//                                exponent 0:
//                                0.1000000000000000055511151231257827021181583404541015625
//   its next value up            add(x, ulp), the ulp 2^-56 =
//   0.00000000000000001387778780781445675529539585113525390625 written
//   "0.1000000000000000055511151231257827021181583404541015625" the smallest binary16 value
//   "5.9604644775390625e-8" cut after 3 digits           "5.96...e-8" (3 of 17 significant digits)
#pragma once

#include <string>
#include <string_view>

#include "textio/numeric/exact.h"

namespace realbits::explain {

// (-1)^negative * 0.d1 d2 d3 ... * 10^exponent, d1 nonzero; zero has no digits.
struct Decimal {
    bool negative = false;
    std::string digits;      // without leading or trailing zeros
    long long exponent = 0;  // of the place just before the first digit
    bool ends = true;        // the expansion ends (false: it goes on for ever)
    bool complete = true;    // `digits` holds every digit of it
    // The number of significant digits in all, when the expansion ends (its digits' count when
    // complete).
    long long total = 0;

    bool isZero() const { return digits.empty() && complete; }
};

// Every digit of (-1)^negative * significand * 2^exponent (a significand of 0 is zero), from the
// numeric module; the significand below 2^126.
Decimal digitsOfBinary(bool negative, numeric::uint128 significand, int exponent);

// The sum and the difference of two complete decimals, and one half of one; complete.
Decimal add(const Decimal& a, const Decimal& b);
Decimal subtract(const Decimal& a, const Decimal& b);
Decimal half(const Decimal& a);
Decimal negated(Decimal a);

// The sign of a - b, for complete decimals.
int compare(const Decimal& a, const Decimal& b);

// The first `count` digits of a complete decimal, the rest dropped (towards zero); the decimal
// itself when it has no more.
Decimal cut(const Decimal& a, long long count);

// The decimal as text: positional between 1e-7 and 1e21 ("0.1", "65504", "-0.000001"), otherwise
// in scientific notation ("5.9604644775390625e-8", "1.797...e308"); "..." after the last digit
// written where more digits follow. A cut before the point is always written in scientific
// notation, so that no digit seems to stand where it does not. With a `limit`, the first `limit`
// digits are written, as by cut.
std::string toText(const Decimal& a, long long limit = 0);

}  // namespace realbits::explain
