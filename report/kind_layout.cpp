#include "report/kind_layout.h"

#include <stdexcept>
#include <string>

namespace realbits::report {
namespace {

constexpr TLine kLines4[] = {{1, 23, "  (1-23)"}};
constexpr TLine kLines8[] = {{1, 32, "  (1-32)"}, {33, 52, "  (33-52)"}};
constexpr TLine kLines16[] = {
    {1, 32, "  (1-32)"}, {33, 64, "  (33-64)"}, {65, 96, "  (65-96)"}, {97, 112, "  (97-112)"}};

constexpr KindLayout makeLayout(std::int32_t kind, std::int32_t exponentBits,
                                std::span<const TLine> lines) {
    std::int32_t storageBits = 8 * kind;
    std::int32_t fractionBits = storageBits - exponentBits - 1;
    std::int32_t bias = (1 << (exponentBits - 1)) - 1;
    return KindLayout{kind,         storageBits,      exponentBits,
                      fractionBits, fractionBits + 1, bias,
                      bias,         1 - bias,         (1 << exponentBits) - 1,
                      lines};
}

constexpr KindLayout kReal4 = makeLayout(4, 8, kLines4);
constexpr KindLayout kReal8 = makeLayout(8, 11, kLines8);
constexpr KindLayout kReal16 = makeLayout(16, 15, kLines16);

}  // namespace

const KindLayout& forKind(std::int32_t kind) {
    switch (kind) {
        case 4:
            return kReal4;
        case 8:
            return kReal8;
        case 16:
            return kReal16;
        default:
            throw std::invalid_argument("no real kind " + std::to_string(kind));
    }
}

namespace {

// Exact powers of two in the kind itself: 1 scaled by the exponent, never flushed to zero.
template <class T>
Range<T> rangeOf(const KindLayout& k) {
    const T one = 1;
    const T two = 2;
    return {(two - numeric::scaleByPowerOfTwo(one, 1 - k.precision)) *
                numeric::scaleByPowerOfTwo(one, k.Emax),
            numeric::scaleByPowerOfTwo(one, k.Emin),
            numeric::scaleByPowerOfTwo(one, k.Emin - k.fractionBits)};
}

}  // namespace

Range<float> range4() {
    return rangeOf<float>(kReal4);
}
Range<double> range8() {
    return rangeOf<double>(kReal8);
}
Range<real16> range16() {
    return rangeOf<real16>(kReal16);
}

ValueClass classify(const KindLayout& layout, std::int32_t storedExponent, bool fractionNonzero) {
    if (storedExponent != 0 && storedExponent != layout.exponentAllOnes) return ValueClass::Normal;
    if (storedExponent == 0 && fractionNonzero) return ValueClass::Subnormal;
    if (storedExponent == layout.exponentAllOnes) return ValueClass::Special;
    return ValueClass::Zero;
}

}  // namespace realbits::report
