#include "report/digit_count.h"

#include <cmath>

#include "textio/numeric/numeric.h"

namespace realbits::report {

float log10Rounded(float x) {
    // The binary64 logarithm (error below one unit of binary64) rounds to the correct binary32
    // value unless it lies that close to a point halfway between two binary32 values; then the
    // binary128 logarithm decides.
    double wide = std::log10(static_cast<double>(x));
    float rounded = static_cast<float>(wide);
    float neighbour = wide > static_cast<double>(rounded) ? std::nextafter(rounded, INFINITY)
                                                          : std::nextafter(rounded, -INFINITY);
    double halfway = (static_cast<double>(rounded) + static_cast<double>(neighbour)) / 2;
    if (std::fabs(wide - halfway) > 4 * std::fabs(std::nextafter(wide, 0.0) - wide)) {
        return rounded;
    }
    return static_cast<float>(numeric::log10(static_cast<real16>(x)));
}

namespace {

std::int32_t digitCount(std::int64_t n) {
    if (n == 0) return 1;
    std::uint64_t magnitude =
        n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    if (magnitude < 1000000) {
        // Up to six digits the single-precision rule counts exactly: count them directly.
        std::int32_t digits = magnitude < 10       ? 1
                              : magnitude < 100    ? 2
                              : magnitude < 1000   ? 3
                              : magnitude < 10000  ? 4
                              : magnitude < 100000 ? 5
                                                   : 6;
        return n < 0 ? digits + 1 : digits;
    }
    float value = static_cast<float>(magnitude);  // round to nearest, ties to even
    // With 10^(k-1) <= value <= 0.9999 * 10^k, log10(value) is k - 1 or more and lies more than
    // 4e-5 below k, further than the roundings of the logarithm and of the sum (half a unit of
    // binary32 below 32: under 2e-6 each) reach: the count is k. Only closer to 10^k does it
    // take the logarithm. (Binary64 holds these powers of ten and every binary32 integer.)
    const auto wide = static_cast<double>(value);
    std::int32_t k = 7;
    double power = 1e7;
    while (wide >= power) {
        power *= 10;
        ++k;
    }
    if (wide <= 0.9999 * power) return n < 0 ? k + 1 : k;
    float count = log10Rounded(value) + 1.0f;
    auto result = static_cast<std::int32_t>(count);  // cut toward zero
    return n < 0 ? result + 1 : result;
}

}  // namespace

std::int32_t digitCount4(std::int32_t n) {
    return digitCount(n);
}
std::int32_t digitCount8(std::int64_t n) {
    return digitCount(n);
}

}  // namespace realbits::report
