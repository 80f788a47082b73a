// A decimal number as the reader has taken it apart, for the conversions into every format.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/numeric/word.h"

namespace realbits::numeric {

// A positive decimal number: its first significant digits gathered into one integer, and where
// all of its digits stand for the exact step. The answer "12.50e1" gives leading 1250, count 4,
// exponent -1, exact, mantissa "12.50", first 0, significant 3 (125 = 1250 * 10^-1).
struct DecimalDigits {
    // The first `count` significant digits (at most 38) and the exponent that goes with them:
    // the number is leading * 10^exponent, plus less than one unit of that last digit when
    // `exact` is false (nonzero digits follow).
    uint128 leading = 0;
    int count = 0;
    long long exponent = 0;
    bool exact = true;
    // Every digit of the number, with at most one point: the first significant one stands at
    // `first`, and `significant` digits from there on (the point not counted) reach its last
    // nonzero digit.
    std::string_view mantissa;
    std::size_t first = 0;
    long long significant = 0;
    // The number as written after its sign, when it is in a form that the platform's binary32
    // and binary64 conversions read as it stands (digits, a point, no exponent or one after E);
    // empty otherwise.
    std::string_view platformText;
};

}  // namespace realbits::numeric
