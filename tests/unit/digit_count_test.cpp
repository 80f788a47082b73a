// The widths of the report's integer fields, and the single-precision logarithm they rest on.
#include "report/digit_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/bits.h"
#include "textio/numeric/numeric.h"

namespace realbits::report {
namespace {

TEST(DigitCount, CountsTheCharactersOfTheReportsIntegers) {
    struct Case {
        std::int32_t n;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 1},     {9, 1},      {10, 2},    {-1, 2},      {-126, 4},
        {-1022, 5}, {-16382, 6}, {16383, 5}, {8388607, 7}, {9999999, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitCount4(c.n), c.expected) << "n = " << c.n;
}

// Just below a power of ten, from seven digits on, the single-precision steps round up to the
// power itself and the count is one too many.
TEST(DigitCount, CountsOneMoreJustBelowAPowerOfTen) {
    struct Case {
        std::int64_t n;
        std::int32_t expected;
    };
    const Case cases[] = {
        {9999994, 7},
        {9999999, 8},
        {-9999999, 9},
        {10000000, 8},
        {99999999, 9},
        {999999999999999, 16},
        {(std::int64_t{1} << 52) - 1, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitCount8(c.n), c.expected) << "n = " << c.n;
}

// From seven digits on the count is the single-precision rule itself; it is worked out without
// the logarithm away from the powers of ten, which must not change it: values on both sides of
// every 0.9999 * 10^k and 10^k, and a spread of others.
TEST(DigitCount, FollowsTheSinglePrecisionRuleFromSevenDigitsOn) {
    auto rule = [](std::int64_t n) {
        std::uint64_t magnitude =
            n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
        auto count = static_cast<std::int32_t>(log10Rounded(static_cast<float>(magnitude)) + 1.0f);
        return n < 0 ? count + 1 : count;
    };
    std::vector<std::int64_t> values;
    double power = 1e6;
    for (int k = 7; k <= 19; ++k) {
        power *= 10;
        for (double edge : {0.9999 * power, power / 10, power}) {
            float at = static_cast<float>(edge);
            float below = at;
            float above = at;
            for (int i = 0; i < 64; ++i) {
                below = std::nextafter(below, 0.0f);
                above = std::nextafter(above, INFINITY);
                for (float f : {below, above}) {
                    if (f >= 1e6f && f < 9.2e18f) values.push_back(static_cast<std::int64_t>(f));
                }
            }
        }
    }
    for (std::int64_t n = 1000000; n < (std::int64_t{1} << 62); n += n / 7 + 12345)
        values.push_back(n);
    values.push_back(std::numeric_limits<std::int64_t>::max());
    for (std::int64_t n : values) {
        ASSERT_EQ(digitCount8(n), rule(n)) << "n = " << n;
        ASSERT_EQ(digitCount8(-n), rule(-n)) << "n = " << -n;
        if (n <= std::numeric_limits<std::int32_t>::max()) {
            ASSERT_EQ(digitCount4(static_cast<std::int32_t>(n)), rule(n)) << "n = " << n;
        }
    }
}

TEST(DigitCount, IsExactUpToSixDigits) {
    for (std::int32_t n = -999999; n <= 999999; ++n) {
        auto expected = static_cast<std::int32_t>(std::to_string(n).size());
        ASSERT_EQ(digitCount4(n), expected) << "n = " << n;
        ASSERT_EQ(digitCount8(n), expected) << "n = " << n;
    }
}

// The correctly rounded binary32 logarithm, from the binary128 one. The platform's binary128
// logarithm is within a few units of binary128; the binary32 rounding of its result is taken only
// when the result lies more than 2^12 such units away from the point halfway between two binary32
// values, so that no error of the logarithm can move it across. Closer than that, the reference
// cannot decide and the test fails.
float referenceLog10(float x) {
    real16 wide = numeric::log10(static_cast<real16>(x));
    float rounded = static_cast<float>(wide);
    // 2^12 units in the last place of `wide` (none for log10(1) = 0, which is exact).
    int exponent = 0;
    numeric::fractionAndExponent(wide, exponent);
    real16 margin = wide == 0 ? 0 : 4096 * numeric::scaleByPowerOfTwo(real16(1), exponent - 113);
    for (float neighbour :
         {std::nextafter(rounded, -INFINITY), std::nextafter(rounded, INFINITY)}) {
        real16 halfway = (static_cast<real16>(rounded) + static_cast<real16>(neighbour)) / 2;
        if (numeric::magnitude(wide - halfway) <= margin) {
            ADD_FAILURE() << "the reference cannot round log10(" << x << ") to binary32";
        }
    }
    return rounded;
}

// Every binary32 value that the integers near 10^k convert to, k = 1 to 16: the integers
// themselves up to 10^7, where binary32 holds every integer; above, every binary32 value near
// 10^k (all of them integers).
TEST(DigitCount, LogarithmIsCorrectlyRoundedNearEveryPowerOfTen) {
    constexpr int kReach = 4096;  // integers (or binary32 steps) on each side
    int mismatches = 0;
    auto check = [&](float x) {
        float got = log10Rounded(x);
        float want = referenceLog10(x);
        if (testing::bitsOf(got) != testing::bitsOf(want) && ++mismatches <= 10) {
            ADD_FAILURE() << "log10Rounded(" << static_cast<double>(x)
                          << ") = " << static_cast<double>(got) << ", correctly rounded "
                          << static_cast<double>(want);
        }
    };
    double power = 1;
    for (int k = 1; k <= 16; ++k) {
        power *= 10;
        if (k <= 7) {
            for (double n = std::max(1.0, power - kReach); n <= power + kReach; ++n) {
                check(static_cast<float>(n));
            }
        } else {
            float below = static_cast<float>(power);
            float above = below;
            check(below);
            for (int i = 0; i < kReach; ++i) {
                below = std::nextafter(below, 0.0f);
                above = std::nextafter(above, INFINITY);
                check(below);
                check(above);
            }
        }
    }
}

}  // namespace
}  // namespace realbits::report
