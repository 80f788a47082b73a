// Numbers in words of nineteen decimal digits (base 10^19), for deciding a long decimal number
// against a binary one in decimal, digit by digit: b * 2^t is b * 2^t for t >= 0 and b * 5^-t *
// 10^t otherwise, so its digits are those of b times a power of two or five. The powers come cut
// to the words asked for, from a table of powers kept as far as they are asked for, with a bound
// on what the cut dropped.
//
// Worked examples (from the tests):
//   decimalPower(5, 30, 1)       words {1322574615478515625, 93}, scale 0, slack 0
//                                (5^30 = 931322574615478515625, exactly)
//   decimalPower(5, 16495, 8)    the top words of 5^16495 (11,530 digits), at least eight of
//                                them: words * 10^(19 * scale) <= 5^16495 < (words + slack) *
//                                10^(19 * scale), with a slack > 0
#pragma once

#include <cstdint>
#include <vector>

#include "textio/numeric/word.h"

namespace realbits::numeric {

// A lower bound of a power, `words` * 10^(19 * scale), with words least significant first (the
// top one nonzero); the power lies below (words + slack) * 10^(19 * scale). A slack of 0 means
// that the words are the power exactly (then the scale is 0).
struct DecimalPower {
    std::vector<std::uint64_t> words;
    long long scale = 0;
    uint128 slack = 0;
};

// base^n (base 2 or 5, 0 <= n <= 20,000) to at least `words` words where it has that many (in
// whole eights), at most kMaxDecimalPowerWords. Kept until the next call on the same thread.
inline constexpr int kMaxDecimalPowerWords = 120;
const DecimalPower& decimalPower(int base, long long n, int words);

// product = words * factor (factor below 2^127), exactly, in words of base 10^19 (least
// significant first).
void multiplyDecimalWords(const std::vector<std::uint64_t>& words, uint128 factor,
                          std::vector<std::uint64_t>& product);

}  // namespace realbits::numeric
