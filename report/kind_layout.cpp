#include "report/kind_layout.h"

#include <quadmath.h>

#include <cmath>
#include <stdexcept>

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

// Powers of two computed in the kind itself, as 2 of the kind raised to an integer power.
Range<float> range4() {
    const KindLayout& k = kReal4;
    float two = 2.0f;
    return {(two - std::pow(two, static_cast<float>(1 - k.precision))) *
                std::pow(two, static_cast<float>(k.Emax)),
            std::pow(two, static_cast<float>(k.Emin)),
            std::pow(two, static_cast<float>(k.Emin - k.fractionBits))};
}

Range<double> range8() {
    const KindLayout& k = kReal8;
    double two = 2.0;
    return {(two - std::pow(two, 1 - k.precision)) * std::pow(two, k.Emax), std::pow(two, k.Emin),
            std::pow(two, k.Emin - k.fractionBits)};
}

Range<real16> range16() {
    const KindLayout& k = kReal16;
    real16 two = 2;
    return {(two - powq(two, 1 - k.precision)) * powq(two, k.Emax), powq(two, k.Emin),
            powq(two, k.Emin - k.fractionBits)};
}

ValueClass classify(const KindLayout& layout, std::int32_t storedExponent, bool fractionNonzero) {
    if (storedExponent != 0 && storedExponent != layout.exponentAllOnes) return ValueClass::Normal;
    if (storedExponent == 0 && fractionNonzero) return ValueClass::Subnormal;
    if (storedExponent == layout.exponentAllOnes) return ValueClass::Special;
    return ValueClass::Zero;
}

}  // namespace realbits::report
