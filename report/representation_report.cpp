/*
 * Writes one floating-point value as text: its bits first, then the numbers those bits stand for.
 * The kind number selects a description type once, and two templates run with it. The first stores
 * the value as a string of binary digits, with the fraction digits in a second string, and returns
 * the stored exponent. The second reads those strings back as numbers, so it must run after the
 * first, on the same value.
 */
#include "report/representation_report.h"

#include <array>
#include <span>
#include <type_traits>

#include "report/digit_count.h"
#include "report/kinds.h"
#include "textio/field_editor.h"

namespace realbits::report {
namespace {

using textio::Item;
using textio::Layout;
using textio::Sink;

// Layouts of the bit pattern.
const Layout kBits("(B<n>)");
// The count after the point keeps leading zeros, as in Fortran's Bw.m; the fields cut by position
// later need all n digits.
const Layout kBitString("(B<n>.<n>)");
const Layout kOpenLine("(a, \\)");
const Layout kContinuation("(/a\\)");
const Layout kGroup("(8(a8,a1,\\))");
// The leading slash ends the line of bit groups that kGroup leaves open.
const Layout kSignLine("(/,a,a)");
const Layout kTwoTexts("(a,a)");
const Layout kFirstFractionLine("(a,a,a)");
const Layout kFractionLine("(t3,a,a)");

// Layouts of the field values.
const Layout kIntegerFraction("(a,I<wT>)");
const Layout kExponentLine("(/,a,I<wEs>,a,I<wE>,a)");
const Layout kZeroExponentLine("(/,a)");
const Layout kSeparator("(a)");

constexpr std::string_view kSeparatorText = "--------------------------------------------------";
constexpr std::size_t kSigChLength = 112;
// A line of bit groups holds eight of them; the next group begins a line of its own.
constexpr int kGroupsPerLine = 8;
// Of a fraction field too wide for a 64-bit integer, the first 63 bits and the rest are read as
// two integers.
constexpr int kHighFractionBits = 63;

// Positions first to last of a text, counting from 1.
std::string_view cut(const std::string& text, int first, int last) {
    // The result views the text without a copy, so it holds only until the string changes.
    // Positions 2 to 9 become offset 1, length 8.
    return std::string_view(text).substr(static_cast<std::size_t>(first - 1),
                                         static_cast<std::size_t>(last - first + 1));
}

// An exact power of two of the kind.
template <class T>
T powerOfTwo(int exponent) {
    return numeric::scaleByPowerOfTwo(T(1), exponent);
}

// The fraction of the model: f with 0.5 <= |f| < 1 and x = f * 2^e.
template <class T>
T modelFraction(T x) {
    int exponent = 0;
    return numeric::fractionAndExponent(x, exponent);
}

std::int32_t digitCount(std::int32_t n) {
    return digitCount4(n);
}
std::int32_t digitCount(std::int64_t n) {
    return digitCount8(n);
}

}  // namespace

void RepresentationReport::write(const std::int32_t& kind, const float& x4, const double& x8,
                                 const real16& x16) {
    withKind(kind, [&](auto k) {
        using K = decltype(k);
        const typename K::Real& x = valueOfKind<K>(x4, x8, x16);
        std::int32_t E_stocat = bitPattern<K>(x);
        fieldValues<K>(x, E_stocat);
    });
}

template <class K>
std::int32_t RepresentationReport::bitPattern(typename K::Real x) {
    const KindLayout& layout = K::layout;
    const int n = layout.storageBits;

    writer_.writeListDirected(Sink::Console, {"x:", x});
    writer_.writeFormatted(Sink::Console, kBits, {x}, {{"n", n}});
    writer_.writeFormatted(Sink::ResultFile, K::echo, {"x:", x});

    CX.assign(static_cast<std::size_t>(n), ' ');
    writer_.writeInternal(CX, kBitString, {x}, {{"n", n}});
    // The sign is position 1 and the exponent follows, so the fraction of binary32 is positions 10
    // to 32.
    SIG_CH.assign(cut(CX, layout.exponentBits + 2, n));
    SIG_CH.resize(kSigChLength, ' ');

    writer_.writeFormatted(Sink::Console, kOpenLine, {"bx:"});
    writer_.writeFormatted(Sink::ResultFile, kOpenLine, {"bx:"});
    // 32 bits give four groups on one line; 128 bits give sixteen, and group 8, which starts at
    // position 65, opens a second line.
    for (int group = 0; 8 * group + 8 <= n; ++group) {
        const int i = 8 * group + 1;
        if (group > 0 && group % kGroupsPerLine == 0) {
            writer_.writeFormatted(Sink::Console, kContinuation, {"   "});
            writer_.writeFormatted(Sink::ResultFile, kContinuation, {"   "});
        }
        writer_.writeFormatted(Sink::Console, kGroup, {cut(CX, i, i + 7), " "});
        writer_.writeFormatted(Sink::ResultFile, kGroup, {cut(CX, i, i + 7), " "});
    }

    std::int32_t E_stocat = 0;
    textio::readBinaryField(cut(CX, 2, layout.exponentBits + 1), E_stocat);

    writer_.writeFormatted(Sink::ResultFile, kSignLine, {"  S:", cut(CX, 1, 1)});
    writer_.writeFormatted(Sink::ResultFile, kTwoTexts,
                           {"Exp:", cut(CX, 2, layout.exponentBits + 1)});
    for (const TLine& line : layout.tLines) {
        std::string_view bits = cut(SIG_CH, line.first, line.last);
        if (&line == &layout.tLines.front()) {
            writer_.writeFormatted(Sink::ResultFile, kFirstFractionLine,
                                   {K::fractionLead, bits, line.label});
        } else {
            writer_.writeFormatted(Sink::ResultFile, kFractionLine, {bits, line.label});
        }
    }
    return E_stocat;
}

template <class K>
void RepresentationReport::fieldValues(typename K::Real x, std::int32_t E_stocat) {
    using T = typename K::Real;
    const KindLayout& layout = K::layout;
    std::int32_t wEs = digitCount4(E_stocat);
    std::int32_t E = E_stocat - layout.bias;
    std::int32_t wE = digitCount4(E);

    // The fraction field as a number, exact in the kind: below 2^precision.
    T fraction;
    bool fractionNonzero;
    if constexpr (std::is_integral_v<typename K::FractionNumber>) {
        typename K::FractionNumber iT = 0;
        // At most 52 bits are read here, so iT cannot turn negative and converts to T exactly.
        textio::readBinaryField(cut(CX, layout.exponentBits + 2, layout.storageBits), iT);
        writer_.writeFormatted(Sink::ResultFile, kIntegerFraction, {"iT:", iT},
                               {{"wT", digitCount(iT)}});
        fraction = static_cast<T>(iT);
        fractionNonzero = iT != 0;
    } else {
        // For binary128 the 112 bits split into 63 and 49, so each part fits a signed 64-bit
        // integer and the high one is scaled by 2^49. The sum stays below 2^112, exact in 113 bits
        // of precision.
        std::int64_t tHigh = 0;
        std::int64_t tLow = 0;
        textio::readBinaryField(cut(SIG_CH, 1, kHighFractionBits), tHigh);
        textio::readBinaryField(cut(SIG_CH, kHighFractionBits + 1, layout.fractionBits), tLow);
        // The kind's constant powers of two are computed once (for binary128 the scaling is a
        // library call of some hundred instructions).
        static const T highScale = powerOfTwo<T>(layout.fractionBits - kHighFractionBits);
        T xT = static_cast<T>(tHigh) * highScale + static_cast<T>(tLow);
        writer_.writeListDirected(Sink::ResultFile, {"xT:", xT});
        fraction = xT;
        fractionNonzero = tHigh != 0 || tLow != 0;
    }

    ValueClass valueClass = classify(layout, E_stocat, fractionNonzero);
    if (valueClass == ValueClass::Zero) {
        writer_.writeFormatted(Sink::ResultFile, kZeroExponentLine, {"E_stocat = 0"});
    } else {
        // A subnormal is scaled by Emin, not by E: in binary32 E is -127 but -126 is shown. The
        // width wE, counted from E, still fits, as both numbers are equally long in each kind.
        std::int32_t shown = valueClass == ValueClass::Subnormal ? layout.Emin : E;
        writer_.writeFormatted(Sink::ResultFile, kExponentLine,
                               {"E_stocat = ", E_stocat, ";  E =", shown, ";"},
                               {{"wEs", wEs}, {"wE", wE}});
    }

    // Zeros, infinities and NaNs get no Sig and Fr lines.
    if (valueClass == ValueClass::Normal || valueClass == ValueClass::Subnormal) {
        bool normal = valueClass == ValueClass::Normal;
        static const T ulp = powerOfTwo<T>(1 - layout.precision);
        // The fraction counts units of 2^(1 - precision): in binary32 a field of 2^22 gives 0.5,
        // so Sig is 1.5 with the implicit one of a normal value, 0.5 without it.
        T Sig = normal ? T(1) + fraction * ulp : fraction * ulp;
        // Fr comes from x and keeps its sign, while Sig is built from the fraction bits alone:
        // -1.5 gives Sig 1.5, Fr -0.75.
        T Fr = modelFraction(x);
        for (const ValueLine& line : normal ? K::normalLines : K::subnormalLines) {
            // The longest list, the normal line of REAL(4), has six parts; at() throws if a longer
            // one passes eight.
            std::array<Item, 8> items;
            std::size_t count = 0;
            for (const ValuePart& part : line.parts) {
                items.at(count++) = part.kind == ValuePart::Kind::Sig  ? Item(Sig)
                                    : part.kind == ValuePart::Kind::Fr ? Item(Fr)
                                                                       : Item(part.text);
            }
            writer_.writeFormatted(Sink::ResultFile, line.layout,
                                   std::span<const Item>(items.data(), count));
        }
    }
    writer_.writeFormatted(Sink::ResultFile, kSeparator, {kSeparatorText});
}

}  // namespace realbits::report
