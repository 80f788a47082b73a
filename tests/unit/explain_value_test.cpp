// The facts that `realbits explain` tells of an encoding, against the exact references of
// tests/support/ieee_reference.h: every decimal it writes (the stored value, the ulp, both
// neighbours and both interval ends) read back and compared with the exact value, the neighbours'
// encodings, the ends' inclusion, and the shortest decimal, which must read back to the encoding
// while no decimal with fewer digits lies in the interval, and be the nearest of its length.
// Every encoding of binary16 and bfloat16; the edges of every format and random encodings of the
// wider ones.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "tests/support/explain_cases.h"
#include "tests/support/ieee_reference.h"

namespace realbits::testing {
namespace {

using explain::Decimal;
using explain::ValueFacts;
using ieee::Class;
using ieee::Fraction;
using ieee::Layout;
using ieee::Uint128;
using numeric::EncodingClass;
using numeric::Format;

Class classOf(EncodingClass c) {
    switch (c) {
        case EncodingClass::Zero:
            return Class::Zero;
        case EncodingClass::Subnormal:
            return Class::Subnormal;
        case EncodingClass::Normal:
            return Class::Normal;
        case EncodingClass::Infinity:
            return Class::Infinity;
        case EncodingClass::QuietNaN:
            return Class::QuietNaN;
        case EncodingClass::SignallingNaN:
            return Class::SignallingNaN;
        case EncodingClass::PseudoDenormal:
            return Class::PseudoDenormal;
        case EncodingClass::Unnormal:
            return Class::Unnormal;
        case EncodingClass::PseudoInfinity:
            return Class::PseudoInfinity;
        case EncodingClass::PseudoNaN:
            return Class::PseudoNaN;
    }
    return Class::Zero;
}

// Whether a decimal of the explanation, as it is written, states the value exactly.
::testing::AssertionResult writes(const Decimal& d, const Fraction& value) {
    const std::string text = explain::toText(d);
    ieee::DecimalText t;
    try {
        t = ieee::readDecimalText(text);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    if (t.goesOn || !d.complete) return ::testing::AssertionFailure() << text << " is cut";
    if (!ieee::statesValue(t, value)) {
        return ::testing::AssertionFailure()
               << text << " is not " << value.num.decimal() << "/" << value.den.decimal()
               << (value.negative ? " (negative)" : "");
    }
    if (!value.isZero() && t.negative != value.negative) {
        return ::testing::AssertionFailure() << text << " has the wrong sign";
    }
    return ::testing::AssertionSuccess();
}

// Checks every fact of one encoding; returns false after a failure, so that a fault shows once.
bool checkEncoding(const Format& f, const Layout& l, Uint128 bits) {
    SCOPED_TRACE(std::string(f.name) + " 0x" + hexDigits(bits, l.bits));
    const ValueFacts v = explain::factsOf(f, bits);
    const ieee::Decoded d = ieee::decode(l, bits);
    EXPECT_EQ(classOf(v.kind), d.kind);
    EXPECT_EQ(v.negative, d.negative);
    if (ieee::hasValue(d.kind)) {
        EXPECT_TRUE(v.hasValue);
        EXPECT_TRUE(writes(v.value, ieee::valueOf(d)));
    } else {
        EXPECT_FALSE(v.hasValue);
    }
    if (ieee::isNaN(d.kind)) {
        EXPECT_EQ(hexDigits(v.payload, l.bits), hexDigits(d.payload, l.bits));
    }
    EXPECT_EQ(v.canonical, ieee::isCanonical(d.kind));
    if (v.canonical) {
        const ieee::Step up = ieee::nextUp(l, bits);
        const ieee::Step down = ieee::nextDown(l, bits);
        for (auto [facts, step, name] :
             {std::tuple{&v.up, up, "next up"}, std::tuple{&v.down, down, "next down"}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(facts->exists, step.exists);
            if (!facts->exists || !step.exists) continue;
            EXPECT_EQ(hexDigits(facts->encoding, l.bits), hexDigits(step.bits, l.bits));
            const ieee::Decoded n = ieee::decode(l, step.bits);
            if (n.kind != Class::Infinity) {
                EXPECT_TRUE(writes(facts->value, ieee::valueOf(n)));
            }
        }
        const ieee::Interval in = ieee::intervalOf(l, bits);
        for (auto [end, ref, name] :
             {std::tuple{&v.low, in.low, "low end"}, std::tuple{&v.high, in.high, "high end"}}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(end->unbounded, ref.unbounded);
            if (end->unbounded || ref.unbounded) continue;
            EXPECT_TRUE(writes(end->value, ref.value));
            EXPECT_EQ(end->included, ref.included);
        }
        if (d.kind == Class::Infinity) {
            EXPECT_EQ(v.shortest, d.negative ? "-inf" : "inf");
            EXPECT_FALSE(v.hasUlp);
        } else {
            // The ulp: the distance to the next value away from zero.
            EXPECT_TRUE(v.hasUlp);
            EXPECT_TRUE(writes(v.ulp, ieee::integerTimesPowerOfTwo(false, BigUint(1), d.exponent)));
            EXPECT_EQ(v.ulpExponent, d.exponent);
            // The shortest decimal reads back, and no decimal of fewer digits is in the interval.
            const ieee::DecimalText t = ieee::readDecimalText(v.shortest);
            EXPECT_EQ(hexDigits(ieee::roundFraction(l, ieee::fractionOf(t)).bits, l.bits),
                      hexDigits(bits, l.bits))
                << v.shortest << " does not read back";
            if (d.significand != 0) {
                const int digits = t.significant;
                EXPECT_FALSE(digits > 1 && ieee::holdsDecimalOfDigits(in, digits - 1))
                    << "a decimal shorter than " << v.shortest << " lies in the interval";
                // Of the decimals of its length in the interval, the nearest to the value; of
                // two as near, the one whose last digit is even.
                const std::vector<ieee::NearDecimal> nearest =
                    ieee::nearestDecimalsOfDigits(in, ieee::valueOf(d), digits);
                const ieee::Fraction shortest = ieee::fractionOf(t);
                bool isNearest = false;
                for (const ieee::NearDecimal& n : nearest) {
                    if (ieee::compareFractions(n.value, shortest) != 0) continue;
                    isNearest = nearest.size() == 1 || n.evenLastDigit ||
                                nearest[0].evenLastDigit == nearest[1].evenLastDigit;
                }
                EXPECT_TRUE(isNearest) << v.shortest << " is not the nearest of its length";
            } else {
                EXPECT_EQ(v.shortest, d.negative ? "-0" : "0");
            }
        }
    }
    return !::testing::Test::HasFailure();
}

const Format& formatNamed(std::string_view name) {
    return *numeric::findFormat(name);
}

void checkEveryEncoding(std::string_view name) {
    const Format& f = formatNamed(name);
    const Layout& l = ieee::layout(name);
    for (Uint128 bits = 0; bits < (Uint128{1} << 16); ++bits) {
        if (!checkEncoding(f, l, bits)) return;
    }
}

TEST(ExplainValue, EveryBinary16Encoding) {
    checkEveryEncoding("binary16");
}

TEST(ExplainValue, EveryBfloat16Encoding) {
    checkEveryEncoding("bfloat16");
}

// The encodings at the edges of a format: zeros, the smallest and largest subnormals, the
// smallest normal and its neighbours, 1 and its neighbours, the largest finite, infinities, NaNs
// (quiet, signalling, with payloads), powers of two across the range, each with either sign.
std::vector<Uint128> edges(const Layout& l) {
    const Uint128 fraction = ieee::lowMask(l.fractionBits);
    const Uint128 integer = l.storedIntegerBit ? Uint128{1} << l.fractionBits : 0;
    auto normal = [&](int field, Uint128 f) {
        return (static_cast<Uint128>(field) << l.fieldShift()) | integer | f;
    };
    std::vector<Uint128> positive = {
        0,
        1,
        2,
        3,
        fraction,
        fraction - 1,
        normal(1, 0),
        normal(1, 1),
        normal(2, 0),
        normal(l.bias(), 0),
        normal(l.bias(), 1),
        normal(l.bias() - 1, fraction),
        normal(l.allOnes() - 1, fraction),
        normal(l.allOnes() - 1, fraction - 1),
        normal(l.allOnes() - 1, 0),
        normal(l.allOnes(), 0),
        normal(l.allOnes(), Uint128{1} << (l.fractionBits - 1)),
        normal(l.allOnes(), 1),
        normal(l.allOnes(), fraction),
    };
    // Powers of two across the range: fewer in the wide formats, whose decimals are long.
    const int powers = l.bits > 64 ? 13 : 37;
    for (int field = 1; field < l.allOnes(); field += (l.allOnes() / powers) | 1)
        positive.push_back(normal(field, 0));
    std::vector<Uint128> all;
    for (Uint128 bits : positive) {
        all.push_back(bits);
        all.push_back(bits | l.signBit());
    }
    return all;
}

class ExplainEdges : public ::testing::TestWithParam<std::string_view> {};

TEST_P(ExplainEdges, EdgesAndRandomEncodings) {
    const Format& f = formatNamed(GetParam());
    const Layout& l = ieee::layout(GetParam());
    for (Uint128 bits : edges(l)) {
        if (!checkEncoding(f, l, bits)) return;
    }
    // Random encodings: any fraction, the exponent field anywhere, subnormals and the binades
    // next to the ends more often than their share.
    std::mt19937_64 rng(20261221);
    const int count = caseCount(l, 400, 100);
    for (int i = 0; i < count; ++i) {
        Uint128 bits = (Uint128{rng()} << 64 | rng()) & ieee::lowMask(l.bits);
        const Uint128 exponentMask = ieee::lowMask(l.exponentBits) << l.fieldShift();
        switch (i % 4) {
            case 0:
                bits &= ~exponentMask;  // a subnormal or zero
                break;
            case 1:
                bits =
                    (bits & ~exponentMask) |
                    (static_cast<Uint128>(rng() % 2 == 0 ? 1 : l.allOnes() - 1) << l.fieldShift());
                break;
            default:
                break;
        }
        // x87: a canonical encoding has its integer bit set exactly when the field is not 0.
        if (l.storedIntegerBit) {
            const bool field = (bits & exponentMask) != 0;
            const Uint128 integerBit = Uint128{1} << l.fractionBits;
            bits = field ? (bits | integerBit) : (bits & ~integerBit);
        }
        if (!checkEncoding(f, l, bits)) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExplainEdges, everyFormat(), formatName);

// x87's encodings that no operation makes: their class by name, the value their bits give where
// they give one, and the canonical encoding of that value.
TEST(ExplainValue, X87EncodingsThatNoOperationMakes) {
    const Format& f = numeric::X87Extended::format;
    struct Case {
        Uint128 bits;
        EncodingClass kind;
        bool twin;
        Uint128 canonical;
    };
    const Uint128 top = Uint128{1} << 63;
    const Case cases[] = {
        {top, EncodingClass::PseudoDenormal, true, (Uint128{1} << 64) | top},
        {top | 5, EncodingClass::PseudoDenormal, true, (Uint128{1} << 64) | top | 5},
        {Uint128{0x3FFF} << 64, EncodingClass::Unnormal, true, 0},
        {(Uint128{0x3FFF} << 64) | (top >> 1), EncodingClass::Unnormal, true,
         (Uint128{0x3FFE} << 64) | top},
        {Uint128{0x7FFF} << 64, EncodingClass::PseudoInfinity, false, 0},
        {(Uint128{0x7FFF} << 64) | 1, EncodingClass::PseudoNaN, false, 0},
    };
    const Layout& l = ieee::layout("x87");
    for (const Case& c : cases) {
        SCOPED_TRACE("0x" + hexDigits(c.bits, 80));
        const ValueFacts v = explain::factsOf(f, c.bits);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_FALSE(v.canonical);
        EXPECT_EQ(v.hasCanonicalTwin, c.twin);
        if (c.twin) {
            EXPECT_EQ(hexDigits(v.canonicalTwin, 80), hexDigits(c.canonical, 80));
            // The twin has the same value.
            EXPECT_TRUE(writes(v.value, ieee::valueOf(ieee::decode(l, c.canonical))));
        }
    }
}

}  // namespace
}  // namespace realbits::testing
