// The stored bits of binary32, binary64 and binary128 values, and their hexadecimal text, for
// the messages of tests that compare encodings.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

namespace realbits::testing {

using Uint128 = unsigned __int128;

// The encoding, most significant digit first, in storageBits / 4 hexadecimal digits.
inline std::string hex(Uint128 bits, int storageBits) {
    std::string text;
    for (int shift = storageBits - 4; shift >= 0; shift -= 4) {
        text += "0123456789ABCDEF"[static_cast<int>(bits >> shift) & 15];
    }
    return text;
}

template <class T>
Uint128 bitsOf(T value) {
    if constexpr (sizeof(T) == 4) return std::bit_cast<std::uint32_t>(value);
    if constexpr (sizeof(T) == 8) return std::bit_cast<std::uint64_t>(value);
    if constexpr (sizeof(T) == 16) return std::bit_cast<Uint128>(value);
}

}  // namespace realbits::testing
