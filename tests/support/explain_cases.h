// What the unit tests of `realbits explain` share: the six formats as test parameters, an
// encoding's hexadecimal digits, a value read and explained, and how many random cases a test
// takes in a format.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "explain/explanation.h"
#include "tests/support/ieee_reference.h"

namespace realbits::testing {

// The formats by name, for INSTANTIATE_TEST_SUITE_P, each case named by its format.
inline auto everyFormat() {
    return ::testing::Values(std::string_view("binary16"), std::string_view("bfloat16"),
                             std::string_view("binary32"), std::string_view("binary64"),
                             std::string_view("x87"), std::string_view("binary128"));
}
inline std::string formatName(const ::testing::TestParamInfo<std::string_view>& param) {
    return std::string(param.param);
}

// The encoding in the hexadecimal digits of `width` bits, upper case.
inline std::string hexDigits(ieee::Uint128 bits, int width) {
    std::string text;
    for (int shift = ((width + 3) / 4 - 1) * 4; shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[static_cast<int>(bits >> shift) & 15];
    return text;
}

// The value of the text explained in the format, with no options.
inline explain::Explanation explained(const std::string& text, const numeric::Format& f) {
    explain::ValueText value;
    std::string reason;
    EXPECT_TRUE(explain::readValue(text, value, reason)) << text << ": " << reason;
    return explain::explain(text, value, f, {});
}

// How many random cases a test takes: fewer in the formats of 80 and 128 bits, whose subnormals
// and large values have thousands of digits for the slow references to read, and fewer again
// under the address sanitizer.
inline int caseCount(const ieee::Layout& l, int narrow, int wide) {
    const int count = l.bits > 64 ? wide : narrow;
#if defined(__SANITIZE_ADDRESS__)
    return count / 5 > 0 ? count / 5 : 1;
#else
    return count;
#endif
}

}  // namespace realbits::testing
