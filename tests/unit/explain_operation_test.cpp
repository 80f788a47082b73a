// One operation as `realbits explain` computes it, against the exact reference of
// tests/support/ieee_reference.h: the rounded result's encoding and the five exception flags, the
// exact result, and the error of the rounding (absolute, relative and in ulps), every decimal
// read back and compared with the exact value (a square root's by comparing squares). A table of
// the cases that IEEE 754 decides one by one (ties, overflow, underflow, each flag, NaNs, signed
// zeros), then random operands in every format.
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
using explain::Explanation;
using explain::OperationFacts;
using ieee::Fraction;
using ieee::Layout;
using ieee::Uint128;
using numeric::Format;

std::string flagsText(bool invalid, bool divideByZero, bool overflow, bool underflow,
                      bool inexact) {
    std::string text;
    auto add = [&](bool raised, const char* name) {
        if (!raised) return;
        if (!text.empty()) text += ", ";
        text += name;
    };
    add(invalid, "invalid");
    add(divideByZero, "divide-by-zero");
    add(overflow, "overflow");
    add(underflow, "underflow");
    add(inexact, "inexact");
    return text;
}

std::string flagsOf(const explain::Flags& f) {
    return flagsText(f.invalid, f.divideByZero, f.overflow, f.underflow, f.inexact);
}
std::string flagsOf(const ieee::Flags& f) {
    return flagsText(f.invalid, f.divideByZero, f.overflow, f.underflow, f.inexact);
}

ieee::Operation referenceOperation(explain::Operation op) {
    switch (op) {
        case explain::Operation::Add:
            return ieee::Operation::Add;
        case explain::Operation::Subtract:
            return ieee::Operation::Subtract;
        case explain::Operation::Multiply:
            return ieee::Operation::Multiply;
        case explain::Operation::Divide:
            return ieee::Operation::Divide;
        case explain::Operation::SquareRoot:
            return ieee::Operation::SquareRoot;
        default:
            return ieee::Operation::FusedMultiplyAdd;
    }
}

::testing::AssertionResult readText(const Decimal& d, ieee::DecimalText& t) {
    try {
        t = ieee::readDecimalText(explain::toText(d));
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    return ::testing::AssertionSuccess();
}

// Whether a decimal states the value: exactly, or as its first digits.
::testing::AssertionResult states(const Decimal& d, const Fraction& value) {
    ieee::DecimalText t;
    if (auto r = readText(d, t); !r) return r;
    if (t.goesOn && ieee::significantDigitsOf(value) >= 0 &&
        ieee::significantDigitsOf(value) <= t.significant) {
        return ::testing::AssertionFailure() << explain::toText(d) << " is cut, but ends";
    }
    if (!ieee::statesValue(t, value)) {
        return ::testing::AssertionFailure()
               << explain::toText(d) << " is not " << (value.negative ? "-" : "")
               << value.num.decimal() << "/" << value.den.decimal();
    }
    return ::testing::AssertionSuccess();
}

Fraction square(const Fraction& a) {
    return ieee::multiply(a, a);
}

// Whether a decimal states r + sign * sqrt(x) (sign -1 or 1), by its first digits: the root is
// irrational in every case this is asked for, so the digits go on.
::testing::AssertionResult statesRoot(const Decimal& d, const Fraction& r, int sign,
                                      const Fraction& x) {
    ieee::DecimalText t;
    if (auto result = readText(d, t); !result) return result;
    if (!t.goesOn) return ::testing::AssertionFailure() << explain::toText(d) << " ends";
    // value in (low, high) with low = written and high = written + one unit, towards zero; as
    // the root: sqrt(x) = sign * (value - r) lies between sign * (low - r) and sign * (high - r).
    Fraction low = ieee::fractionOf(t);
    low.negative = t.negative;
    Fraction unit = ieee::decimalFraction(t.negative, BigUint(1), t.exponent);
    Fraction high = ieee::add(low, unit);
    Fraction a = ieee::subtract(low, r);
    Fraction b = ieee::subtract(high, r);
    if (sign < 0) {
        a = ieee::negate(a);
        b = ieee::negate(b);
    }
    if (ieee::compareFractions(b, a) < 0) std::swap(a, b);
    // a < sqrt(x) < b
    const bool above = a.negative || ieee::compareFractions(square(a), x) < 0;
    const bool below = !b.negative && ieee::compareFractions(x, square(b)) < 0;
    if (!above || !below) {
        return ::testing::AssertionFailure() << explain::toText(d) << " is not the root's value";
    }
    return ::testing::AssertionSuccess();
}

// Checks the explanation of an operation on encodings against the reference.
bool checkOperation(const Layout& l, const Explanation& e) {
    const OperationFacts& op = e.operation;
    std::vector<Uint128> operands;
    for (const explain::OperandFacts& o : op.operands)
        operands.push_back(o.encoding);
    const ieee::Rounded expected = ieee::operate(l, referenceOperation(op.operation), operands);
    EXPECT_EQ(hexDigits(e.value.encoding, l.bits), hexDigits(expected.bits, l.bits));
    EXPECT_EQ(flagsOf(op.flags), flagsOf(expected.flags));
    std::vector<ieee::Decoded> d;
    d.reserve(operands.size());
    for (Uint128 bits : operands)
        d.push_back(ieee::decode(l, bits));
    const bool finite = [&] {
        for (const ieee::Decoded& x : d) {
            if (!ieee::hasValue(x.kind) || x.kind == ieee::Class::Unnormal) return false;
        }
        return true;
    }();
    if (!finite || op.exactKind != OperationFacts::Exact::Finite)
        return !::testing::Test::HasFailure();
    const ieee::Decoded r = ieee::decode(l, expected.bits);
    const Fraction rounded = ieee::valueOf(r);
    const Fraction ulp = ieee::integerTimesPowerOfTwo(false, BigUint(1), r.exponent);
    if (op.operation == explain::Operation::SquareRoot) {
        const Fraction x = ieee::valueOf(d[0]);
        if (!op.exact.ends) {
            const Fraction zero;
            EXPECT_TRUE(statesRoot(op.exact, zero, 1, x));
            EXPECT_TRUE(statesRoot(op.error, rounded, -1, x));
            // In ulps: R / u - sqrt(x / u^2).
            EXPECT_TRUE(statesRoot(op.errorInUlps, ieee::divide(rounded, ulp), -1,
                                   ieee::divide(x, square(ulp))));
            // Relative: sqrt(R^2 / x) - 1.
            EXPECT_TRUE(statesRoot(op.relativeError, ieee::decimalFraction(true, BigUint(1), 0), 1,
                                   ieee::divide(square(rounded), x)));
            return !::testing::Test::HasFailure();
        }
        // An exact root: the result is exact.
        EXPECT_TRUE(states(op.exact, rounded));
        return !::testing::Test::HasFailure();
    }
    Fraction exact;
    switch (op.operation) {
        case explain::Operation::Add:
            exact = ieee::add(ieee::valueOf(d[0]), ieee::valueOf(d[1]));
            break;
        case explain::Operation::Subtract:
            exact = ieee::subtract(ieee::valueOf(d[0]), ieee::valueOf(d[1]));
            break;
        case explain::Operation::Multiply:
            exact = ieee::multiply(ieee::valueOf(d[0]), ieee::valueOf(d[1]));
            break;
        case explain::Operation::Divide:
            exact = ieee::divide(ieee::valueOf(d[0]), ieee::valueOf(d[1]));
            break;
        default:
            exact = ieee::add(ieee::multiply(ieee::valueOf(d[0]), ieee::valueOf(d[1])),
                              ieee::valueOf(d[2]));
            break;
    }
    EXPECT_TRUE(states(op.exact, exact));
    if (op.hasError) {
        const Fraction error = ieee::subtract(rounded, exact);
        EXPECT_TRUE(states(op.error, error));
        EXPECT_TRUE(states(op.errorInUlps, ieee::divide(error, ulp)));
        EXPECT_EQ(op.hasRelativeError, !exact.isZero());
        if (!exact.isZero()) {
            EXPECT_TRUE(states(op.relativeError, ieee::divide(error, exact)));
        }
    } else {
        EXPECT_TRUE(expected.flags.overflow);
    }
    return !::testing::Test::HasFailure();
}

struct Case {
    const char* format;
    const char* text;
    const char* flags;
    const char* result;  // the rounded result's encoding
};

// The cases that IEEE 754 decides one by one; their flags and results are written here from the
// standard's rules, and the reference must agree with them too.
const Case kCases[] = {
    // A tie: 0.1 + 0.2 is exactly halfway, and goes to the even significand.
    {"binary64", "0.1 + 0.2", "inexact", "3FD3333333333334"},
    {"binary64", "1 / 3", "inexact", "3FD5555555555555"},
    {"binary64", "2 * 3", "", "4018000000000000"},
    {"binary64", "1 - 1", "", "0000000000000000"},
    {"binary64", "-0 + -0", "", "8000000000000000"},
    {"binary64", "-0 + 0", "", "0000000000000000"},
    {"binary64", "-0 * 5", "", "8000000000000000"},
    {"binary64", "1 / 0", "divide-by-zero", "7FF0000000000000"},
    {"binary64", "-1 / 0", "divide-by-zero", "FFF0000000000000"},
    {"binary64", "1 / -inf", "", "8000000000000000"},
    {"binary64", "0 / 0", "invalid", "7FF8000000000000"},
    {"binary64", "inf - inf", "invalid", "7FF8000000000000"},
    {"binary64", "inf + inf", "", "7FF0000000000000"},
    {"binary64", "inf * 0", "invalid", "7FF8000000000000"},
    {"binary64", "inf / inf", "invalid", "7FF8000000000000"},
    {"binary64", "sqrt(-1)", "invalid", "7FF8000000000000"},
    {"binary64", "sqrt(-0)", "", "8000000000000000"},
    {"binary64", "sqrt(inf)", "", "7FF0000000000000"},
    {"binary64", "sqrt(2)", "inexact", "3FF6A09E667F3BCD"},
    {"binary64", "sqrt(4)", "", "4000000000000000"},
    {"binary64", "1e308 * 10", "overflow, inexact", "7FF0000000000000"},
    // The largest finite value plus half its ulp is a tie; its significand is odd: infinity.
    {"binary64", "0x1.fffffffffffffp1023 + 0x1p970", "overflow, inexact", "7FF0000000000000"},
    {"binary64", "0x1.fffffffffffffp1023 + 0x1p969", "inexact", "7FEFFFFFFFFFFFFF"},
    // Exact subnormal results raise nothing; tiny inexact ones underflow.
    {"binary64", "0x1p-1022 / 2", "", "0008000000000000"},
    {"binary64", "0x1p-1074 / 2", "underflow, inexact", "0000000000000000"},
    {"binary64", "0x1p-1074 * 0.75", "underflow, inexact", "0000000000000001"},
    {"binary64", "-0x1p-1074 / 4", "underflow, inexact", "8000000000000000"},
    // Tiny before rounding, though it rounds to the smallest normal value: underflow.
    {"binary64", "0x1p-1022 * 0x1.fffffffffffffp-1", "underflow, inexact", "0010000000000000"},
    {"binary64", "fma(2, 3, 4)", "", "4024000000000000"},
    {"binary64", "fma(0x1.0000000000001p0, 0x1.0000000000001p0, -1)", "inexact",
     "3CC0000000000000"},
    {"binary64", "fma(1, -0, -0)", "", "8000000000000000"},
    {"binary64", "fma(1, 0, -0)", "", "0000000000000000"},
    {"binary64", "fma(inf, 0, 1)", "invalid", "7FF8000000000000"},
    {"binary64", "fma(inf, 1, -inf)", "invalid", "7FF8000000000000"},
    // NaNs: a quiet one goes through as it is, a signalling one is made quiet and is invalid.
    {"binary64", "nan + 1", "", "7FF8000000000000"},
    {"binary64", "1 + 0x7FF8000000000005", "", "7FF8000000000005"},
    {"binary64", "0x7FF0000000000001 * 1", "invalid", "7FF8000000000001"},
    {"binary64", "-nan - 1", "", "FFF8000000000000"},
    {"binary16", "65504 + 16", "overflow, inexact", "7C00"},
    {"binary16", "65504 + 15", "inexact", "7BFF"},
    {"binary16", "0x1p-24 / 2", "underflow, inexact", "0000"},
    {"binary32", "16777216 + 1", "inexact", "4B800000"},
    {"binary32", "16777216 + 3", "inexact", "4B800002"},
    {"binary32", "1 / 3", "inexact", "3EAAAAAB"},
    {"bfloat16", "1 + 0.00390625", "inexact", "3F80"},
    {"bfloat16", "1 + 0.01171875", "inexact", "3F82"},
    // x87: a pseudo-denormal counts by its value; an unnormal is an invalid operand.
    {"x87", "0x00008000000000000000 * 1", "", "00018000000000000000"},
    {"x87", "0x3FFF0000000000000000 + 1", "invalid", "7FFFC000000000000000"},
    {"x87", "0x7FFF0000000000000000 + 1", "invalid", "7FFFC000000000000000"},
    // An invalid encoding gives the quiet NaN of no payload, even beside a NaN operand.
    {"x87", "0x7FFF_4000000000000001 + 0x7FFF_C000000000000001", "invalid", "7FFFC000000000000000"},
    {"x87", "0x3FFF_4000000000000000 + 0x7FFF_C000000000000005", "invalid", "7FFFC000000000000000"},
    {"x87", "0x7FFF_0000000000000000 + 0x7FFF_C000000000000005", "invalid", "7FFFC000000000000000"},
    {"x87", "fma(0x7FFF_8000000000000005, 1, 0x3FFF_4000000000000000)", "invalid",
     "7FFFC000000000000000"},
    {"x87", "1 / 3", "inexact", "3FFDAAAAAAAAAAAAAAAB"},
    {"x87", "sqrt(2)", "inexact", "3FFFB504F333F9DE6484"},
    {"binary128", "1 / 3", "inexact", "3FFD5555555555555555555555555555"},
    {"binary128", "sqrt(0x1p-16494)", "", "1FC80000000000000000000000000000"},
    {"binary128", "0x1p-16494 * 0x1p-16494", "underflow, inexact",
     "00000000000000000000000000000000"},
};

TEST(ExplainOperation, CasesOfTheStandard) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.text);
        const Format& f = *numeric::findFormat(c.format);
        const Layout& l = ieee::layout(c.format);
        const Explanation e = explained(c.text, f);
        ASSERT_TRUE(e.isOperation);
        EXPECT_EQ(flagsOf(e.operation.flags), c.flags);
        EXPECT_EQ(hexDigits(e.value.encoding, l.bits), c.result);
        checkOperation(l, e);
    }
}

// Encodings of either sign across the format's range, subnormals and values near the largest
// more often than their share, so that overflow and underflow come up.
Uint128 randomOperand(std::mt19937_64& rng, const Layout& l) {
    Uint128 bits = (Uint128{rng()} << 64 | rng()) & ieee::lowMask(l.bits);
    const Uint128 exponentMask = ieee::lowMask(l.exponentBits) << l.fieldShift();
    int field = 0;
    switch (rng() % 6) {
        case 0:
            field = 0;
            break;
        case 1:
            field = static_cast<int>(rng() % 3) + 1;
            break;
        case 2:
            field = l.allOnes() - 1 - static_cast<int>(rng() % 3);
            break;
        default:
            // Near 1, where sums and differences of nearby values cancel.
            field = l.bias() - 4 + static_cast<int>(rng() % 9);
            break;
    }
    bits = (bits & ~exponentMask) | (static_cast<Uint128>(field) << l.fieldShift());
    if (l.storedIntegerBit) {
        const Uint128 integerBit = Uint128{1} << l.fractionBits;
        bits = field != 0 ? (bits | integerBit) : (bits & ~integerBit);
    }
    return bits;
}

class ExplainRandomOperations : public ::testing::TestWithParam<std::string_view> {};

TEST_P(ExplainRandomOperations, AgreeWithTheReference) {
    const Format& f = *numeric::findFormat(GetParam());
    const Layout& l = ieee::layout(GetParam());
    std::mt19937_64 rng(20261222);
    const int count = caseCount(l, 120, 30);
    const char* shapes[] = {"A + B", "A - B", "A * B", "A / B", "sqrt(A)", "fma(A, B, C)"};
    for (const char* shape : shapes) {
        for (int i = 0; i < count; ++i) {
            std::string text;
            for (const char* c = shape; *c != '\0'; ++c) {
                if (*c < 'A' || *c > 'C') {
                    text += *c;
                    continue;
                }
                Uint128 bits = randomOperand(rng, l);
                if (std::string_view(shape) == "sqrt(A)") bits &= ~l.signBit();
                text += "0x" + hexDigits(bits, l.bits);
            }
            SCOPED_TRACE(std::string(GetParam()) + ": " + text);
            if (!checkOperation(l, explained(text, f))) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExplainRandomOperations, everyFormat(), formatName);

}  // namespace
}  // namespace realbits::testing
