// What every real kind has: the constants of its encoding (KindLayout), the display lines of its
// fraction field, its range values and the classes of its values. The three kinds themselves are
// described in report/kinds.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "textio/numeric/format.h"

namespace realbits::report {

struct TLine {
    int first;               // first bit of T on the line, counting from 1
    int last;                // last bit of T on the line
    std::string_view label;  // written after the bits
};

struct KindLayout {
    std::int32_t kind;  // the kind number: the storage size in bytes
    std::int32_t storageBits;
    std::int32_t exponentBits;
    std::int32_t fractionBits;
    std::int32_t precision;
    std::int32_t bias;
    std::int32_t Emax;
    std::int32_t Emin;
    std::int32_t exponentAllOnes;
    std::span<const TLine> tLines;
};

// The constants of a kind, each taken from the description of its format; the lines of the
// fraction field must show its bits 1 to fractionBits, each once and in order (else no compile).
constexpr KindLayout makeKindLayout(const numeric::Format& f, std::span<const TLine> tLines) {
    int next = 1;
    for (const TLine& line : tLines) {
        if (line.first != next || line.last < line.first) throw "the T lines leave out a bit";
        next = line.last + 1;
    }
    if (next != f.fractionBits + 1) throw "the T lines must end at the last fraction bit";
    return KindLayout{f.storageBytes,      f.encodingBits, f.exponentBits, f.fractionBits,
                      f.precision,         f.bias,         f.maxExponent,  f.minExponent,
                      f.maxStoredExponent, tLines};
}

// The layout of kind 4, 8 or 16; any other number is a fault of the program (it throws).
const KindLayout& forKind(std::int32_t kind);

// The range values, each exact and held in its own kind.
template <class T>
struct Range {
    T xmax;     // (2 - 2^(1 - precision)) * 2^Emax
    T xmin;     // 2^Emin
    T xminSub;  // 2^(Emin - precision + 1), a subnormal; never flushed to zero
};

enum class ValueClass { Normal, Subnormal, Zero, Special };

// The class of a value, from its stored exponent and whether its fraction field is nonzero.
ValueClass classify(const KindLayout& layout, std::int32_t storedExponent, bool fractionNonzero);

}  // namespace realbits::report
