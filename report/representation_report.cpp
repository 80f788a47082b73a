#include "report/representation_report.h"

#include "report/digit_count.h"
#include "report/kind_layout.h"
#include "textio/field_editor.h"

namespace realbits::report {
namespace {

using textio::Layout;
using textio::Sink;

// Layouts of the bit pattern.
const Layout kBits("(B<n>)");
const Layout kBitString("(B<n>.<n>)");
const Layout kOpenLine("(a, \\)");
const Layout kContinuation("(/a\\)");
const Layout kGroup("(8(a8,a1,\\))");
const Layout kSignLine("(/,a,a)");
const Layout kTwoTexts("(a,a)");
const Layout kFirstFractionLine("(a,a,a)");
const Layout kFractionLine("(t3,a,a)");

// Layouts of the field values.
const Layout kIntegerFraction("(a,I<wT>)");
const Layout kExponentLine("(/,a,I<wEs>,a,I<wE>,a)");
const Layout kZeroExponentLine("(/,a)");
const Layout kSeparator("(a)");

const Layout kEcho4("(a, 1pE13.6)");
const Layout kSigFr4Normal("(a, F10.7, a, /,a, f11.8,a)");
const Layout kSig4Subnormal("(a, F10.7, a)");
const Layout kFr4Subnormal("(a, f10.7, a)");

const Layout kEcho8("(a, 1pE24.15)");
const Layout kSig8Normal("(a, F20.16, a)");
const Layout kFr8Normal("(a, f20.16, a)");
const Layout kSig8Subnormal("(a,E23.16, a,f20.16,a)");
const Layout kFr8Subnormal("(a,f20.16,a)");

const Layout kEcho16("(a, 1pE40.33)");
const Layout kSig16("(a, 1pE40.33, a)");
const Layout kFr16("(a, 0pf36.33, a)");

constexpr std::string_view kSeparatorText = "--------------------------------------------------";
constexpr std::size_t kSigChLength = 112;

template <class T>
constexpr int kindOf() {
    return static_cast<int>(sizeof(T));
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

}  // namespace

void RepresentationReport::write(const std::int32_t& kind, const float& x4, const double& x8,
                                 const real16& x16) {
    switch (kind) {
        case 4:
            return report(x4);
        case 8:
            return report(x8);
        default:
            return report(x16);
    }
}

template <class T>
void RepresentationReport::report(T x) {
    const KindLayout& layout = forKind(kindOf<T>());
    const int n = layout.storageBits;
    const auto cut = [](const std::string& text, int first, int last) {
        return std::string_view(text).substr(static_cast<std::size_t>(first - 1),
                                             static_cast<std::size_t>(last - first + 1));
    };

    // ----- the bit pattern -----
    writer_.writeListDirected(Sink::Console, {"x:", x});
    writer_.writeFormatted(Sink::Console, kBits, {x}, {{"n", n}});
    const Layout& echo = kindOf<T>() == 4 ? kEcho4 : kindOf<T>() == 8 ? kEcho8 : kEcho16;
    writer_.writeFormatted(Sink::ResultFile, echo, {"x:", x});

    CX.assign(static_cast<std::size_t>(n), ' ');
    writer_.writeInternal(CX, kBitString, {x}, {{"n", n}});
    SIG_CH.assign(cut(CX, layout.exponentBits + 2, n));
    SIG_CH.resize(kSigChLength, ' ');

    writer_.writeFormatted(Sink::Console, kOpenLine, {"bx:"});
    writer_.writeFormatted(Sink::ResultFile, kOpenLine, {"bx:"});
    for (int i = 1; i <= n - 7; i += 8) {
        if (i == 65) {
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
    bool first = true;
    for (const TLine& line : layout.tLines) {
        std::string_view bits = cut(SIG_CH, line.first, line.last);
        if (layout.tLines.size() == 1) {
            writer_.writeFormatted(Sink::ResultFile, kFirstFractionLine,
                                   {"  T:", bits, line.label});
        } else if (first) {
            writer_.writeFormatted(Sink::ResultFile, kFirstFractionLine, {"T:", bits, line.label});
        } else {
            writer_.writeFormatted(Sink::ResultFile, kFractionLine, {bits, line.label});
        }
        first = false;
    }

    // ----- the field values -----
    std::int32_t wEs = digitCount4(E_stocat);
    std::int32_t E = E_stocat - layout.bias;
    std::int32_t wE = digitCount4(E);

    T fraction;  // T as a number of the kind: exact, below 2^precision
    bool fractionNonzero;
    if constexpr (kindOf<T>() == 4) {
        std::int32_t iT = 0;
        textio::readBinaryField(cut(CX, 10, 32), iT);
        writer_.writeFormatted(Sink::ResultFile, kIntegerFraction, {"iT:", iT},
                               {{"wT", digitCount4(iT)}});
        fraction = static_cast<T>(iT);
        fractionNonzero = iT != 0;
    } else if constexpr (kindOf<T>() == 8) {
        std::int64_t iT = 0;
        textio::readBinaryField(cut(CX, 13, 64), iT);
        writer_.writeFormatted(Sink::ResultFile, kIntegerFraction, {"iT:", iT},
                               {{"wT", digitCount8(iT)}});
        fraction = static_cast<T>(iT);
        fractionNonzero = iT != 0;
    } else {
        std::int64_t tHigh = 0;
        std::int64_t tLow = 0;
        textio::readBinaryField(cut(SIG_CH, 1, 63), tHigh);
        textio::readBinaryField(cut(SIG_CH, 64, 112), tLow);
        real16 xT = static_cast<real16>(tHigh) * powerOfTwo<real16>(49) + static_cast<real16>(tLow);
        writer_.writeListDirected(Sink::ResultFile, {"xT:", xT});
        fraction = xT;
        fractionNonzero = tHigh != 0 || tLow != 0;
    }

    ValueClass valueClass = classify(layout, E_stocat, fractionNonzero);
    if (valueClass == ValueClass::Zero) {
        writer_.writeFormatted(Sink::ResultFile, kZeroExponentLine, {"E_stocat = 0"});
    } else {
        std::int32_t shown = valueClass == ValueClass::Subnormal ? layout.Emin : E;
        writer_.writeFormatted(Sink::ResultFile, kExponentLine,
                               {"E_stocat = ", E_stocat, ";  E =", shown, ";"},
                               {{"wEs", wEs}, {"wE", wE}});
    }

    if (valueClass == ValueClass::Normal || valueClass == ValueClass::Subnormal) {
        bool normal = valueClass == ValueClass::Normal;
        T ulp = powerOfTwo<T>(1 - layout.precision);
        T Sig = normal ? T(1) + fraction * ulp : fraction * ulp;
        T Fr = modelFraction(x);
        if constexpr (kindOf<T>() == 4) {
            if (normal) {
                writer_.writeFormatted(Sink::ResultFile, kSigFr4Normal,
                                       {"Sig =", Sig, ";", "(Fr =", Fr, ")"});
            } else {
                writer_.writeFormatted(Sink::ResultFile, kSig4Subnormal, {"Sig =", Sig, ";"});
                writer_.writeFormatted(Sink::ResultFile, kFr4Subnormal, {"(Fr =", Fr, ")"});
            }
        } else if constexpr (kindOf<T>() == 8) {
            writer_.writeFormatted(Sink::ResultFile, normal ? kSig8Normal : kSig8Subnormal,
                                   {"Sig =", Sig, ";"});
            writer_.writeFormatted(Sink::ResultFile, normal ? kFr8Normal : kFr8Subnormal,
                                   {"(Fr =", Fr, ")"});
        } else {
            if (normal) {
                writer_.writeFormatted(Sink::ResultFile, kSig16, {"Sig =", Sig, "; "});
            } else {
                writer_.writeFormatted(Sink::ResultFile, kSig16, {"Sig: ", Sig, ";"});
            }
            writer_.writeFormatted(Sink::ResultFile, kFr16, {"(Fr =", Fr, ")"});
        }
    }
    writer_.writeFormatted(Sink::ResultFile, kSeparator, {kSeparatorText});
}

}  // namespace realbits::report
