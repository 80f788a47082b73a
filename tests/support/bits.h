// The encodings of the binary formats (binary16, bfloat16, binary32, binary64, the x87 extended
// format, binary128), the stored bits of binary32, binary64 and binary128 values and back, and
// their hexadecimal text for the messages of tests that compare encodings.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

namespace realbits::testing {

using Uint128 = unsigned __int128;

// The encoding of a format: its bits in all (sign, exponent, the integer bit where it is stored,
// fraction), the fraction bits below the integer bit, the exponent bits, whether the integer bit
// is stored (the x87 extended format) rather than implied, and what follows from them.
struct BinaryFormat {
    int storageBits;
    int fractionBits;
    int exponentBits;
    bool explicitIntegerBit = false;

    // The lowest bit of the exponent field.
    constexpr int exponentShift() const { return fractionBits + (explicitIntegerBit ? 1 : 0); }
    // Significand bits, the hidden bit included.
    constexpr int precision() const { return fractionBits + 1; }
    constexpr int bias() const { return (1 << (exponentBits - 1)) - 1; }
    // The exponents of the largest finite and the smallest normal number.
    constexpr int maxExponent() const { return bias(); }
    constexpr int minExponent() const { return 1 - bias(); }
    // The binary exponent e of m * 2^e for the stored exponents 0 and 1.
    constexpr int lowestExponent() const { return minExponent() - fractionBits; }
    constexpr int maxStoredExponent() const { return (1 << exponentBits) - 1; }
};
inline constexpr BinaryFormat kBinary16{16, 10, 5};
inline constexpr BinaryFormat kBfloat16{16, 7, 8};
inline constexpr BinaryFormat kBinary32{32, 23, 8};
inline constexpr BinaryFormat kBinary64{64, 52, 11};
inline constexpr BinaryFormat kBinary128{128, 112, 15};
inline constexpr BinaryFormat kX87{80, 63, 15, true};

template <class T>
constexpr BinaryFormat formatOf() {
    if constexpr (std::is_same_v<T, float>) {
        return kBinary32;
    } else if constexpr (std::is_same_v<T, double>) {
        return kBinary64;
    } else {
        static_assert(sizeof(T) == 16);
        return kBinary128;
    }
}

template <class T>
Uint128 bitsOf(T value) {
    if constexpr (sizeof(T) == 4) {
        return std::bit_cast<std::uint32_t>(value);
    } else if constexpr (sizeof(T) == 8) {
        return std::bit_cast<std::uint64_t>(value);
    } else {
        return std::bit_cast<Uint128>(value);
    }
}

template <class T>
T fromBits(Uint128 bits) {
    if constexpr (sizeof(T) == 4) {
        return std::bit_cast<T>(static_cast<std::uint32_t>(bits));
    } else if constexpr (sizeof(T) == 8) {
        return std::bit_cast<T>(static_cast<std::uint64_t>(bits));
    } else {
        return std::bit_cast<T>(bits);
    }
}

// The encoding, most significant digit first, in storageBits / 4 hexadecimal digits.
inline std::string hex(Uint128 bits, int storageBits) {
    std::string text;
    for (int shift = storageBits - 4; shift >= 0; shift -= 4) {
        text += "0123456789ABCDEF"[static_cast<int>(bits >> shift) & 15];
    }
    return text;
}

}  // namespace realbits::testing
