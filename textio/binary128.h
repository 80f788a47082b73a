// Fast exact conversions between binary128 and decimal. Each computes with a 256-bit
// approximation of a power of ten and a bound on its error, and answers only when that bound
// proves the rounding (to nearest, ties to even on the exact value); otherwise it declines and
// the caller takes the platform's exact but slow conversion.
#pragma once

#include <string>
#include <string_view>

#include "textio/numeric/numeric.h"

namespace realbits::textio::binary128 {

// The first n significant digits of |x| (finite, nonzero; n at most 38): writes them to `digits`
// and returns q with |x| about 0.d1...dn * 10^q; false when declined.
bool significantDigits(real16 x, int n, char* digits, int& q);

// |x| (finite) rounded at `places` digits after the point, as the integer digits (none for 0)
// followed by the places; integerDigits receives their count. False when declined (also for
// values whose digits exceed 38).
bool fixedDigits(real16 x, int places, std::string& digits, int& integerDigits);

// The binary128 value nearest to digits * 10^exponent, where `digits` are at most 38 decimal
// digits without leading zeros; overflow gives infinity, underflow zero. False when declined.
bool fromDecimal(std::string_view digits, int exponent, real16& result);

}  // namespace realbits::textio::binary128
