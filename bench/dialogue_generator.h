// A dialogue for a batch run: the kind, a base name, then `count` answers to the value prompt,
// each valid one followed by "y" (the last by "n"). The answers are realistic decimals from
// across the kind's whole range (subnormals and, for REAL(16), the largest exponents included),
// with some infinities, NaNs and invalid answers. The same seed gives the same dialogue.
#pragma once

#include <random>
#include <string>

namespace realbits::bench {

struct KindRange {
    int maxDigits;    // significant digits a user would type
    int minExponent;  // decimal exponents of the leading digit, subnormals included
    int maxExponent;  // one below the overflow
};

inline KindRange rangeOf(int kind) {
    switch (kind) {
        case 4:
            return {9, -45, 37};
        case 8:
            return {17, -323, 307};
        default:
            return {36, -4965, 4931};
    }
}

// The dialogue of `count` answers for `kind`; `accepted` receives the number of valid answers.
inline std::string makeDialogue(int kind, long count, unsigned seed = 20261220u,
                                long* accepted = nullptr) {
    if (accepted != nullptr) *accepted = 0;
    KindRange range = rangeOf(kind);
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    std::string out = std::to_string(kind) + "\nbench\n";
    for (long i = 0; i < count; ++i) {
        int pick = uniform(0, 999);
        bool valid = true;
        if (pick < 5) {
            out += pick < 2 ? "inf" : pick < 3 ? "-Infinity" : "nan";
        } else if (pick < 15) {
            out += pick < 10 ? "abc" : "1.2.3";
            valid = false;
        } else {
            // A sign, d.ddd with 1 to maxDigits digits, and an exponent; REAL(16) answers lean
            // towards the largest exponents, subnormals come from the low end of the range.
            if (uniform(0, 1) == 1) out += '-';
            int digits = uniform(1, range.maxDigits);
            out += static_cast<char>('1' + uniform(0, 8));
            if (digits > 1) out += '.';
            for (int d = 1; d < digits; ++d)
                out += static_cast<char>('0' + uniform(0, 9));
            int exponent = uniform(range.minExponent, range.maxExponent);
            if (kind == 16 && pick < 300) {
                exponent = uniform(0, 1) == 1 ? uniform(4000, range.maxExponent)
                                              : uniform(range.minExponent, -4000);
            }
            out += 'e';
            out += std::to_string(exponent);
        }
        out += '\n';
        if (valid) {
            out += i + 1 == count ? "n\n" : "y\n";
            if (accepted != nullptr) ++*accepted;
        }
    }
    return out;
}

}  // namespace realbits::bench
