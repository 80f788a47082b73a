// A typed number as `realbits explain` rounds it: the encoding, against the external corpus of
// correctly rounded decimals (binary32, binary64, binary128) and against the exact reference for
// the decimals at each end of an interval and one unit of their last digit either side, long
// decimals and hexadecimal floats; and the error of the rounding, stored - typed, exactly.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "tests/support/explain_cases.h"
#include "tests/support/ieee_reference.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

using explain::Explanation;
using ieee::Fraction;
using ieee::Layout;
using ieee::Uint128;
using numeric::Format;

// The value of a decimal or hexadecimal float as typed.
Fraction typedValue(const std::string& text) {
    const bool hexadecimal = text.find_first_of("xX") != std::string::npos;
    if (!hexadecimal) {
        const ieee::DecimalText t = ieee::readDecimalText(text[0] == '+' ? text.substr(1) : text);
        Fraction f = ieee::fractionOf(t);
        f.negative = t.negative;
        return f;
    }
    // [-]0x<hex digits>[.<hex digits>]p<exponent>
    bool negative = text[0] == '-';
    std::size_t i = text.find_first_of("xX") + 1;
    BigUint digits;
    int exponent = 0;
    bool point = false;
    for (; i < text.size() && text[i] != 'p' && text[i] != 'P'; ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        const char c = text[i];
        const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        digits = digits * BigUint(16) + BigUint(static_cast<unsigned>(v));
        if (point) exponent -= 4;
    }
    if (i < text.size()) exponent += std::stoi(text.substr(i + 1));
    return ieee::integerTimesPowerOfTwo(negative, digits, exponent);
}

// The encoding of a typed number and its rounding's error read back (of a single value or of an
// operand), against the reference.
bool checkTypedFacts(const Layout& l, const explain::TypedFacts& facts, Uint128 encoding,
                     const std::string& text, bool withError) {
    const Fraction typed = typedValue(text);
    const ieee::Rounded expected = ieee::roundFraction(l, typed);
    EXPECT_EQ(hexDigits(encoding, l.bits), hexDigits(expected.bits, l.bits));
    EXPECT_EQ(facts.flags.inexact, expected.flags.inexact);
    EXPECT_EQ(facts.flags.overflow, expected.flags.overflow);
    EXPECT_EQ(facts.flags.underflow, expected.flags.underflow);
    const ieee::Decoded d = ieee::decode(l, expected.bits);
    EXPECT_EQ(facts.hasError, d.kind != ieee::Class::Infinity);
    if (withError && facts.hasError) {
        const Fraction error = ieee::subtract(ieee::valueOf(d), typed);
        const ieee::DecimalText t = ieee::readDecimalText(explain::toText(facts.error));
        EXPECT_FALSE(t.goesOn);
        EXPECT_TRUE(ieee::statesValue(t, error)) << explain::toText(facts.error);
        const Fraction ulp = ieee::integerTimesPowerOfTwo(false, BigUint(1), d.exponent);
        const ieee::DecimalText u = ieee::readDecimalText(explain::toText(facts.errorInUlps));
        EXPECT_TRUE(ieee::statesValue(u, ieee::divide(error, ulp)))
            << explain::toText(facts.errorInUlps);
        EXPECT_EQ(facts.hasRelativeError, !typed.isZero());
        if (!typed.isZero()) {
            const ieee::DecimalText r = ieee::readDecimalText(explain::toText(facts.relativeError));
            const Fraction relative = ieee::divide(error, typed);
            EXPECT_TRUE(ieee::statesValue(r, relative)) << explain::toText(facts.relativeError);
            // Whether it ends (not asked of the fractions of numbers far beyond every format, for
            // the reference's sake).
            if (relative.den.bitLength() < 40000) {
                EXPECT_EQ(facts.relativeError.ends, ieee::significantDigitsOf(relative) >= 0);
            }
        }
    }
    return !::testing::Test::HasFailure();
}

bool checkTyped(const Format& f, const Layout& l, const std::string& text, bool withError = true) {
    SCOPED_TRACE(std::string(f.name) + ": " + text);
    const Explanation e = explained(text, f);
    return checkTypedFacts(l, e.typed, e.value.encoding, text, withError);
}

// Each decimal or hexadecimal-float operand of an operation carries its rounding and its error as
// a single value does (where the JSON asks for them); an operand typed as an encoding, an infinity
// or a NaN has no error.
TEST(ExplainTyped, TheOperandsOfAnOperation) {
    const struct {
        const char* format;
        const char* text;
    } cases[] = {
        {"binary64", "0.1 + 0.2"},
        {"binary32", "sqrt(-0.3)"},
        {"binary16", "fma(0x1.001p0, 1e-9, 70000)"},
        {"x87", "0 * 0x7FFF_C000000000000000"},
        {"binary128", "-inf / 1e-4966"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + ": " + c.text);
        const Layout& l = ieee::layout(c.format);
        explain::ValueText value;
        std::string reason;
        ASSERT_TRUE(explain::readValue(c.text, value, reason)) << reason;
        explain::Options options;
        options.operandErrors = true;
        const Explanation e =
            explain::explain(c.text, value, *numeric::findFormat(c.format), options);
        ASSERT_TRUE(e.isOperation);
        for (const explain::OperandFacts& o : e.operation.operands) {
            SCOPED_TRACE(o.typed.text);
            if (o.typed.hasValue) {
                checkTypedFacts(l, o.typed, o.encoding, o.typed.text, true);
            } else {
                EXPECT_FALSE(o.typed.hasError);
            }
        }
    }
}

TEST(ExplainTyped, TheCorpusInBinary32Binary64AndBinary128) {
    std::istringstream in(testData("data/parse-corpus.tsv"));
    const Format* formats[] = {&numeric::Binary32::format, &numeric::Binary64::format,
                               &numeric::Binary128::format};
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string text;
        std::string encodings[3];
        fields >> text >> encodings[0] >> encodings[1] >> encodings[2];
        explain::ValueText value;
        std::string reason;
        ASSERT_TRUE(explain::readValue(text, value, reason)) << text << ": " << reason;
        for (int k = 0; k < 3; ++k) {
            const Explanation e = explain::explain(text, value, *formats[k], {});
            ASSERT_EQ(hexDigits(e.value.encoding, formats[k]->encodingBits), encodings[k])
                << text << " in " << formats[k]->name;
        }
        ++lines;
    }
    EXPECT_GT(lines, 16000);
}

// The errors of corpus texts, exactly: a sample of every 97th line in each of the three formats.
TEST(ExplainTyped, TheErrorsOfCorpusTexts) {
    std::istringstream in(testData("data/parse-corpus.tsv"));
    int n = 0;
    for (std::string line; std::getline(in, line); ++n) {
        if (n % 97 != 0) continue;
        const std::string text = line.substr(0, line.find('\t'));
        for (const char* name : {"binary32", "binary64", "binary128"}) {
            if (!checkTyped(*numeric::findFormat(name), ieee::layout(name), text)) return;
        }
    }
}

// A decimal one unit of its last digit above or below a decimal text.
std::string nextDecimal(const std::string& text, int step) {
    ieee::DecimalText t = ieee::readDecimalText(text);
    Fraction v = ieee::fractionOf(t);
    v.negative = t.negative;
    const Fraction unit = ieee::decimalFraction(step < 0, BigUint(1), t.exponent);
    const Fraction r = ieee::add(v, unit);
    // r = digits * 10^exponent exactly
    BigUint digits;
    BigUint rest;
    BigUint::divide(ieee::multiply(r, ieee::decimalFraction(false, BigUint(1), -t.exponent)).num,
                    ieee::multiply(r, ieee::decimalFraction(false, BigUint(1), -t.exponent)).den,
                    digits, rest);
    return std::string(r.negative && !r.isZero() ? "-" : "") + digits.decimal() + "e" +
           std::to_string(t.exponent);
}

class ExplainIntervalEnds : public ::testing::TestWithParam<std::string_view> {};

// The ends of the intervals of random values (and of the edges), typed back: each rounds to the
// value where it is included and to the neighbour where not; a unit of their last digit inside
// gives the value, outside the neighbour.
TEST_P(ExplainIntervalEnds, TypedBackTheyRoundAsTheReferenceSays) {
    const Format& f = *numeric::findFormat(GetParam());
    const Layout& l = ieee::layout(GetParam());
    std::mt19937_64 rng(20261223);
    const int count = caseCount(l, 60, 12);
    std::vector<Uint128> values = {1, ieee::largestFinite(l), ieee::lowMask(l.fractionBits),
                                   Uint128{1} << l.fieldShift(),
                                   static_cast<Uint128>(l.bias()) << l.fieldShift()};
    if (l.storedIntegerBit) {
        for (std::size_t i = 3; i < values.size(); ++i)
            values[i] |= Uint128{1} << l.fractionBits;
    }
    for (int i = 0; i < count; ++i) {
        Uint128 bits = (Uint128{rng()} << 64 | rng()) & ieee::lowMask(l.bits - 1);
        const int field = 1 + static_cast<int>(rng() % static_cast<unsigned>(l.allOnes() - 1));
        bits = (bits & ~(ieee::lowMask(l.exponentBits) << l.fieldShift())) |
               (static_cast<Uint128>(field) << l.fieldShift());
        if (l.storedIntegerBit) bits |= Uint128{1} << l.fractionBits;
        values.push_back(bits);
    }
    for (Uint128 bits : values) {
        const explain::ValueFacts v = explain::factsOf(f, bits);
        for (const explain::End* end : {&v.low, &v.high}) {
            const std::string text = explain::toText(end->value);
            for (int step : {0, -1, 1}) {
                const std::string typed = step == 0 ? text : nextDecimal(text, step);
                if (!checkTyped(f, l, typed, step == 0)) return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExplainIntervalEnds, everyFormat(), formatName);

// Long decimals, hexadecimal floats with more bits than a significand holds, and decimals far
// beyond each end of every format.
TEST(ExplainTyped, LongDecimalsHexadecimalFloatsAndTheFarEnds) {
    std::mt19937_64 rng(20261224);
    std::vector<std::string> texts = {"1e-100000",
                                      "-1e100000",
                                      "0x1.00000000000000000000000001p0",
                                      "0x1.ffffffffffffffffffffffffffffffffp-1",
                                      "-0x3.0000000000000000000000000000000000001p-16500",
                                      "0.000000000000000000000000000000000000000000000000000001"};
    for (int i = 0; i < 4; ++i) {
        std::string digits = "0.";
        for (int k = 0; k < 2000; ++k)
            digits += static_cast<char>('0' + rng() % 10);
        texts.push_back(digits + "e" + std::to_string(static_cast<int>(rng() % 80) - 40));
    }
    for (const Layout& l : ieee::layouts()) {
        for (const std::string& text : texts) {
            if (!checkTyped(*numeric::findFormat(l.name), l, text)) return;
        }
    }
}

}  // namespace
}  // namespace realbits::testing
