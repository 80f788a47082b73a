// Correct rounding of decimal texts into binary32, binary64 and binary128, checked against the
// exact reference of tests/support/exact_rational.h: random texts of 1 to 40 significant digits
// over each kind's whole range and its subnormal range, the neighbourhood of the point halfway
// between two neighbours, and the overflow and underflow thresholds.
//
// The regular run takes a few seconds (fewer cases under the address sanitizer). A longer run
// multiplies the number of random cases:
//   REALBITS_CONVERSION_SCALE=100 build-reader/tests/realbits_unit_tests
//   --gtest_filter='RealConversion*'
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bits.h"
#include "tests/support/exact_rational.h"
#include "textio/value_reader.h"

namespace realbits::testing {
namespace {

using textio::ReadStatus;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerDivisor = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kSanitizerDivisor = 10;
#else
constexpr int kSanitizerDivisor = 1;
#endif
#else
constexpr int kSanitizerDivisor = 1;
#endif

int caseCount(int regular) {
    int count = regular / kSanitizerDivisor;
    if (const char* scale = std::getenv("REALBITS_CONVERSION_SCALE")) {
        count = regular * std::max(1, std::atoi(scale));
    }
    return std::max(count, 1);
}

// One kind: its format, the type the program converts into, the decimal magnitudes of its range.
template <class T>
struct Kind;
template <>
struct Kind<float> {
    static constexpr const BinaryFormat& format = kBinary32;
    static constexpr int lowestMagnitude = -46;  // smallest subnormal about 1.4e-45
    static constexpr int highestMagnitude = 38;  // largest finite about 3.4e38
    static constexpr int lowestNormalMagnitude = -38;
    static Uint128 bits(float v) { return std::bit_cast<std::uint32_t>(v); }
};
template <>
struct Kind<double> {
    static constexpr const BinaryFormat& format = kBinary64;
    static constexpr int lowestMagnitude = -324;
    static constexpr int highestMagnitude = 308;
    static constexpr int lowestNormalMagnitude = -308;
    static Uint128 bits(double v) { return std::bit_cast<std::uint64_t>(v); }
};
template <>
struct Kind<real16> {
    static constexpr const BinaryFormat& format = kBinary128;
    static constexpr int lowestMagnitude = -4966;
    static constexpr int highestMagnitude = 4932;
    static constexpr int lowestNormalMagnitude = -4932;
    static Uint128 bits(real16 v) { return std::bit_cast<Uint128>(v); }
};

// What a text must give: status 0 with the encoding, or failure 64 with the infinity.
struct Expected {
    Uint128 bits;
    bool overflow;
};

// Converts texts and counts the differences; only the first few are reported in full.
template <class T>
class Checker {
  public:
    ~Checker() { EXPECT_EQ(differences_, 0) << "texts converted wrongly"; }

    void check(const std::string& text, bool negative, Expected expected) {
        const BinaryFormat& f = Kind<T>::format;
        Uint128 wantBits = expected.bits | (negative ? signBit(f) : 0);
        ReadStatus wantStatus = expected.overflow ? 64 : 0;
        T target = T(7);
        ReadStatus status = textio::parseFreeReal(text, target);
        Uint128 gotBits = Kind<T>::bits(target);
        ++checked_;
        if (status == wantStatus && gotBits == wantBits) return;
        if (++differences_ <= 10) {
            ADD_FAILURE() << "text " << text << ": status " << status << ", bits "
                          << hex(gotBits, f.storageBits) << "; expected status " << wantStatus
                          << ", bits " << hex(wantBits, f.storageBits);
        }
    }

    int checked() const { return checked_; }

  private:
    int differences_ = 0;
    int checked_ = 0;
};

// A decimal text for digits * 10^exponent, written in one of the accepted forms chosen at
// random: a sign or none, the point anywhere or nowhere, leading zeros, the exponent with E, D
// or Q in either case, with or without its sign, padded with zeros, as a bare signed exponent,
// or left out when it is zero.
std::string writeDecimal(const std::string& digits, int exponent, bool negative,
                         std::mt19937_64& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::string text = negative ? "-" : (pick(4) == 0 ? "+" : "");
    int n = static_cast<int>(digits.size());
    int point = pick(3) == 0 ? n : pick(n + 1);  // digits before the point
    bool writePoint = point < n || pick(2) == 0;
    long written = long{exponent} + (n - point);
    if (pick(4) == 0) text += "00";
    text += digits.substr(0, static_cast<std::size_t>(point));
    if (writePoint) text += '.';
    text += digits.substr(static_cast<std::size_t>(point));
    if (written == 0 && pick(2) == 0) return text;
    std::string number = std::to_string(written < 0 ? -written : written);
    if (pick(5) == 0) number = "000" + number;
    if (pick(4) == 0) {
        text += written < 0 ? '-' : '+';  // 15-1 is 1.5
    } else {
        text += "eEdDqQ"[pick(6)];
        if (written < 0) {
            text += '-';
        } else if (pick(2) == 0) {
            text += '+';
        }
    }
    return text + number;
}

std::string randomDigits(int count, std::mt19937_64& random) {
    std::string digits(1, static_cast<char>('1' + random() % 9));
    while (static_cast<int>(digits.size()) < count) {
        digits += static_cast<char>('0' + random() % 10);
    }
    return digits;
}

// The digits with the first at 10^magnitude, written in a random form, against the exact
// reference.
template <class T>
void checkDigitsAt(Checker<T>& checker, const std::string& digits, int magnitude, bool negative,
                   std::mt19937_64& random) {
    int exponent = magnitude - (static_cast<int>(digits.size()) - 1);
    Rounded r =
        roundToNearestEven(decimalValue(BigUint::fromDecimal(digits), exponent), Kind<T>::format);
    checker.check(writeDecimal(digits, exponent, negative, random), negative, {r.bits, r.overflow});
}

// Random texts of 1 to 40 significant digits whose magnitudes lie between 10^lowest and
// 10^(highest + 1), a little beyond the kind at both ends.
template <class T>
void checkRandomTexts(int cases, int lowest, int highest, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    Checker<T> checker;
    for (int i = 0; i < cases; ++i) {
        int n = 1 + static_cast<int>(random() % 40);
        std::string digits = randomDigits(n, random);
        int magnitude =
            lowest + static_cast<int>(random() % static_cast<unsigned>(highest - lowest + 1));
        bool negative = random() % 3 == 0;
        checkDigitsAt(checker, digits, magnitude, negative, random);
    }
}

template <class T>
class RealConversion : public ::testing::Test {};
using Kinds = ::testing::Types<float, double, real16>;
// The tests are named by their type: float, double and the platform's binary128 type.
TYPED_TEST_SUITE(RealConversion, Kinds);

TYPED_TEST(RealConversion, RandomTextsOverTheWholeRange) {
    using K = Kind<TypeParam>;
    checkRandomTexts<TypeParam>(caseCount(3000), K::lowestMagnitude - 2, K::highestMagnitude + 1,
                                1);
}

TYPED_TEST(RealConversion, RandomTextsInTheSubnormalRange) {
    using K = Kind<TypeParam>;
    checkRandomTexts<TypeParam>(caseCount(1000), K::lowestMagnitude - 1, K::lowestNormalMagnitude,
                                2);
}

// Digits read eight at a time: runs of zeros of every length up to 48 between nonzero digits
// (whole chunks of zeros, a last nonzero digit at each place of a chunk, digits that cross the
// 38th), with the point in random places, at random magnitudes of the kind.
TYPED_TEST(RealConversion, RunsOfZerosBetweenDigits) {
    using K = Kind<TypeParam>;
    std::mt19937_64 random(5);
    Checker<TypeParam> checker;
    for (int zeros = 0; zeros <= 48; ++zeros) {
        for (int round = 0; round < 8; ++round) {
            std::string digits = randomDigits(1 + static_cast<int>(random() % 20), random);
            digits += std::string(static_cast<std::size_t>(zeros), '0');
            digits += static_cast<char>('1' + random() % 9);
            if (random() % 2 == 0) digits += std::string(random() % 12, '0');
            int magnitude =
                K::lowestNormalMagnitude +
                static_cast<int>(random() % static_cast<unsigned>(K::highestMagnitude -
                                                                  K::lowestNormalMagnitude));
            bool negative = random() % 2 == 0;
            checkDigitsAt(checker, digits, magnitude, negative, random);
        }
    }
}

// Around a random finite number x and its upper neighbour: the exact value of x, the exact
// midpoint (ties to the even one), texts a tiny step above and below the midpoint (far below the
// resolution of binary64, so a conversion through binary64 for binary32 rounds them wrongly),
// and the midpoint cut to 40 digits and raised in its 40th digit. The expectations follow from
// the encodings alone.
TYPED_TEST(RealConversion, NeighboursAndTheirMidpoints) {
    using K = Kind<TypeParam>;
    const BinaryFormat& f = K::format;
    std::mt19937_64 random(3);
    Checker<TypeParam> checker;
    const Uint128 infinity = infinityBits(f);
    int cases = caseCount(250);
    for (int i = 0; i < cases;) {
        Uint128 bits = (static_cast<Uint128>(random()) << 64 | random()) & (signBit(f) - 1);
        if (i % 8 == 0) bits &= (Uint128{1} << (f.precision() - 1)) - 1;  // a subnormal
        if (bits >= infinity) continue;
        BinaryValue x = valueOf(bits, f);
        // The midpoint (2m + 1) * 2^(e - 1).
        DecimalValue mid = exactDecimal((x.integer << 1) + BigUint(1), x.exponent - 1);
        std::string midDigits = mid.digits.decimal();
        ++i;
        Uint128 up = bits + 1;
        Expected upper{up, up == infinity};
        Expected lower{bits, false};
        bool negative = random() % 2 == 0;
        if (midDigits.size() <= 1990) {  // short enough to be written whole
            DecimalValue exact = exactDecimal(x.integer, x.exponent);
            checker.check(writeDecimal(exact.digits.decimal(), exact.exponent, negative, random),
                          negative, lower);
            checker.check(writeDecimal(midDigits, mid.exponent, negative, random), negative,
                          (bits & 1) != 0 ? upper : lower);
            int pad = std::max<int>(1, 45 - static_cast<int>(midDigits.size()));
            std::string zeros(static_cast<std::size_t>(pad - 1), '0');
            checker.check(
                writeDecimal(midDigits + zeros + "1", mid.exponent - pad, negative, random),
                negative, upper);
            std::string below = (mid.digits * BigUint::power(10, pad) - BigUint(1)).decimal();
            checker.check(writeDecimal(below, mid.exponent - pad, negative, random), negative,
                          lower);
        }
        if (midDigits.size() > 40) {
            int cut = static_cast<int>(midDigits.size()) - 40;
            std::string head = midDigits.substr(0, 40);
            checker.check(writeDecimal(head, mid.exponent + cut, negative, random), negative,
                          lower);
            std::string raised = (BigUint::fromDecimal(head) + BigUint(1)).decimal();
            checker.check(writeDecimal(raised, mid.exponent + cut, negative, random), negative,
                          upper);
        }
    }
}

// Long texts next to the points halfway between two binary128 neighbours, against the exact
// reference: for a random finite x, the first L (39 to 2,000) digits of the point halfway to its
// upper neighbour (just below it), the same raised by one in the last digit (just above), or,
// where the point has at most L digits, the point itself padded with zeros to L digits (a tie)
// and one unit in the L-th digit above and below it. Their first 38 digits cannot decide them.
TEST(RealConversionLongTexts, NextToBinary128Midpoints) {
    const BinaryFormat& f = kBinary128;
    std::mt19937_64 random(5);
    Checker<real16> checker;
    const Uint128 infinity = infinityBits(f);
    int cases = caseCount(200);
    for (int i = 0; i < cases;) {
        Uint128 bits = (static_cast<Uint128>(random()) << 64 | random()) & (signBit(f) - 1);
        if (i % 8 == 0) bits &= (Uint128{1} << (f.precision() - 1)) - 1;  // a subnormal
        if (bits >= infinity) continue;
        ++i;
        BinaryValue x = valueOf(bits, f);
        DecimalValue mid = exactDecimal((x.integer << 1) + BigUint(1), x.exponent - 1);
        std::string midDigits = mid.digits.decimal();
        int length = 39 + static_cast<int>(random() % (2000 - 39 + 1));
        std::vector<DecimalValue> texts;
        if (static_cast<int>(midDigits.size()) > length) {
            int cut = static_cast<int>(midDigits.size()) - length;
            BigUint head =
                BigUint::fromDecimal(midDigits.substr(0, static_cast<std::size_t>(length)));
            texts.push_back({head, mid.exponent + cut});
            texts.push_back({head + BigUint(1), mid.exponent + cut});
        } else {
            int pad = length - static_cast<int>(midDigits.size());
            BigUint padded = mid.digits * BigUint::power(10, pad);
            texts.push_back({padded, mid.exponent - pad});
            texts.push_back({padded + BigUint(1), mid.exponent - pad});
            texts.push_back({padded - BigUint(1), mid.exponent - pad});
        }
        bool negative = random() % 2 == 0;
        for (const DecimalValue& text : texts) {
            Rounded r = roundToNearestEven(decimalValue(text.digits, text.exponent), f);
            checker.check(writeDecimal(text.digits.decimal(), text.exponent, negative, random),
                          negative, {r.bits, r.overflow});
        }
    }
    std::printf("[          ] %d texts next to %d halfway points\n", checker.checked(), cases);
}

// Texts with more digits than any halfway point of the kind has (binary32: 113, binary64: 768):
// the points halfway below the smallest subnormal, between the two smallest subnormals, and from
// the largest subnormal to the smallest normal number (whose exact decimal has the most digits),
// each padded with zeros to 2,000 digits (a tie), with a final 1 (just above), and less one unit in
// the last digit (just below).
TYPED_TEST(RealConversion, LongerThanEveryHalfwayPoint) {
    if constexpr (sizeof(TypeParam) < 16) {
        const BinaryFormat& f = Kind<TypeParam>::format;
        const int lowest = f.lowestExponent();  // the smallest subnormal's
        const BigUint one(1);
        const DecimalValue points[] = {
            exactDecimal(one, lowest - 1),
            exactDecimal(BigUint(3), lowest - 1),
            exactDecimal((one << f.precision()) - one, lowest - 1),
        };
        const int length = 2000;
        Checker<TypeParam> checker;
        std::mt19937_64 random(7);
        for (const DecimalValue& point : points) {
            int pad = length - static_cast<int>(point.digits.decimal().size());
            BigUint padded = point.digits * BigUint::power(10, pad);
            for (const BigUint& digits : {padded, padded + one, padded - one}) {
                Rounded r = roundToNearestEven(decimalValue(digits, point.exponent - pad), f);
                checker.check(writeDecimal(digits.decimal(), point.exponent - pad, false, random),
                              false, {r.bits, r.overflow});
            }
        }
    }
}

// Texts with more digits than any binary128 halfway point has (11,564): the points halfway
// below the smallest subnormal, between the two smallest subnormals, and from the largest
// subnormal to the smallest normal number (whose exact decimal has the most digits of all), each
// padded with zeros to 12,100 digits (a tie), with a final 1 (just above), and less one unit in the
// last digit (just below). (The answer text holds at most 2,049 characters; a number read with no
// such limit, or given to the conversion by another way, may be longer.)
TEST(RealConversionLongTexts, LongerThanEveryHalfwayPoint) {
    const BinaryFormat& f = kBinary128;
    const int lowest = f.lowestExponent();  // the smallest subnormal is 2^lowest
    const BigUint one(1);
    const DecimalValue points[] = {
        exactDecimal(one, lowest - 1),
        exactDecimal(BigUint(3), lowest - 1),
        exactDecimal((one << f.precision()) - one, lowest - 1),
    };
    Checker<real16> checker;
    std::mt19937_64 random(6);
    for (const DecimalValue& point : points) {
        int pad = 12100 - static_cast<int>(point.digits.decimal().size());
        ASSERT_GT(pad, 0);
        BigUint padded = point.digits * BigUint::power(10, pad);
        for (const BigUint& digits : {padded, padded + one, padded - one}) {
            Rounded r = roundToNearestEven(decimalValue(digits, point.exponent - pad), f);
            checker.check(writeDecimal(digits.decimal(), point.exponent - pad, false, random),
                          false, {r.bits, r.overflow});
        }
    }
}

// The thresholds, with the encodings written out: the largest finite number and the point
// halfway to the next power of two, the smallest subnormal and half of it, and the smallest
// normal number and the point halfway below it.
struct Threshold {
    const char* name;
    DecimalValue value;
    bool exact;                   // the text holds every digit of the value
    Expected atIt, above, below;  // the value itself, a tiny step above, a tiny step below
};

template <class T>
void checkThreshold(const Threshold& t) {
    Checker<T> checker;
    std::mt19937_64 random(4);
    std::string digits = t.value.digits.decimal();
    SCOPED_TRACE(t.name);
    if (t.exact) {
        ASSERT_LE(digits.size(), 2000u);
        checker.check(t.value.text(), false, t.atIt);
        checker.check(writeDecimal(digits, t.value.exponent, true, random), true, t.atIt);
        checker.check(writeDecimal(digits + "00001", t.value.exponent - 5, false, random), false,
                      t.above);
        std::string below = (t.value.digits * BigUint(100000) - BigUint(1)).decimal();
        checker.check(writeDecimal(below, t.value.exponent - 5, false, random), false, t.below);
    } else {
        // Too long to be written whole: its first 40 digits and those raised by one.
        int cut = static_cast<int>(digits.size()) - 40;
        std::string head = digits.substr(0, 40);
        checker.check(writeDecimal(head, t.value.exponent + cut, false, random), false, t.below);
        std::string raised = (BigUint::fromDecimal(head) + BigUint(1)).decimal();
        checker.check(writeDecimal(raised, t.value.exponent + cut, true, random), true, t.above);
    }
}

template <class T>
void checkThresholds(Uint128 largest, Uint128 infinity, Uint128 smallestNormal) {
    const BinaryFormat& f = Kind<T>::format;
    const int p = f.precision();
    BigUint one(1);
    // (2^(p+1) - 1) * 2^(emax - p): halfway between the largest finite number and 2^(emax+1).
    DecimalValue overflow = exactDecimal((one << (p + 1)) - one, f.maxExponent() - p);
    DecimalValue largestValue = exactDecimal((one << p) - one, f.maxExponent() - p + 1);
    // 2^(emin - p + 1) and half of it.
    DecimalValue smallest = exactDecimal(one, f.minExponent() - p + 1);
    DecimalValue halfSmallest = exactDecimal(one, f.minExponent() - p);
    // 2^emin and the point halfway to the largest subnormal below it.
    DecimalValue normal = exactDecimal(one, f.minExponent());
    DecimalValue belowNormal = exactDecimal((one << p) - one, f.minExponent() - p);
    auto fits = [](const DecimalValue& v) { return v.digits.decimal().size() <= 2000; };
    const Expected inf{infinity, true};
    const Threshold thresholds[] = {
        {"overflow threshold", overflow, fits(overflow), inf, inf, {largest, false}},
        {"largest finite",
         largestValue,
         fits(largestValue),
         {largest, false},
         {largest, false},
         {largest, false}},
        {"smallest subnormal", smallest, fits(smallest), {1, false}, {1, false}, {1, false}},
        {"half the smallest subnormal",
         halfSmallest,
         fits(halfSmallest),
         {0, false},
         {1, false},
         {0, false}},
        {"smallest normal",
         normal,
         fits(normal),
         {smallestNormal, false},
         {smallestNormal, false},
         {smallestNormal, false}},
        {"halfway below the smallest normal",
         belowNormal,
         fits(belowNormal),
         {smallestNormal, false},
         {smallestNormal, false},
         {smallestNormal - 1, false}},
    };
    for (const Threshold& t : thresholds) {
        checkThreshold<T>(t);
    }
}

TEST(RealConversionThresholds, Binary32) {
    checkThresholds<float>(0x7F7FFFFF, 0x7F800000, 0x00800000);
}
TEST(RealConversionThresholds, Binary64) {
    checkThresholds<double>(0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000, 0x0010000000000000);
}
TEST(RealConversionThresholds, Binary128) {
    Uint128 high = 0x7FFEFFFFFFFFFFFF;
    checkThresholds<real16>(high << 64 | 0xFFFFFFFFFFFFFFFF, Uint128{0x7FFF} << 112,
                            Uint128{1} << 112);
}

// Decimal texts a hair above the midpoint of two binary32 neighbours: the nearest binary64 number
// is the midpoint itself, so rounding through binary64 would go to the even neighbour instead.
TEST(RealConversionBinary32, RoundsInOneStep) {
    struct Case {
        const char* text;
        std::uint32_t bits;
    };
    const Case cases[] = {
        // 1 + 2^-24, between 1 (3F800000) and 1 + 2^-23 (3F800001)
        {"1.000000059604644775390625", 0x3F800000},
        {"1.0000000596046447753906250000000001", 0x3F800001},
        {"1.0000000596046447753906249999999999", 0x3F800000},
        // 1 + 3 * 2^-24, between 3F800001 and 3F800002
        {"1.000000178813934326171875", 0x3F800002},
        {"1.0000001788139343261718749999999999", 0x3F800001},
        // 2^-149 * 1.5, between the smallest subnormal and twice it
        {"2.101947696487225606385594374934874196920392912814773657635602425834686624028790902229957"
         "282543182373046875e-45",
         0x00000002},
        {"2.1019476964872256063855943749348741969e-45", 0x00000001},
    };
    for (const Case& c : cases) {
        float target = 0;
        EXPECT_EQ(textio::parseFreeReal(c.text, target), 0) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(target), c.bits) << c.text;
    }
}

}  // namespace
}  // namespace realbits::testing
