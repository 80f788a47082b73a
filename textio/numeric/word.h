// The machine words of the numeric code: the program's one 128-bit unsigned type, the unsigned
// type of an encoding by its size, eight characters loaded as one word, and the one rule that
// turns a binary exponent into a decimal one.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace realbits::numeric {

using uint128 = unsigned __int128;

// The unsigned integer type of a value's encoding, by its size in bytes.
template <std::size_t Size>
struct UnsignedOfSizeT;
template <>
struct UnsignedOfSizeT<2> {
    using type = std::uint16_t;
};
template <>
struct UnsignedOfSizeT<4> {
    using type = std::uint32_t;
};
template <>
struct UnsignedOfSizeT<8> {
    using type = std::uint64_t;
};
template <>
struct UnsignedOfSizeT<16> {
    using type = uint128;
};
template <std::size_t Size>
using UnsignedOfSize = typename UnsignedOfSizeT<Size>::type;

// The program is built for little-endian machines only (x86-64, aarch64, wasm32): eight
// characters loaded as one word have the first character in the lowest byte. The word-at-a-time
// scans of digits and bits rely on this, and on nothing else about the byte order.
static_assert(std::endian::native == std::endian::little,
              "the word-at-a-time scans take the first character as the lowest byte");
inline std::uint64_t loadEightBytes(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The reciprocal of a divisor whose top bit is set, for divideByWord: floor((2^128 - 1) / d) less
// 2^64.
constexpr std::uint64_t reciprocalOf(std::uint64_t d) {
    assert(d >> 63 != 0);
    return static_cast<std::uint64_t>(~uint128{0} / d);
}

// (high * 2^64 + low) / d for a d whose top bit is set and high < d: returns the quotient and
// leaves the remainder in `high`. A multiplication by the reciprocal and at most two corrections
// (Moller and Granlund, "Improved division by invariant integers").
inline std::uint64_t divideByWord(std::uint64_t& high, std::uint64_t low, std::uint64_t d,
                                  std::uint64_t reciprocal) {
    assert(high < d);
    uint128 q = static_cast<uint128>(reciprocal) * high;
    q += (static_cast<uint128>(high + 1) << 64) | low;
    auto quotient = static_cast<std::uint64_t>(q >> 64);
    std::uint64_t remainder = low - quotient * d;
    if (remainder > static_cast<std::uint64_t>(q)) {
        --quotient;
        remainder += d;
    }
    if (remainder >= d) {
        ++quotient;
        remainder -= d;
    }
    high = remainder;
    return quotient;
}

// floor(e * log10(2)), exactly, for |e| <= 20,000 (1292913986 / 2^32 is log10(2) rounded down,
// off by less than 2^-33, which moves no product of such an e across an integer).
constexpr int floorLog10OfPowerOfTwo(int e) {
    assert(e >= -20000 && e <= 20000);
    return static_cast<int>((static_cast<long long>(e) * 1292913986LL) >> 32);
}

}  // namespace realbits::numeric
