// The IEEE 754 formats, each described once by its widths; every constant of an encoding (bias,
// precision, exponent limits, masks) is derived from that description, and the classes, fields
// and exact value of an encoding are read through it. An encoding travels as a uint128 holding
// it in its low `encodingBits` bits.
//
// Worked examples (from the tests):
//   binary16   1.0 is 0x3C00, the largest finite 0x7BFF = 65504, the smallest subnormal 0x0001
//              = 2^-24 (significand 1, exponent -24)
//   bfloat16   1.0 is 0x3F80; 0x7F80 is infinity, 0x7FC0 the quiet NaN, 0x7F81 a signalling NaN
//   x87        1.0 is 0x3FFF'8000000000000000 (the integer bit stored); 0x0000'8000000000000000
//              is a pseudo-denormal of value 2^-16382, 0x3FFF'0000000000000000 an unnormal,
//              0x7FFF'0000000000000000 a pseudo-infinity
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "textio/numeric/real16.h"
#include "textio/numeric/word.h"

namespace realbits::numeric {

// One binary floating-point format. The first six members describe it; the rest follow from
// them (describeFormat computes them, so that no format spells them again).
struct Format {
    std::string_view name;
    int storageBytes;         // the bytes a value occupies in memory
    int encodingBits;         // the bits of the encoding: sign, exponent, integer bit, fraction
    int exponentBits;         // the exponent field
    int fractionBits;         // the fraction field below the integer bit
    bool explicitIntegerBit;  // the integer bit stored (x87) rather than implied by the exponent

    int bias;               // the stored exponent of 1.0
    int precision;          // significand bits, the integer bit counted
    int maxExponent;        // the exponent of the largest finite value
    int minExponent;        // the exponent of the smallest normal value
    int subnormalExponent;  // the weight of the smallest subnormal's bit: 2^subnormalExponent
    int maxStoredExponent;  // the exponent field of infinities and NaNs (all ones)
    uint128 signMask;
    uint128 exponentMask;
    uint128 integerBitMask;  // 0 where the integer bit is implied
    uint128 fractionMask;
    uint128 quietBit;  // the highest fraction bit: set in a quiet NaN
};

constexpr uint128 lowBitsMask(int count) {
    return count >= 128 ? ~uint128{0} : (uint128{1} << count) - 1;
}

constexpr Format describeFormat(std::string_view name, int storageBytes, int encodingBits,
                                int exponentBits, int fractionBits, bool explicitIntegerBit) {
    const int integerBits = explicitIntegerBit ? 1 : 0;
    if (1 + exponentBits + integerBits + fractionBits != encodingBits ||
        8 * storageBytes < encodingBits || encodingBits > 128) {
        throw "a format's widths must add up to its encoding, and fit in its storage";
    }
    Format f{name,
             storageBytes,
             encodingBits,
             exponentBits,
             fractionBits,
             explicitIntegerBit,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0,
             0};
    f.bias = (1 << (exponentBits - 1)) - 1;
    f.precision = fractionBits + 1;
    f.maxExponent = f.bias;
    f.minExponent = 1 - f.bias;
    f.subnormalExponent = f.minExponent - fractionBits;
    f.maxStoredExponent = (1 << exponentBits) - 1;
    f.signMask = uint128{1} << (encodingBits - 1);
    f.exponentMask = lowBitsMask(exponentBits) << (fractionBits + integerBits);
    f.integerBitMask = explicitIntegerBit ? uint128{1} << fractionBits : 0;
    f.fractionMask = lowBitsMask(fractionBits);
    f.quietBit = uint128{1} << (fractionBits - 1);
    return f;
}

// ----- the formats -----

struct Binary16 {
    static constexpr Format format = describeFormat("binary16", 2, 16, 5, 10, false);
};
struct Bfloat16 {
    static constexpr Format format = describeFormat("bfloat16", 2, 16, 8, 7, false);
};
struct Binary32 {
    static constexpr Format format = describeFormat("binary32", 4, 32, 8, 23, false);
    using Platform = float;
};
struct Binary64 {
    static constexpr Format format = describeFormat("binary64", 8, 64, 11, 52, false);
    using Platform = double;
};
// The 80-bit extended format of x86 (long double there), in 16 bytes of storage.
struct X87Extended {
    static constexpr Format format = describeFormat("x87", 16, 80, 15, 63, true);
};
struct Binary128 {
    static constexpr Format format = describeFormat("binary128", 16, 128, 15, 112, false);
    using Platform = real16;
};

// Every format, in one list: a new format is its description above and its name here.
using AllFormats = std::tuple<Binary16, Bfloat16, Binary32, Binary64, X87Extended, Binary128>;

template <class... Traits>
constexpr std::array<const Format*, sizeof...(Traits)> listOf(const std::tuple<Traits...>*) {
    return {&Traits::format...};
}
inline constexpr auto kFormats = listOf(static_cast<const AllFormats*>(nullptr));

// The format of that name ("binary16", ..., "x87", "binary128"), or nullptr.
constexpr const Format* findFormat(std::string_view name) {
    for (const Format* format : kFormats) {
        if (format->name == name) return format;
    }
    return nullptr;
}

// The traits of the format whose platform type is T (float, double, real16): TraitsOf<T>::format
// is its description. A type that no format names is a compile error.
template <class F, class T>
constexpr bool hasPlatformType() {
    if constexpr (requires { typename F::Platform; }) {
        return std::is_same_v<typename F::Platform, T>;
    } else {
        return false;
    }
}
template <class T, class Tuple = AllFormats, bool = true>
struct TraitsOfT;  // no format has T as its platform type: never defined
template <class T, class First, class... Rest>
struct TraitsOfT<T, std::tuple<First, Rest...>, true>
    : std::conditional_t<hasPlatformType<First, T>(), std::type_identity<First>,
                         TraitsOfT<T, std::tuple<Rest...>, sizeof...(Rest) != 0>> {};
template <class T>
using TraitsOf = typename TraitsOfT<T>::type;

// ----- an encoding's classes, fields and value -----

enum class EncodingClass : std::uint8_t {
    Zero,
    Subnormal,
    Normal,
    Infinity,
    QuietNaN,
    SignallingNaN,
    // Encodings of x87 that no operation produces; they must be told apart, never misread.
    PseudoDenormal,  // exponent 0, integer bit 1: a value, 2^minExponent and above
    Unnormal,        // exponent neither 0 nor all ones, integer bit 0
    PseudoInfinity,  // exponent all ones, integer bit 0, fraction 0
    PseudoNaN,       // exponent all ones, integer bit 0, fraction nonzero
};

constexpr std::string_view className(EncodingClass c) {
    switch (c) {
        case EncodingClass::Zero:
            return "zero";
        case EncodingClass::Subnormal:
            return "subnormal";
        case EncodingClass::Normal:
            return "normal";
        case EncodingClass::Infinity:
            return "infinity";
        case EncodingClass::QuietNaN:
            return "quiet NaN";
        case EncodingClass::SignallingNaN:
            return "signalling NaN";
        case EncodingClass::PseudoDenormal:
            return "pseudo-denormal";
        case EncodingClass::Unnormal:
            return "unnormal";
        case EncodingClass::PseudoInfinity:
            return "pseudo-infinity";
        case EncodingClass::PseudoNaN:
            return "pseudo-NaN";
    }
    return "?";
}

// The fields of an encoding: the sign, the exponent field, the fraction field (below the integer
// bit) and the integer bit (stored in x87; implied elsewhere: 1 unless the exponent field is 0).
struct Fields {
    bool sign;
    int exponent;
    uint128 fraction;
    bool integerBit;
};

constexpr Fields fieldsOf(const Format& f, uint128 encoding) {
    const int exponentShift = f.fractionBits + (f.explicitIntegerBit ? 1 : 0);
    const int exponent = static_cast<int>((encoding & f.exponentMask) >> exponentShift);
    return {(encoding & f.signMask) != 0, exponent, encoding & f.fractionMask,
            f.explicitIntegerBit ? (encoding & f.integerBitMask) != 0 : exponent != 0};
}

constexpr EncodingClass classify(const Format& f, uint128 encoding) {
    const Fields s = fieldsOf(f, encoding);
    if (s.exponent == f.maxStoredExponent) {
        if (!s.integerBit) {
            return s.fraction == 0 ? EncodingClass::PseudoInfinity : EncodingClass::PseudoNaN;
        }
        if (s.fraction == 0) return EncodingClass::Infinity;
        return (s.fraction & f.quietBit) != 0 ? EncodingClass::QuietNaN
                                              : EncodingClass::SignallingNaN;
    }
    if (s.exponent == 0) {
        if (s.integerBit) return EncodingClass::PseudoDenormal;
        return s.fraction == 0 ? EncodingClass::Zero : EncodingClass::Subnormal;
    }
    return s.integerBit ? EncodingClass::Normal : EncodingClass::Unnormal;
}

// Whether the encodings of a class have a finite value (zeros, subnormals, normals, and x87's
// pseudo-denormals and unnormals, whose bits still give one).
constexpr bool hasValue(EncodingClass c) {
    return c == EncodingClass::Zero || c == EncodingClass::Subnormal ||
           c == EncodingClass::Normal || c == EncodingClass::PseudoDenormal ||
           c == EncodingClass::Unnormal;
}

// The payload of a NaN: its fraction bits below the quiet bit.
constexpr uint128 nanPayload(const Format& f, uint128 encoding) {
    return encoding & f.fractionMask & ~f.quietBit;
}

// A finite value as (-1)^negative * significand * 2^exponent.
struct ExactValue {
    bool negative;
    uint128 significand;
    int exponent;
};

// The value of an encoding of a class with a value (see hasValue). The exponent field 0 has the
// weight of the field 1, with the integer bit as stored (x87) or 0.
constexpr ExactValue exactValue(const Format& f, uint128 encoding) {
    const Fields s = fieldsOf(f, encoding);
    const uint128 significand = s.fraction | (s.integerBit ? uint128{1} << f.fractionBits : 0);
    const int stored = s.exponent == 0 ? 1 : s.exponent;
    return {s.sign, significand, stored - f.bias - f.fractionBits};
}

// The encoding of +infinity, and of the quiet NaN whose fraction has only its highest bit set.
constexpr uint128 infinityEncoding(const Format& f) {
    return f.exponentMask | f.integerBitMask;
}
constexpr uint128 quietNaNEncoding(const Format& f) {
    return infinityEncoding(f) | f.quietBit;
}

// The encoding of the positive finite value significand * 2^(weight), where the significand is
// below 2^precision and the weight is at least subnormalExponent, and either the significand has
// its integer bit or the weight is subnormalExponent. A significand that reached 2^precision
// (rounded up) moves into the exponent field; a result that reaches the exponent field of the
// infinities is infinity.
constexpr uint128 encodeFinite(const Format& f, uint128 significand, int weight) {
    const int integerBits = f.explicitIntegerBit ? 1 : 0;
    if (significand >> f.precision != 0) {
        significand >>= 1;
        ++weight;
    }
    uint128 stored = 0;
    if (significand >> f.fractionBits != 0) {
        const int field = weight - f.subnormalExponent + 1;
        stored = static_cast<uint128>(field);
        if (stored >= static_cast<uint128>(f.maxStoredExponent)) return infinityEncoding(f);
    }
    const uint128 kept = f.explicitIntegerBit ? significand : significand & f.fractionMask;
    return (stored << (f.fractionBits + integerBits)) | kept;
}

}  // namespace realbits::numeric
