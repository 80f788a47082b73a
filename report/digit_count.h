// The widths of the report's integer fields: the characters of n in decimal by the
// single-precision rule, trunc(log10(float(|n|)) + 1), plus one for a minus sign. Exact for up to
// six digits; for seven or more digits just below a power of ten it counts one too many.
#pragma once

#include <cstdint>

namespace realbits::report {

std::int32_t digitCount4(std::int32_t n);
std::int32_t digitCount8(std::int64_t n);

// The base-10 logarithm of a positive binary32 value, correctly rounded to binary32.
float log10Rounded(float x);

}  // namespace realbits::report
