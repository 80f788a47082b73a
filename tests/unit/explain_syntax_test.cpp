// What `realbits explain` reads as a value (a decimal, an infinity or NaN, a hexadecimal float,
// an encoding in hexadecimal digits or bits, one operation of them) and the reason it gives for
// what it refuses; and how its exact decimals are written, summed and multiplied.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "explain/decimal.h"
#include "explain/value_syntax.h"
#include "tests/support/big_uint.h"

namespace realbits::testing {
namespace {

using explain::NumberText;
using explain::Operation;
using Form = NumberText::Form;

// One number as the case expects it: its form, sign, digits and exponent, or bits and width.
struct Number {
    Form form;
    bool negative;
    // Significant digits with no zeros at either end, hexadecimal ones in lower case for a
    // hexadecimal float. Zero, an infinity and a NaN have none.
    std::string digits;
    // Belongs to the last digit, as a power of ten for a decimal and of two for a hexadecimal
    // float: 1.5e-7 is 15 with -8, and 0x1.99999ap-4 is 199999a with -4 - 6 * 4 = -28.
    long long exponent;
    unsigned long long bits;
    // Counts the digits as written, leading zeros included, at four bits per hexadecimal digit:
    // 0x0001 is 16 wide.
    int width;
};

// Both sides of a comparison go through this text, so a mismatch prints readable fields. The names
// are picked by the numeric value of the form, so the array has to follow the order of the
// enumeration.
std::string describe(const NumberText& n) {
    static const char* kForms[] = {"decimal", "hexfloat", "encoding", "infinity", "nan"};
    std::string text = kForms[static_cast<int>(n.form)];
    text += n.negative ? " -" : " +";
    // Only the fields that matter to the form are written, and only these are compared: an
    // encoding's digits and exponent are left out here, and the bits and width of the other forms
    // below.
    if (n.form == Form::Encoding) {
        // The cast keeps at most the low 64 bits, which is enough for this table, whose widest
        // encoding has 32.
        return text + " bits " + std::to_string(static_cast<unsigned long long>(n.bits)) + "/" +
               std::to_string(n.width);
    }
    // Infinities and NaNs come this way too, so digits or an exponent left over in one of them
    // would show up as a mismatch.
    return text + " " + n.digits + " e" + std::to_string(n.exponent);
}

// Copies the expected number into the reader's own type and prints it with the function above, so
// the two texts cannot differ through their formatting.
std::string describe(const Number& n) {
    NumberText t;
    t.form = n.form;
    t.negative = n.negative;
    t.digits = n.digits;
    t.exponent = n.exponent;
    t.bits = n.bits;
    t.width = n.width;
    return describe(t);
}

TEST(ExplainSyntax, NumbersAndOperationsAreRead) {
    struct Case {
        const char* text;
        Operation operation;
        std::vector<Number> operands;
    };
    // How some expectations arise: +00120.0500e2 loses its outer zeros to give 12005, with two
    // places after the point cancelled by e2, hence exponent 0. 0x.8p1 is 8 with 1 - 4 = -3. In
    // 1e-5--2 the first minus belongs to the exponent, the second is the operator and the third is
    // the sign of 2.
    const Case cases[] = {
        {"0.1", Operation::None, {{Form::Decimal, false, "1", -1, 0, 0}}},
        {"-1.5e-7", Operation::None, {{Form::Decimal, true, "15", -8, 0, 0}}},
        {".5", Operation::None, {{Form::Decimal, false, "5", -1, 0, 0}}},
        {"5.", Operation::None, {{Form::Decimal, false, "5", 0, 0, 0}}},
        {"1E+300", Operation::None, {{Form::Decimal, false, "1", 300, 0, 0}}},
        {"+00120.0500e2", Operation::None, {{Form::Decimal, false, "12005", -2 + 2, 0, 0}}},
        {"0.000", Operation::None, {{Form::Decimal, false, "", 0, 0, 0}}},
        {"-0", Operation::None, {{Form::Decimal, true, "", 0, 0, 0}}},
        {"  7  ", Operation::None, {{Form::Decimal, false, "7", 0, 0, 0}}},
        {"inf", Operation::None, {{Form::Infinity, false, "", 0, 0, 0}}},
        {"-Infinity", Operation::None, {{Form::Infinity, true, "", 0, 0, 0}}},
        {"+NaN", Operation::None, {{Form::NaN, false, "", 0, 0, 0}}},
        {"-nan", Operation::None, {{Form::NaN, true, "", 0, 0, 0}}},
        {"0x1.99999ap-4", Operation::None, {{Form::HexadecimalFloat, false, "199999a", -28, 0, 0}}},
        {"-0X1P-1074", Operation::None, {{Form::HexadecimalFloat, true, "1", -1074, 0, 0}}},
        {"0x1p99996", Operation::None, {{Form::HexadecimalFloat, false, "1", 99996, 0, 0}}},
        // The limit is on the exponent written, whatever the digits before it.
        {"0x100p100000", Operation::None, {{Form::HexadecimalFloat, false, "1", 100008, 0, 0}}},
        {"-0x0.01p-100000", Operation::None, {{Form::HexadecimalFloat, true, "1", -100008, 0, 0}}},
        {"0x.8p1", Operation::None, {{Form::HexadecimalFloat, false, "8", -3, 0, 0}}},
        {"0x10.0", Operation::None, {{Form::HexadecimalFloat, false, "1", 4, 0, 0}}},
        {"0x3DCCCCCD", Operation::None, {{Form::Encoding, false, "", 0, 0x3DCCCCCD, 32}}},
        {"0x3dcc_cccd", Operation::None, {{Form::Encoding, false, "", 0, 0x3DCCCCCD, 32}}},
        {"0x0001", Operation::None, {{Form::Encoding, false, "", 0, 1, 16}}},
        {"0b0 01111 0000000000", Operation::None, {{Form::Encoding, false, "", 0, 0x3C00, 16}}},
        {"0b0011_1100_0000_0000", Operation::None, {{Form::Encoding, false, "", 0, 0x3C00, 16}}},
        {"0.1 + 0.2",
         Operation::Add,
         {{Form::Decimal, false, "1", -1, 0, 0}, {Form::Decimal, false, "2", -1, 0, 0}}},
        {"1-2",
         Operation::Subtract,
         {{Form::Decimal, false, "1", 0, 0, 0}, {Form::Decimal, false, "2", 0, 0, 0}}},
        {"1e-5--2",
         Operation::Subtract,
         {{Form::Decimal, false, "1", -5, 0, 0}, {Form::Decimal, true, "2", 0, 0, 0}}},
        {"2 * -inf",
         Operation::Multiply,
         {{Form::Decimal, false, "2", 0, 0, 0}, {Form::Infinity, true, "", 0, 0, 0}}},
        {"0x3C00 / 0b0011110000000000",
         Operation::Divide,
         {{Form::Encoding, false, "", 0, 0x3C00, 16}, {Form::Encoding, false, "", 0, 0x3C00, 16}}},
        {"0b0 01111 0000000000 * 3",
         Operation::Multiply,
         {{Form::Encoding, false, "", 0, 0x3C00, 16}, {Form::Decimal, false, "3", 0, 0, 0}}},
        {"sqrt(2)", Operation::SquareRoot, {{Form::Decimal, false, "2", 0, 0, 0}}},
        {"SQRT ( -0 )", Operation::SquareRoot, {{Form::Decimal, true, "", 0, 0, 0}}},
        {"fma(1, -2, 0x1p3)",
         Operation::FusedMultiplyAdd,
         {{Form::Decimal, false, "1", 0, 0, 0},
          {Form::Decimal, true, "2", 0, 0, 0},
          {Form::HexadecimalFloat, false, "1", 3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so that nothing read from one text can satisfy the next.
        explain::ValueText value;
        std::string reason;
        ASSERT_TRUE(explain::readValue(c.text, value, reason)) << reason;
        EXPECT_EQ(value.operation, c.operation);
        // Has to stop the test on a mismatch, because the loop below indexes the operands read by
        // the expected count.
        ASSERT_EQ(value.operands.size(), c.operands.size());
        for (std::size_t i = 0; i < c.operands.size(); ++i)
            EXPECT_EQ(describe(value.operands[i]), describe(c.operands[i]));
    }
}

TEST(ExplainSyntax, WhatIsNotAValueIsRefusedWithItsReason) {
    struct Case {
        // A std::string and not a pointer, since some of the texts are built at run time from
        // thousands of zeros.
        std::string text;
        const char* reason;
    };
    // The reasons are compared word for word, so a reworded message needs its row changed. For the
    // value limits, 25000 zeros after 0x1 are worth 4 * 25000 = 100000 powers of two, and p100000
    // brings the value to 2^200000, already refused. With p100001 the same digits get the
    // exponent's reason instead, so that check takes precedence.
    const Case cases[] = {
        {"", "there is nothing to read"},
        {"   ", "there is nothing to read"},
        {"1.2.3", "unexpected '.' after '1.2'"},
        {"abc", "unexpected 'a' at its start"},
        {"1\xc3\xa9", "unexpected '\xc3\xa9' after '1'"},
        {"1e", "an exponent needs digits after '1e'"},
        {"1e+", "an exponent needs digits after '1e+'"},
        {".", "a point must stand next to a digit"},
        {"-", "a sign must be followed by a number"},
        {"1 +", "an operand is missing after '1 +'"},
        {"1 + 2 + 3", "one operation at a time: A + B, A - B, A * B or A / B"},
        {"1 2", "unexpected '2' after '1 '"},
        {"-0x3DCCCCCD", "an encoding has no sign: its first bit is the sign"},
        {"0x", "0x must be followed by hexadecimal digits"},
        {"0x_12", "0x must be followed by hexadecimal digits"},
        {"0x12__34", "unexpected '_' after '0x12'"},
        {"0x1_2.8p0", "a hexadecimal float has no '_' between its digits"},
        {"0x1p", "an exponent needs digits after '0x1p'"},
        {"0b", "0b must be followed by bits"},
        {"0b012", "unexpected '2' after '0b01'"},
        {"0x123456789012345678901234567890123",
         "it has more hexadecimal digits than any encoding (at most 32)"},
        {"1e99999999999999999999", "its exponent is too large"},
        {"0x1p100001", "its exponent is too large for a hexadecimal float (p-100000 to p100000)"},
        {"-0x8p-100008", "its exponent is too large for a hexadecimal float (p-100000 to p100000)"},
        {"0x1p-100001", "its exponent is too large for a hexadecimal float (p-100000 to p100000)"},
        {"0x0.0001p99999999999999999999",
         "its exponent is too large for a hexadecimal float (p-100000 to p100000)"},
        // Digits before the point or zeros after it take the value further than the exponent.
        {"0x1" + std::string(25000, '0') + "p100001",
         "its exponent is too large for a hexadecimal float (p-100000 to p100000)"},
        {"0x1" + std::string(25000, '0') + "p100000",
         "its value is too large or too small for a hexadecimal float (2^-200000 to 2^200000)"},
        {"0x0." + std::string(25001, '0') + "1p-100000",
         "its value is too large or too small for a hexadecimal float (2^-200000 to 2^200000)"},
        {"infinit", "unexpected 'i' at its start"},
        {"nan(1)", "unexpected '(' after 'nan'"},
        {"sqrt 2", "sqrt needs its operands in parentheses"},
        {"sqrt(2", "a ')' is missing after the operands of sqrt"},
        {"sqrt(1, 2)", "sqrt takes 1 operand"},
        {"fma(1, 2)", "fma takes 3 operands, separated by commas"},
        {"fma(1, 2, 3) + 1", "unexpected '+' after 'fma(1, 2, 3) '"},
        {"sqrt(1 + 2)", "a ')' is missing after the operands of sqrt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        explain::ValueText value;
        std::string reason;
        // Does not stop the test, so a text accepted by mistake is reported together with its
        // reason and the remaining cases still run.
        EXPECT_FALSE(explain::readValue(c.text, value, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

// Builds a whole decimal worth 0.DIGITS * 10^exponent: "65504" with 5 is 65504, and "1" with 0 is
// 0.1. The exponent therefore counts from before the first digit, unlike the one in NumberText,
// which belongs to the last.
explain::Decimal decimal(bool negative, std::string digits, long long exponent) {
    explain::Decimal d;
    d.negative = negative;
    d.digits = std::move(digits);
    d.exponent = exponent;
    // Taken from the member, because the parameter has just been moved from. A total equal to the
    // digits held goes with a decimal that has not been cut.
    d.total = static_cast<long long>(d.digits.size());
    return d;
}

TEST(ExplainDecimal, WrittenPositionallyNearOneAndInScientificNotationElsewhere) {
    struct Case {
        explain::Decimal d;
        long long cutAfter;  // 0: whole
        const char* text;
    };
    // The rows pin both ends of positional notation: exponents -5 and 21 are still written out,
    // while -6 and 22 turn scientific, where the power shown is one less (309 gives e308). Cutting
    // 65504 to three digits leaves the point two places beyond them, hence 6.55...e4, but 123456
    // with exponent 3 keeps four digits and can stay 123.4...
    const Case cases[] = {
        {decimal(false, "1", 0), 0, "0.1"},
        {decimal(false, "65504", 5), 0, "65504"},
        {decimal(false, "1", 3), 0, "100"},
        {decimal(true, "15", 1), 0, "-1.5"},
        {decimal(false, "1", -5), 0, "0.000001"},
        {decimal(false, "1", -6), 0, "1e-7"},
        {decimal(false, "59604644775390625", -7), 0, "5.9604644775390625e-8"},
        {decimal(false, "1", 21), 0, "100000000000000000000"},
        {decimal(false, "1", 22), 0, "1e21"},
        {decimal(false, "17976931348623157", 309), 0, "1.7976931348623157e308"},
        {decimal(false, "", 0), 0, "0"},
        {decimal(true, "", 0), 0, "-0"},
        // Cut: the digits kept, "..." where more follow; a cut before the point in scientific
        // notation, so that no digit seems to stand in a place it does not.
        {decimal(false, "1000000000000000055511151231257827021181583404541015625", 0), 10,
         "0.1000000000..."},
        {decimal(false, "65504", 5), 3, "6.55...e4"},
        {decimal(false, "123456", 3), 4, "123.4..."},
        {decimal(false, "59604644775390625", -7), 3, "5.96...e-8"},
    };
    for (const Case& c : cases) {
        // Zero bypasses the cut altogether, so the whole decimals exercise the writing alone.
        const explain::Decimal shown = c.cutAfter > 0 ? explain::cut(c.d, c.cutAfter) : c.d;
        EXPECT_EQ(explain::toText(shown), c.text);
    }
}

TEST(ExplainDecimal, SumsDifferencesAndHalvesDigitByDigit) {
    // 0.1 in binary64 and its ulp; the sums are its neighbours.
    const explain::Decimal x =
        decimal(false, "1000000000000000055511151231257827021181583404541015625", 0);
    // This is 2^-56. Its last digit stands in the 56th place and that of x in the 55th, so the
    // operands have to be aligned before they are added.
    const explain::Decimal ulp = decimal(false, "1387778780781445675529539585113525390625", -16);
    EXPECT_EQ(explain::toText(explain::add(x, ulp)),
              "0.10000000000000001942890293094023945741355419158935546875");
    // The borrow runs through the zeros of x up to its leading 1, so the result starts one place
    // lower.
    EXPECT_EQ(explain::toText(explain::subtract(x, ulp)),
              "0.09999999999999999167332731531132594682276248931884765625");
    // Halving an odd last digit adds a place: the final 5 becomes 25.
    EXPECT_EQ(explain::toText(explain::half(ulp)), "6.938893903907228377647697925567626953125e-18");
    // Swapping the operands may change the sign only; the digits are those of the difference
    // above.
    EXPECT_EQ(explain::toText(explain::subtract(ulp, x)),
              "-0.09999999999999999167332731531132594682276248931884765625");
    // Equal operands have to give a zero without a sign.
    EXPECT_EQ(explain::toText(explain::subtract(x, x)), "0");
    // 95 + 5: the carry leaves the top digit, and the exponent grows from 2 to 3.
    EXPECT_EQ(explain::toText(explain::add(decimal(false, "95", 2), decimal(false, "5", 1))),
              "100");
    // 1 - 0.001: the borrow crosses places that the first operand does not store.
    EXPECT_EQ(explain::toText(explain::subtract(decimal(false, "1", 1), decimal(false, "1", -2))),
              "0.999");
    EXPECT_EQ(explain::toText(explain::half(decimal(false, "1", 1))), "0.5");
    EXPECT_EQ(explain::toText(explain::times(decimal(false, "5", 0), 2)), "1");
    // 0.1 * (2^113 - 1), the factor in five groups of nine digits.
    EXPECT_EQ(
        explain::toText(explain::times(decimal(true, "1", 0), (numeric::uint128{1} << 113) - 1)),
        "-1.0384593717069655257060992658440191e33");
    // The factor is the largest that fits in a single group of nine digits.
    EXPECT_EQ(explain::toText(explain::times(ulp, 999999999)),
              "1.387778779393666894748093909583985805511474609375e-8");
    // The comparison is signed: -2 comes before 0.1 despite its larger magnitude.
    EXPECT_EQ(explain::compare(decimal(true, "2", 1), decimal(false, "1", 0)), -1);
    // 1.2 against 1.23: when one number's digits begin the other's, the shorter is the smaller.
    EXPECT_EQ(explain::compare(decimal(false, "12", 1), decimal(false, "123", 1)), -1);
}

// Sums, differences and products of long decimals against the tests' own big integers: random
// digits with runs of nines and zeros (carries and borrows through whole words of eight and of
// nineteen digits), either sign, the point in random places.
TEST(ExplainDecimal, LongSumsDifferencesAndProductsAgreeWithTheReference) {
    // The seed is fixed, so a failing case comes back when the test is run again.
    std::mt19937_64 rng(2029);
    auto randomDecimal = [&] {
        const std::size_t length = 1 + rng() % 130;
        // The first digit is 1 to 9, as a leading zero would break the rule that the exponent
        // points just before the first significant digit.
        std::string digits(1, static_cast<char>('1' + rng() % 9));
        while (digits.size() < length) {
            const auto pick = rng() % 4;
            const char digit = pick == 0   ? '9'
                               : pick == 1 ? '0'
                                           : static_cast<char>('0' + rng() % 10);
            // Runs reach 24 digits, longer than a word of nineteen, so that a carry or borrow can
            // meet a word made entirely of nines or zeros.
            digits += std::string(1 + rng() % 24, digit);
        }
        // The last run may overshoot the chosen length. After the trim, a final zero is replaced
        // so that the last digit stays significant.
        digits.resize(length);
        if (digits.back() == '0') digits.back() = '7';
        // The cast comes before the subtraction because the remainder is unsigned and would wrap
        // below 40. Exponents run from -40 to 39.
        return decimal(rng() % 2 == 0, digits, static_cast<long long>(rng() % 80) - 40);
    };
    // |d| * 10^-low, for a low at or below the place of d's last digit.
    auto scaled = [](const explain::Decimal& d, long long low) {
        // Zero has no last digit, and its exponent could lie below low and make the power
        // negative.
        if (d.digits.empty()) return BigUint();
        const long long last = d.exponent - static_cast<long long>(d.digits.size());
        // Turns the decimal into an integer: 1.5 is "15" with exponent 1, so its last place is -1,
        // and for low = -3 the result is 15 * 10^2 = 1500.
        return BigUint::fromDecimal(d.digits) * BigUint::power(10, static_cast<int>(last - low));
    };
    auto lowOf = [](const explain::Decimal& d) {
        return d.exponent - static_cast<long long>(d.digits.size());
    };
    // The signed sum of two signed magnitudes, as a sign and a magnitude.
    auto signedSum = [](bool negativeA, const BigUint& a, bool negativeB, const BigUint& b) {
        if (negativeA == negativeB) return std::pair{negativeA, a + b};
        // The larger magnitude gives the sign, and subtracting the smaller from it keeps the
        // unsigned difference from going below zero. Equal magnitudes fall through to a zero that
        // carries the first sign.
        if (a < b) return std::pair{negativeB, b - a};
        return std::pair{negativeA, a - b};
    };
    int differences = 0;
    for (int i = 0; i < 600; ++i) {
        const explain::Decimal a = randomDecimal();
        const explain::Decimal b = randomDecimal();
        // The lower of the two last places serves both operands and the result, since an exact sum
        // or difference has no digit below it.
        const long long low = std::min(lowOf(a), lowOf(b));
        const BigUint x = scaled(a, low);
        const BigUint y = scaled(b, low);
        for (const bool subtracting : {false, true}) {
            const explain::Decimal got = subtracting ? explain::subtract(a, b) : explain::add(a, b);
            // Subtracting is adding b with its sign flipped, which is what comparing its sign with
            // the flag does.
            const auto [negative, magnitude] =
                signedSum(a.negative, x, b.negative != subtracting, y);
            // The sign is not compared when the result is zero, because the sign the reference
            // gives to a zero is arbitrary.
            if (!(scaled(got, low) == magnitude) ||
                (!magnitude.isZero() && got.negative != negative)) {
                if (++differences <= 5) {
                    ADD_FAILURE() << explain::toText(a) << (subtracting ? " - " : " + ")
                                  << explain::toText(b) << " gave " << explain::toText(got);
                }
            }
        }
        // Shifting 128 random bits right by 14 to 123 leaves factors of at most 114 down to 5
        // bits, so both short and long multipliers come up.
        const unsigned __int128 factor =
            ((static_cast<unsigned __int128>(rng()) << 64) | rng()) >> (14 + rng() % 110);
        // The shortest factors can come out as zero. Only the product is skipped then; the sum and
        // difference of this round have been checked already.
        if (factor == 0) continue;
        const explain::Decimal product = explain::times(a, factor);
        // A whole multiple of a has no digit below a's last place, so that place can scale both
        // sides. The factor is positive, hence the product must keep a's sign.
        if (!(scaled(product, lowOf(a)) == scaled(a, lowOf(a)) * BigUint(factor)) ||
            product.negative != a.negative) {
            if (++differences <= 5) {
                ADD_FAILURE() << explain::toText(a) << " * " << BigUint(factor).decimal()
                              << " gave " << explain::toText(product);
            }
        }
    }
    // Only the first five mismatches are printed in full; this reports how many there were in
    // total.
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace realbits::testing
