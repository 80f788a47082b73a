/*
 * Turns a kind number into its encoding constants and sorts values by stored exponent and
 * fraction.
 */
#include "report/kind_layout.h"

#include "report/kinds.h"

namespace realbits::report {

const KindLayout& forKind(std::int32_t kind) {
    // Without the reference return type the result would refer to a dead copy.
    return withKind(kind, [](auto k) -> const KindLayout& { return decltype(k)::layout; });
}

ValueClass classify(const KindLayout& layout, std::int32_t storedExponent, bool fractionNonzero) {
    if (storedExponent != 0 && storedExponent != layout.exponentAllOnes) return ValueClass::Normal;
    if (storedExponent == 0 && fractionNonzero) return ValueClass::Subnormal;
    if (storedExponent == layout.exponentAllOnes) return ValueClass::Special;
    return ValueClass::Zero;
}

}  // namespace realbits::report
