// Names for the cases of parameterized tests that stay the same from build to build and can be
// read: a case's position in its table and a text of the case, never its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace realbits::testing {

// The position, then the letters and digits of `text`, every other run of characters in it one
// underscore: (a, 1pE11.3) as case 4 is "4_a_1pE11_3". The position keeps cases apart whose texts
// differ only in other characters.
inline std::string caseName(std::size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    bool gap = true;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            if (gap) name += '_';
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: each case named by caseName with the text that
// `textOf` takes from it.
template <class Case, class TextOf>
auto namedBy(TextOf textOf) {
    return [textOf](const ::testing::TestParamInfo<Case>& info) {
        return caseName(info.index, textOf(info.param));
    };
}

}  // namespace realbits::testing
