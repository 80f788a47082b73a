// The exact decimal value of binary32, binary64 and binary128 numbers, for the tests of the
// numeric fields: a value is taken apart from its bits into m * 2^e and expanded with big-integer
// arithmetic, rounded half to even by hand. It shares nothing with the program's conversions.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/big_uint.h"
#include "tests/support/bits.h"

namespace realbits::testing {

// A value as sign, class and, for finite values, |x| = m * 2^e.
struct BinaryParts {
    enum class Class { Zero, Finite, Infinity, NaN };
    bool negative;
    Class kind;
    Uint128 m;
    int e;
};

template <class T>
BinaryParts partsOf(T x) {
    constexpr BinaryFormat f = formatOf<T>();
    Uint128 bits = bitsOf(x);
    Uint128 fraction = bits & ((Uint128{1} << f.fractionBits) - 1);
    int stored =
        static_cast<int>((bits >> f.fractionBits) & static_cast<unsigned>(f.maxStoredExponent()));
    bool negative = ((bits >> (f.storageBits - 1)) & 1) != 0;
    if (stored == f.maxStoredExponent()) {
        return {negative, fraction == 0 ? BinaryParts::Class::Infinity : BinaryParts::Class::NaN, 0,
                0};
    }
    if (stored == 0) {
        if (fraction == 0) return {negative, BinaryParts::Class::Zero, 0, 0};
        return {negative, BinaryParts::Class::Finite, fraction, f.lowestExponent()};
    }
    return {negative, BinaryParts::Class::Finite, fraction | (Uint128{1} << f.fractionBits),
            stored - f.bias() - f.fractionBits};
}

inline int bitLength(Uint128 v) {
    int n = 0;
    for (; v != 0; v >>= 1)
        ++n;
    return n;
}

// The value (-1)^negative * m * 2^e of kind T; it must be representable exactly.
template <class T>
T fromParts(bool negative, Uint128 m, int e) {
    constexpr BinaryFormat f = formatOf<T>();
    Uint128 sign = Uint128{negative ? 1u : 0u} << (f.storageBits - 1);
    if (m == 0) return fromBits<T>(sign);
    auto dropZeroBit = [&] {
        if ((m & 1) != 0) throw std::invalid_argument("fromParts: value not representable");
        m >>= 1;
        ++e;
    };
    while (bitLength(m) > f.precision())
        dropZeroBit();
    while (bitLength(m) < f.precision() && e > f.lowestExponent()) {
        m <<= 1;
        --e;
    }
    while (e < f.lowestExponent())
        dropZeroBit();
    Uint128 stored = 0;
    Uint128 fraction = m;
    if (bitLength(m) == f.precision()) {
        const int biased = e - f.lowestExponent() + 1;
        stored = static_cast<Uint128>(biased);
        fraction = m - (Uint128{1} << f.fractionBits);
    }
    if (stored >= static_cast<Uint128>(f.maxStoredExponent())) {
        throw std::invalid_argument("fromParts: value too large");
    }
    return fromBits<T>(sign | (stored << f.fractionBits) | fraction);
}

namespace exact {

// 10^t, kept once computed (the binary128 range needs t up to about 5000).
inline const BigUint& powerOfTen(int t) {
    static std::vector<BigUint> powers{BigUint(1)};
    while (static_cast<int>(powers.size()) <= t)
        powers.push_back(powers.back() * BigUint(10));
    return powers[static_cast<std::size_t>(t)];
}

inline Uint128 smallPowerOfTen(int t) {
    Uint128 p = 1;
    for (int i = 0; i < t; ++i)
        p *= 10;
    return p;
}

// The first kDigits digits of m * 2^e (m > 0), cut off: |x| = 0.d1 d2 ... * 10^q with d1 != 0,
// digits = d1 ... d36 as an integer, and whether anything nonzero follows them.
inline constexpr int kDigits = 36;

struct Leading {
    Uint128 digits;
    int q;
    bool inexact;
};

inline Leading leading(Uint128 m, int e) {
    int q =
        static_cast<int>(std::floor(std::log10(static_cast<double>(m)) + e * 0.30102999566398120)) +
        1;
    for (;;) {
        // digits = floor(m * 2^e * 10^t)
        int t = kDigits - q;
        BigUint digits;
        bool inexact = false;
        if (t >= 0) {
            BigUint scaled = BigUint(m) * powerOfTen(t);
            if (e >= 0) {
                digits = scaled << e;
            } else {
                digits = scaled >> -e;
                inexact = !((digits << -e) == scaled);
            }
        } else {
            // |x| >= 10^36 > 2^113 > m, so e > 0.
            BigUint rest;
            BigUint::divide(BigUint(m) << e, powerOfTen(-t), digits, rest);
            inexact = !rest.isZero();
        }
        if (digits < powerOfTen(kDigits - 1)) {
            --q;
        } else if (!(digits < powerOfTen(kDigits))) {
            ++q;
        } else {
            return {digits.low128(), q, inexact};
        }
    }
}

// n significant digits (1 <= n < kDigits), rounded half to even, and q of the rounded value.
struct Rounded {
    std::string digits;
    int q;
};

inline Rounded significant(const Leading& lead, int n) {
    Uint128 unit = smallPowerOfTen(kDigits - n);
    Uint128 kept = lead.digits / unit;
    Uint128 rest = lead.digits % unit;
    Uint128 half = unit / 2;
    bool up = rest > half || (rest == half && (lead.inexact || (kept & 1) != 0));
    int q = lead.q;
    if (up && ++kept == smallPowerOfTen(n)) {
        kept /= 10;
        ++q;
    }
    std::string digits;
    for (; kept != 0; kept /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + kept % 10));
    return {digits, q};
}

// m * 2^e * 10^places rounded half to even to an integer, in decimal ("0" for zero).
inline std::string fixed(Uint128 m, int e, int places) {
    BigUint scaled = BigUint(m) * powerOfTen(places);
    if (e >= 0) return (scaled << e).decimal();
    BigUint kept = scaled >> -e;
    BigUint twiceRest = (scaled - (kept << -e)) << 1;
    int c = compare(twiceRest, BigUint(1) << -e);
    if (c > 0 || (c == 0 && kept.bit(0))) kept = kept + BigUint(1);
    return kept.decimal();
}

}  // namespace exact
}  // namespace realbits::testing
