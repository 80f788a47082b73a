// The three real kinds, each described once: REAL(4), REAL(8) and REAL(16), the IEEE 754
// binary32, binary64 and binary128 formats. A kind's description names its format (whose
// description in textio/numeric/format.h gives every number: the platform type, the widths, the
// bias, the exponent limits) and holds the presentation: its KindLayout (those numbers and the
// display lines of the fraction field), its labels and the layouts of its report and range lines.
// The report and the range summary read these descriptions and never branch on the kind number;
// `withKind` is the one place that turns the number into a description.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "report/kind_layout.h"
#include "textio/layout.h"
#include "textio/numeric/numeric.h"

namespace realbits::report {

// One item of a line that shows the significand or the fraction of the model: a text as it stands,
// or the value Sig or Fr.
struct ValuePart {
    enum class Kind : std::uint8_t { Text, Sig, Fr };
    Kind kind;
    std::string_view text;

    ValuePart(const char* t) : kind(Kind::Text), text(t) {}
    explicit ValuePart(Kind k) : kind(k) {}
};
inline const ValuePart kSig{ValuePart::Kind::Sig};
inline const ValuePart kFr{ValuePart::Kind::Fr};

// One write statement of the Sig and Fr lines: its layout and its items.
struct ValueLine {
    textio::Layout layout;
    std::vector<ValuePart> parts;
};

// The two range lines of a kind, on the console and, with the exponent limits, in the result file.
struct RangeLayouts {
    textio::Layout consoleXmax;
    textio::Layout consoleXmin;
    textio::Layout fileXmax;
    textio::Layout fileXmin;
};

// REAL(4), binary32.
struct Real4 {
    using Format = numeric::Binary32;
    using Real = Format::Platform;
    using Bits = numeric::UnsignedOfSize<Format::format.storageBytes>;
    // The fraction field as a number: iT, an integer of this type.
    using FractionNumber = std::int32_t;

    static constexpr TLine tLines[] = {{1, 23, "  (1-23)"}};
    static constexpr KindLayout layout = makeKindLayout(Format::format, tLines);

    static constexpr std::string_view fractionLead = "  T:";  // before the first fraction line
    static constexpr std::string_view fractionLegend = "iT = T ca intreg";
    static inline const textio::Layout echo{"(a, 1pE13.6)"};
    static inline const RangeLayouts range{textio::Layout("(a, 1pE11.3)"),
                                           textio::Layout("(a, 1pE11.3, 4x,1pE11.3, a,/)"),
                                           textio::Layout("(a, 1pE11.3, t49,a,I4)"),
                                           textio::Layout("(a, 1pE11.3, 4x,1pE11.3,a, t49,a,I4/)")};
    static inline const std::vector<ValueLine> normalLines{
        {textio::Layout("(a, F10.7, a, /,a, f11.8,a)"), {"Sig =", kSig, ";", "(Fr =", kFr, ")"}}};
    static inline const std::vector<ValueLine> subnormalLines{
        {textio::Layout("(a, F10.7, a)"), {"Sig =", kSig, ";"}},
        {textio::Layout("(a, f10.7, a)"), {"(Fr =", kFr, ")"}}};
};

// REAL(8), binary64.
struct Real8 {
    using Format = numeric::Binary64;
    using Real = Format::Platform;
    using Bits = numeric::UnsignedOfSize<Format::format.storageBytes>;
    using FractionNumber = std::int64_t;

    static constexpr TLine tLines[] = {{1, 32, "  (1-32)"}, {33, 52, "  (33-52)"}};
    static constexpr KindLayout layout = makeKindLayout(Format::format, tLines);

    static constexpr std::string_view fractionLead = "T:";
    static constexpr std::string_view fractionLegend = "iT = T ca intreg";
    static inline const textio::Layout echo{"(a, 1pE24.15)"};
    static inline const RangeLayouts range{textio::Layout("(a, 1pD13.3)"),
                                           textio::Layout("(a, 1pD13.3, 4x,1pD11.3, a,/)"),
                                           textio::Layout("(a, 1pD13.3, t53,a,I5)"),
                                           textio::Layout("(a, 1pD13.3, 4x,1pD11.3,a, t53,a,I5/)")};
    static inline const std::vector<ValueLine> normalLines{
        {textio::Layout("(a, F20.16, a)"), {"Sig =", kSig, ";"}},
        {textio::Layout("(a, f20.16, a)"), {"(Fr =", kFr, ")"}}};
    // Sig in E23.16 without scale factor; the layout's last two descriptors get no items.
    static inline const std::vector<ValueLine> subnormalLines{
        {textio::Layout("(a,E23.16, a,f20.16,a)"), {"Sig =", kSig, ";"}},
        {textio::Layout("(a,f20.16,a)"), {"(Fr =", kFr, ")"}}};
};

// REAL(16), binary128.
struct Real16 {
    using Format = numeric::Binary128;
    using Real = Format::Platform;
    using Bits = numeric::UnsignedOfSize<Format::format.storageBytes>;
    // The fraction field as a number: xT, an exact value of the kind itself, made of the first 63
    // bits and the rest, each read as an integer.
    using FractionNumber = real16;

    static constexpr TLine tLines[] = {
        {1, 32, "  (1-32)"}, {33, 64, "  (33-64)"}, {65, 96, "  (65-96)"}, {97, 112, "  (97-112)"}};
    static constexpr KindLayout layout = makeKindLayout(Format::format, tLines);

    static constexpr std::string_view fractionLead = "T:";
    static constexpr std::string_view fractionLegend = "xT = T ca real (pentru REAL(16))";
    static inline const textio::Layout echo{"(a, 1pE40.33)"};
    static inline const RangeLayouts range{textio::Layout("(a, 1pD13.3)"),
                                           textio::Layout("(a, 1pD13.3, 4x,1pD11.3, a,/)"),
                                           textio::Layout("(a, 1pD13.3, t53,a,I6)"),
                                           textio::Layout("(a, 1pD13.3, 4x,1pD11.3,a, t53,a,I6/)")};
    static inline const std::vector<ValueLine> normalLines{
        {textio::Layout("(a, 1pE40.33, a)"), {"Sig =", kSig, "; "}},
        {textio::Layout("(a, 0pf36.33, a)"), {"(Fr =", kFr, ")"}}};
    static inline const std::vector<ValueLine> subnormalLines{
        {textio::Layout("(a, 1pE40.33, a)"), {"Sig: ", kSig, ";"}},
        {textio::Layout("(a, 0pf36.33, a)"), {"(Fr =", kFr, ")"}}};
};

// Calls `use` with the description of the kind numbered `kind` (Real4{}, Real8{} or Real16{}) and
// gives back what it returns. Any other number is a fault of the program: it throws.
template <class Use>
decltype(auto) withKind(std::int32_t kind, Use&& use) {
    if (kind == Real4::layout.kind) return use(Real4{});
    if (kind == Real8::layout.kind) return use(Real8{});
    if (kind == Real16::layout.kind) return use(Real16{});
    throw std::invalid_argument("no real kind " + std::to_string(kind));
}

// Whether `kind` numbers one of the kinds.
constexpr bool isKind(std::int32_t kind) {
    return kind == Real4::layout.kind || kind == Real8::layout.kind || kind == Real16::layout.kind;
}

// The variable of kind K among the run's three value variables.
template <class K, class X4, class X8, class X16>
auto& valueOfKind(X4& x4, X8& x8, X16& x16) {
    return std::get<
        std::conditional_t<std::is_const_v<X4>, const typename K::Real, typename K::Real>&>(
        std::tie(x4, x8, x16));
}

// The range values of kind K, exact powers of two computed in the kind itself (1 scaled by the
// exponent), never flushed to zero.
template <class K>
Range<typename K::Real> rangeOf() {
    using T = typename K::Real;
    constexpr const KindLayout& k = K::layout;
    const T one = 1;
    const T two = 2;
    return {(two - numeric::scaleByPowerOfTwo(one, 1 - k.precision)) *
                numeric::scaleByPowerOfTwo(one, k.Emax),
            numeric::scaleByPowerOfTwo(one, k.Emin),
            numeric::scaleByPowerOfTwo(one, k.Emin - k.fractionBits)};
}

}  // namespace realbits::report
