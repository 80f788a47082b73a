// Small helpers of the exact decimal conversions: the powers of ten that fit in 128 bits and the
// writing of an integer as a fixed number of decimal digits.
#pragma once

#include <cassert>
#include <cstdint>

#include "textio/numeric/word.h"

namespace realbits::numeric {

// 10^n for n up to 38 (10^38 < 2^127).
struct PowersOfTen {
    uint128 value[39];
};
constexpr PowersOfTen makePowersOfTen() {
    PowersOfTen p{};
    p.value[0] = 1;
    for (int n = 1; n <= 38; ++n)
        p.value[n] = p.value[n - 1] * 10;
    return p;
}
inline constexpr PowersOfTen kTens = makePowersOfTen();

// Eight characters tested at once for decimal digits: the result is zero when all are digits,
// with no byte below '0' (the subtraction borrows) and none above '9' (the addition reaches the
// high bit).
inline std::uint64_t nonDigits(const char* p) {
    const std::uint64_t chunk = loadEightBytes(p);
    return ((chunk + 0x4646464646464646u) | (chunk - 0x3030303030303030u)) & 0x8080808080808080u;
}
inline bool eightDigits(const char* p) {
    return nonDigits(p) == 0;
}
// The number that eight digits' values write, the first digit in the lowest byte: pairs, then
// fours, then the eight, each step one multiplication.
inline std::uint64_t valueOfEightDigits(std::uint64_t values) {
    values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFu;
    values = (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFFu;
    return (values * 10000 + (values >> 32)) & 0xFFFFFFFFu;
}

// The number of decimal digits of value (1 for 0), for a value below 10^38.
inline int digitCount(uint128 value) {
    assert(value < kTens.value[38]);
    int count = 1;
    while (count < 38 && value >= kTens.value[count])
        ++count;
    return count;
}

// value as `count` decimal digits (at least its own), zeros in front.
inline void writeDigits(std::uint64_t value, int count, char* out) {
    assert(count >= 0 && (count >= 20 || value < kTens.value[count]));
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = count;
    for (; i >= 2; i -= 2) {
        const char* pair = kPairs + 2 * (value % 100);
        out[i - 2] = pair[0];
        out[i - 1] = pair[1];
        value /= 100;
    }
    if (i == 1) out[0] = static_cast<char>('0' + value % 10);
}

// value (below 10^8) as eight digits, zeros in front: its halves of four digits, their halves of
// two and their digits, each split in all the lanes of one word at once (a multiplication by a
// reciprocal and a shift, exact in these ranges), then the characters in one store.
inline void writeEightDigits(std::uint64_t value, char* out) {
    assert(value < 100000000u);
    const std::uint64_t high = value / 10000;
    // Two 32-bit lanes, the first four digits in the low one (the first character is the lowest
    // byte of the stored word).
    std::uint64_t lanes = high | ((value - high * 10000) << 32);
    // x / 100 = (x * 5243) >> 19 for x < 43699.
    const std::uint64_t hundreds = ((lanes * 5243) >> 19) & 0x0000007F0000007Fu;
    lanes = hundreds | ((lanes - hundreds * 100) << 16);
    // x / 10 = (x * 103) >> 10 for x < 1000.
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;
    lanes = tens | ((lanes - tens * 10) << 8);
    lanes |= 0x3030303030303030u;
    std::memcpy(out, &lanes, sizeof lanes);
}

// value (below 10^19) as nineteen digits, zeros in front.
inline void writeNineteenDigits(std::uint64_t value, char* out) {
    constexpr std::uint64_t kTen16 = 10000000000000000u;
    const std::uint64_t first = value / kTen16;  // below 1000
    const std::uint64_t rest = value - first * kTen16;
    out[0] = static_cast<char>('0' + first / 100);
    out[1] = static_cast<char>('0' + first / 10 % 10);
    out[2] = static_cast<char>('0' + first % 10);
    const std::uint64_t middle = rest / 100000000u;
    writeEightDigits(middle, out + 3);
    writeEightDigits(rest - middle * 100000000u, out + 11);
}

// The value of nineteen digits.
inline std::uint64_t valueOfNineteenDigits(const char* p) {
    return valueOfEightDigits(loadEightBytes(p) ^ 0x3030303030303030u) * 100000000000u +
           valueOfEightDigits(loadEightBytes(p + 8) ^ 0x3030303030303030u) * 1000u +
           static_cast<std::uint64_t>(p[16] - '0') * 100u +
           static_cast<std::uint64_t>(p[17] - '0') * 10u + static_cast<std::uint64_t>(p[18] - '0');
}

// (high * 2^64 + low) / 10^19 for high < 10^19: returns the quotient (below 2^64) and leaves the
// remainder in `high` (10^19 has its top bit set, as divideByWord wants).
inline constexpr std::uint64_t kTen19 = 10000000000000000000u;
inline std::uint64_t divideByTen19(std::uint64_t& high, std::uint64_t low) {
    constexpr std::uint64_t kReciprocal = reciprocalOf(kTen19);
    return divideByWord(high, low, kTen19, kReciprocal);
}

// value (below 10^38) as `count` decimal digits (at least its own), zeros in front.
inline void writeDecimal(uint128 value, int count, char* out) {
    assert(value < kTens.value[38] && count >= 0 && (count >= 38 || value < kTens.value[count]));
    if (count <= 19) return writeDigits(static_cast<std::uint64_t>(value), count, out);
    auto high = static_cast<std::uint64_t>(value / kTen19);
    writeDigits(high, count - 19, out);
    writeDigits(static_cast<std::uint64_t>(value - static_cast<uint128>(high) * kTen19), 19,
                out + count - 19);
}

}  // namespace realbits::numeric
