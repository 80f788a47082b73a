// The three real kinds, REAL(4), REAL(8) and REAL(16) (IEEE 754 binary32, binary64, binary128):
// their field widths, bias and exponent limits, the display lines of the fraction field, and the
// range values. Nothing else in the program holds these numbers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "textio/item.h"

namespace realbits::report {

struct TLine {
    int first;               // first bit of T on the line, counting from 1
    int last;                // last bit of T on the line
    std::string_view label;  // written after the bits
};

struct KindLayout {
    std::int32_t kind;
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

// The layout of kind 4, 8 or 16; no other value reaches it.
const KindLayout& forKind(std::int32_t kind);

// The range values, each exact and held in its own kind.
template <class T>
struct Range {
    T xmax;     // (2 - 2^(1 - precision)) * 2^Emax
    T xmin;     // 2^Emin
    T xminSub;  // 2^(Emin - precision + 1), a subnormal; never flushed to zero
};
Range<float> range4();
Range<double> range8();
Range<real16> range16();

enum class ValueClass { Normal, Subnormal, Zero, Special };

// The class of a value, from its stored exponent and whether its fraction field is nonzero.
ValueClass classify(const KindLayout& layout, std::int32_t storedExponent, bool fractionNonzero);

}  // namespace realbits::report
