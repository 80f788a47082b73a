// The constants of the three real kinds, the display lines of the fraction field, the exact
// encodings of the range values, the value classes, and the one way from a kind number to a kind.
#include "report/kind_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/kinds.h"

namespace realbits::report {
namespace {

// One line of the fraction field. Both ends are counted from 1 and inclusive, so {33, 52} covers
// 20 bits. The label is compared character for character, its two leading spaces included.
struct ExpectedLine {
    int first;
    int last;
    std::string label;
};

// The expected values are written out rather than derived, so a wrong constant shows up even when
// the layout agrees with itself. kLayouts fills the members by position, and the numeric ones
// share one type, so reordering them here would silently shift the numbers.
struct ExpectedLayout {
    std::int32_t kind;
    std::int32_t storageBits;
    std::int32_t exponentBits;
    std::int32_t fractionBits;
    std::int32_t precision;
    std::int32_t bias;
    std::int32_t Emax;
    std::int32_t Emin;
    std::int32_t exponentAllOnes;
    std::vector<ExpectedLine> tLines;
};

const ExpectedLayout kLayouts[] = {
    {4, 32, 8, 23, 24, 127, 127, -126, 255, {{1, 23, "  (1-23)"}}},
    {8, 64, 11, 52, 53, 1023, 1023, -1022, 2047, {{1, 32, "  (1-32)"}, {33, 52, "  (33-52)"}}},
    {16,
     128,
     15,
     112,
     113,
     16383,
     16383,
     -16382,
     32767,
     {{1, 32, "  (1-32)"}, {33, 64, "  (33-64)"}, {65, 96, "  (65-96)"}, {97, 112, "  (97-112)"}}},
};

TEST(KindLayout, ConstantsOfEachKind) {
    for (const ExpectedLayout& want : kLayouts) {
        SCOPED_TRACE("kind " + std::to_string(want.kind));
        const KindLayout& got = forKind(want.kind);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_EQ(got.storageBits, want.storageBits);
        EXPECT_EQ(got.exponentBits, want.exponentBits);
        EXPECT_EQ(got.fractionBits, want.fractionBits);
        EXPECT_EQ(got.precision, want.precision);
        EXPECT_EQ(got.bias, want.bias);
        EXPECT_EQ(got.Emax, want.Emax);
        EXPECT_EQ(got.Emin, want.Emin);
        EXPECT_EQ(got.exponentAllOnes, want.exponentAllOnes);
        // A difference in size ends the test here, because the loop below indexes got.tLines by
        // the expected size and would read past the end of a shorter list.
        ASSERT_EQ(got.tLines.size(), want.tLines.size());
        for (std::size_t i = 0; i < want.tLines.size(); ++i) {
            EXPECT_EQ(got.tLines[i].first, want.tLines[i].first) << "line " << i + 1;
            EXPECT_EQ(got.tLines[i].last, want.tLines[i].last) << "line " << i + 1;
            EXPECT_EQ(got.tLines[i].label, want.tLines[i].label) << "line " << i + 1;
        }
    }
}

// Checks the relations between the constants instead of their values. For kind 4: 32 = 8 * 4 = 1 +
// 8 + 23, precision 23 + 1 = 24, Emin 1 - 127 = -126, and (1 << 8) - 1 = 255.
TEST(KindLayout, FieldsFitTogether) {
    for (std::int32_t kind : {4, 8, 16}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const KindLayout& k = forKind(kind);
        EXPECT_EQ(k.storageBits, 8 * k.kind);
        EXPECT_EQ(k.storageBits, 1 + k.exponentBits + k.fractionBits);
        // The precision counts the implied leading bit as well as the stored fraction.
        EXPECT_EQ(k.precision, k.fractionBits + 1);
        EXPECT_EQ(k.Emax, k.bias);
        EXPECT_EQ(k.Emin, 1 - k.bias);
        EXPECT_EQ(k.exponentAllOnes, (1 << k.exponentBits) - 1);
        // The display lines show every fraction bit once, in order, 32 to a line.
        int next = 1;
        for (const TLine& line : k.tLines) {
            EXPECT_EQ(line.first, next);
            EXPECT_LE(line.last - line.first + 1, 32);
            next = line.last + 1;
        }
        // Catches lines missing at the end, which the loop cannot notice. For kind 8, next runs 1,
        // 33, 53, and 53 is 52 + 1.
        EXPECT_EQ(next, k.fractionBits + 1);
    }
}

// The encoding of a value as unsigned integers, most significant word first.
std::vector<std::uint64_t> words(float x) {
    std::uint32_t w;
    // Copies the bits; a cast would convert the number instead. 1.0f gives 0x3F800000, not 1.
    std::memcpy(&w, &x, sizeof w);
    return {w};
}
std::vector<std::uint64_t> words(double x) {
    std::uint64_t w;
    std::memcpy(&w, &x, sizeof w);
    return {w};
}
std::vector<std::uint64_t> words(real16 x) {
    unsigned __int128 w;
    // The copy takes sizeof w bytes out of x, so the two sizes must be equal.
    static_assert(sizeof w == sizeof x);
    std::memcpy(&w, &x, sizeof w);
    // The shift brings down the upper half, and the second cast keeps the lower 64 bits.
    return {static_cast<std::uint64_t>(w >> 64), static_cast<std::uint64_t>(w)};
}

using Words = std::vector<std::uint64_t>;

// xmax: exponent field all ones but its lowest bit, fraction all ones. xmin: exponent field 1,
// fraction 0. xminSub: only the last fraction bit, a subnormal that must not be flushed to zero.
TEST(KindLayout, RangeValuesHaveTheirExactEncodings) {
    Range<float> r4 = rangeOf<Real4>();
    EXPECT_EQ(words(r4.xmax), Words{0x7F7F'FFFF});
    EXPECT_EQ(words(r4.xmin), Words{0x0080'0000});
    EXPECT_EQ(words(r4.xminSub), Words{0x0000'0001});

    Range<double> r8 = rangeOf<Real8>();
    EXPECT_EQ(words(r8.xmax), Words{0x7FEF'FFFF'FFFF'FFFF});
    EXPECT_EQ(words(r8.xmin), Words{0x0010'0000'0000'0000});
    EXPECT_EQ(words(r8.xminSub), Words{0x0000'0000'0000'0001});

    Range<real16> r16 = rangeOf<Real16>();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments;
    // the one-word lists above need none.
    EXPECT_EQ(words(r16.xmax), (Words{0x7FFE'FFFF'FFFF'FFFF, 0xFFFF'FFFF'FFFF'FFFF}));
    EXPECT_EQ(words(r16.xmin), (Words{0x0001'0000'0000'0000, 0}));
    EXPECT_EQ(words(r16.xminSub), (Words{0, 1}));
}

// Only 4, 8 and 16 name a kind; any other number reaching the dispatch is a fault of the program,
// never a silent REAL(16).
TEST(KindLayout, OnlyTheThreeKindNumbersReachAKind) {
    for (std::int32_t kind : {4, 8, 16}) {
        EXPECT_TRUE(isKind(kind)) << kind;
        EXPECT_EQ(withKind(kind, [](auto k) { return decltype(k)::layout.kind; }), kind);
        // The type has to match the number as well as the layout: the size of Real in bytes is the
        // kind itself.
        EXPECT_EQ(
            withKind(kind,
                     [](auto k) { return static_cast<int>(sizeof(typename decltype(k)::Real)); }),
            kind);
    }
    for (std::int32_t kind : {0, 1, 2, 5, 10, 12, 32, -4, -16}) {
        EXPECT_FALSE(isKind(kind)) << kind;
        EXPECT_THROW(forKind(kind), std::invalid_argument) << kind;
        // The callable accepts any kind and just returns 0, so the exception can only come from
        // the dispatch.
        EXPECT_THROW(withKind(kind, [](auto) { return 0; }), std::invalid_argument) << kind;
    }
}

// The variable of each kind among the run's three, by its type.
TEST(KindLayout, PicksTheVariableOfTheKind) {
    float x4 = 4;
    double x8 = 8;
    real16 x16 = 16;
    // Comparing addresses proves that the result refers to the argument itself; a copy holding an
    // equal value would fail.
    EXPECT_EQ(&valueOfKind<Real4>(x4, x8, x16), &x4);
    EXPECT_EQ(&valueOfKind<Real8>(x4, x8, x16), &x8);
    EXPECT_EQ(&valueOfKind<Real16>(x4, x8, x16), &x16);
    // The same choice has to work through const references, still without a copy.
    const float& c4 = x4;
    const double& c8 = x8;
    const real16& c16 = x16;
    EXPECT_EQ(&valueOfKind<Real16>(c4, c8, c16), &x16);
}

TEST(KindLayout, ClassifiesOnStoredExponentAndFraction) {
    struct Case {
        std::int32_t kind;
        // The exponent field as stored, with the bias still in it.
        std::int32_t storedExponent;
        bool fractionNonzero;
        ValueClass expected;
    };
    // Each kind is tried at both ends of its normal range and at the fields 0 and all ones. Kind 8
    // with 255 and kind 16 with 2047 are Normal although those fields are all ones in a smaller
    // kind, so the limit must come from the layout passed in. Special covers all ones with either
    // fraction, infinity and NaN alike.
    const Case cases[] = {
        {4, 1, false, ValueClass::Normal},       {4, 254, true, ValueClass::Normal},
        {4, 0, true, ValueClass::Subnormal},     {4, 0, false, ValueClass::Zero},
        {4, 255, false, ValueClass::Special},    {4, 255, true, ValueClass::Special},
        {8, 1, true, ValueClass::Normal},        {8, 2046, false, ValueClass::Normal},
        {8, 255, false, ValueClass::Normal},     {8, 0, true, ValueClass::Subnormal},
        {8, 0, false, ValueClass::Zero},         {8, 2047, false, ValueClass::Special},
        {8, 2047, true, ValueClass::Special},    {16, 1, false, ValueClass::Normal},
        {16, 32766, true, ValueClass::Normal},   {16, 2047, true, ValueClass::Normal},
        {16, 0, true, ValueClass::Subnormal},    {16, 0, false, ValueClass::Zero},
        {16, 32767, false, ValueClass::Special}, {16, 32767, true, ValueClass::Special},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(forKind(c.kind), c.storedExponent, c.fractionNonzero), c.expected)
            << "kind " << c.kind << ", stored exponent " << c.storedExponent << ", fraction "
            << (c.fractionNonzero ? "nonzero" : "zero");
    }
}

}  // namespace
}  // namespace realbits::report
