// The numeric fields as the records show them: tables of (descriptor, scale factor, value, field)
// with the fields written out by hand, leading and trailing blanks included; and the "(B)" read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "textio/failure.h"
#include "textio/field_editor.h"
#include "textio/numeric/platform.h"

namespace realbits::textio {
namespace {

// The count must be zero or more, since the cast would turn a negative one into a huge length. The
// long runs in the expected fields are spelled with it so that their widths can be added up: " 3."
// + rep(33, '3') + "E-01" is 3 + 33 + 4 = 40 columns.
std::string rep(int count, char c) {
    return std::string(static_cast<std::size_t>(count), c);
}

// Makes a binary128 value from decimal text, for values such as 1e-1000 that a double literal
// could not hold. The text must not be empty, because front() is read first. The minus is taken
// off before the conversion and put back by negating the result, so "-1e-1000" has the same
// magnitude bits as "1e-1000".
real16 quad(const char* text) {
    std::string_view decimal = text;
    bool negative = decimal.front() == '-';
    if (negative) decimal.remove_prefix(1);
    real16 x = 0;
    numeric::decimalToBinary(decimal, x);
    return negative ? -x : x;
}

constexpr float kInf4 = std::numeric_limits<float>::infinity();
constexpr double kInf8 = std::numeric_limits<double>::infinity();
const real16 kInf16 = numeric::infinity16();
// The largest finite, smallest normal and smallest subnormal binary128 values, from their
// encodings.
const real16 kMax16 =
    numeric::fromBits((numeric::uint128{0x7FFE} << 112) | ((numeric::uint128{1} << 112) - 1));
// The exponent field of binary128 starts at bit 112, above the 112 fraction bits. This sets it to
// 1 with a zero fraction, which is 2^-16382; any smaller positive encoding is a subnormal.
const real16 kMin16 = numeric::fromBits(numeric::uint128{1} << 112);
const real16 kDenormMin16 = numeric::fromBits(1);
constexpr float kNaN4 = std::numeric_limits<float>::quiet_NaN();
constexpr double kNaN8 = std::numeric_limits<double>::quiet_NaN();
// An exponent field of all ones with a nonzero fraction is a NaN, and bit 111, the top fraction
// bit, makes it a quiet one. Without that bit the fraction would be zero and the value an
// infinity.
const real16 kNaN16 = numeric::fromBits(numeric::kExponentField16 | numeric::uint128{1} << 111);

struct FieldCase {
    const char* what;
    Descriptor desc;
    int scale;
    Item item;
    std::string expected;
};

// Edits each row and checks both the status and the text. A field too narrow for its value is not
// a failure: the status is still 0 and the field is filled with asterisks, so such rows belong in
// these tables too.
void expectFields(const std::vector<FieldCase>& cases) {
    for (const FieldCase& c : cases) {
        // The field starts with a mark, so the comparison also shows that editField appends to the
        // string it is given and leaves what was there in place.
        std::string field = "<";
        EXPECT_EQ(editField(c.desc, c.scale, c.item, field), 0) << c.what;
        EXPECT_EQ(field, "<" + c.expected) << c.what;
    }
}

// With scale factor 1 one digit stands before the point, so E11.3 shows four significant digits.
// An exponent of three digits drops the letter: "+308" takes the same four columns as "E+38". One
// of four digits takes five, so "1.190+4932" is a column longer than "1.798+308". In 1PE40.33 the
// largest binary128 value needs 2 + 33 + 5 = 40 columns and just fits; a minus would make 41,
// which gives asterisks.
TEST(FieldEditor, ExponentFormShowsTheRoundedExactValue) {
    // In the rows with k = 0 all significant digits follow the point, so the exponent is one
    // higher than with k = 1: 1.797...+308 becomes 0.1797...+309. The 0 before the point is
    // optional. With the sign, E23.16 needs 1 + 2 + 16 + 4 = 23 columns and keeps it; E22.16 is
    // one short and gives it up instead of showing asterisks.
    expectFields({
        {"REAL(4) xmax", {'E', 11, 3}, 1, std::numeric_limits<float>::max(), "  3.403E+38"},
        {"REAL(4) xmin", {'E', 11, 3}, 1, std::numeric_limits<float>::min(), "  1.175E-38"},
        {"REAL(4) smallest subnormal",
         {'E', 11, 3},
         1,
         std::numeric_limits<float>::denorm_min(),
         "  1.401E-45"},
        {"REAL(8) xmax: three exponent digits, no letter",
         {'D', 13, 3},
         1,
         std::numeric_limits<double>::max(),
         "    1.798+308"},
        {"REAL(8) xmin", {'D', 13, 3}, 1, std::numeric_limits<double>::min(), "    2.225-308"},
        {"REAL(8) smallest subnormal",
         {'D', 11, 3},
         1,
         std::numeric_limits<double>::denorm_min(),
         "  4.941-324"},
        {"REAL(16) xmax: four exponent digits", {'D', 13, 3}, 1, kMax16, "   1.190+4932"},
        {"REAL(16) xmin", {'D', 13, 3}, 1, kMin16, "   3.362-4932"},
        {"REAL(16) smallest subnormal", {'D', 11, 3}, 1, kDenormMin16, " 6.475-4966"},
        {"REAL(4) 1.5", {'E', 13, 6}, 1, 1.5f, " 1.500000E+00"},
        {"REAL(4) -1.5 fills the field", {'E', 13, 6}, 1, -1.5f, "-1.500000E+00"},
        {"REAL(4) zero", {'E', 13, 6}, 1, 0.0f, " 0.000000E+00"},
        {"REAL(4) negative zero", {'E', 13, 6}, 1, -0.0f, "-0.000000E+00"},
        {"REAL(8) 1.0", {'E', 24, 15}, 1, 1.0, "   1.000000000000000E+00"},
        {"REAL(16) nearest to 1/3", {'E', 40, 33}, 1, real16(1) / 3, " 3." + rep(33, '3') + "E-01"},
        {"REAL(16) xmax fills 1pE40.33",
         {'E', 40, 33},
         1,
         kMax16,
         "1.189731495357231765085759326628007+4932"},
        {"REAL(16) nearest to 1.0E-1000 fills 1pE40.33",
         {'E', 40, 33},
         1,
         quad("1e-1000"),
         "1." + rep(33, '0') + "-1000"},
        {"negative REAL(16) with four exponent digits does not fit",
         {'E', 40, 33},
         1,
         quad("-1e-1000"),
         rep(40, '*')},
        {"k = 0: 0.5", {'E', 23, 16}, 0, 0.5, " 0.5" + rep(15, '0') + "E+00"},
        {"k = 0: 0.1875", {'E', 23, 16}, 0, 0.1875, " 0.1875" + rep(12, '0') + "E+00"},
        {"k = 0: the 0 fits with the sign",
         {'E', 23, 16},
         0,
         -std::numeric_limits<double>::max(),
         "-0.1797693134862316+309"},
        {"k = 0: no room for the 0",
         {'E', 22, 16},
         0,
         -std::numeric_limits<double>::max(),
         "-.1797693134862316+309"},
        {"k = 0: small exponent", {'E', 23, 16}, 0, -0.001, "-0.1000000000000000E-02"},
    });
}

// Only a value stored exactly halfway is a tie. 99995 and 99985 are whole numbers that a float
// holds exactly, so at four digits 9999|5 goes up to the even neighbour and carries to 1.000E+05,
// while 9998|5 stays. The 35-digit integers are below 2^113 and so exact in binary128. 9.9995 has
// no exact encoding, and its float and double lie on opposite sides of the decimal, which is why
// the two rows round differently.
TEST(FieldEditor, ExponentFormRoundsTiesToEvenAndCarriesIntoTheExponent) {
    expectFields({
        {"9999|5: tie, odd, carries", {'E', 11, 3}, 1, 99995.0f, "  1.000E+05"},
        {"9998|5: tie, even, kept", {'E', 11, 3}, 1, 99985.0f, "  9.998E+04"},
        {"nearest to 9.9995 lies above it", {'E', 11, 3}, 1, 9.9995f, "  1.000E+01"},
        {"nearest to 9.9995 lies below it", {'D', 13, 3}, 1, 9.9995, "    9.999D+00"},
        {"1234567|5", {'E', 13, 6}, 1, 12345675.0f, " 1.234568E+07"},
        {"1234566|5", {'E', 13, 6}, 1, 12345665.0f, " 1.234566E+07"},
        {"REAL(16) 34 digits then a 5, even",
         {'E', 40, 33},
         1,
         quad("10000000000000000000000000000000005"),
         " 1." + rep(33, '0') + "E+34"},
        {"REAL(16) 34 digits then a 5, odd",
         {'E', 40, 33},
         1,
         quad("10000000000000000000000000000000015"),
         " 1." + rep(32, '0') + "2E+34"},
    });
}

// A value edited in a field of many digits, then in one of fewer (as a report echoes its value):
// the second field is the rounding of the exact value, also where the first field's digits end
// in 5 and zeros but the exact value lies off the tie, and at exact ties (to even).
TEST(FieldEditor, FewerDigitsAfterMoreRoundTheExactValue) {
    // Both expected fields belong to the same item: moreField is what the longer descriptor gives,
    // fewerField what the shorter one gives straight after it.
    struct Case {
        const char* what;
        Item item;
        Descriptor more;
        std::string moreField;
        Descriptor fewer;
        std::string fewerField;
    };
    // Under the scale factor 1 passed below, these show 7, 4, 16 and 4 significant digits. 1.2345f
    // shows as 1.234500 in e13; rounding those digits again to four would be a tie and give the
    // even 1.234. The stored value lies above 1.2345, so e11 has to give 1.235.
    const Descriptor e13{'E', 13, 6};
    const Descriptor e11{'E', 11, 3};
    const Descriptor e24{'E', 24, 15};
    const Descriptor d13{'D', 13, 3};
    const std::vector<Case> cases = {
        {"1.2345f lies above 1.2345", 1.2345f, e13, " 1.234500E+00", e11, "  1.235E+00"},
        {"2.4685f lies below 2.4685", 2.4685f, e13, " 2.468500E+00", e11, "  2.468E+00"},
        {"99995: tie, odd", 99995.0f, e13, " 9.999500E+04", e11, "  1.000E+05"},
        {"99985: tie, even", 99985.0f, e13, " 9.998500E+04", e11, "  9.998E+04"},
        {"1.2346f: up", 1.2346f, e13, " 1.234600E+00", e11, "  1.235E+00"},
        {"1.2344f: down", 1.2344f, e13, " 1.234400E+00", e11, "  1.234E+00"},
        {"a carry in both", 9.9999996f, e13, " 1.000000E+01", e11, "  1.000E+01"},
        {"1.2345 lies below 1.2345", 1.2345, e24, "   1.234500000000000E+00", d13, "    1.234D+00"},
        {"2.0625: tie, even", 2.0625, e24, "   2.062500000000000E+00", d13, "    2.062D+00"},
        {"REAL(16) 1.2345 lies above 1.2345",
         quad("1.2345"),
         {'E', 40, 33},
         " 1.2345" + rep(29, '0') + "E+00",
         d13,
         "    1.235D+00"},
        {"REAL(16) 2.0625: tie, even",
         quad("2.0625"),
         {'E', 40, 33},
         " 2.0625" + rep(29, '0') + "E+00",
         d13,
         "    2.062D+00"},
    };
    // The two edits of an item must stay next to each other and in this order, since the second
    // field is to be independent of the digits made for the first. This form of editField returns
    // the text and no status.
    for (const Case& c : cases) {
        EXPECT_EQ(editField(c.more, 1, c.item), c.moreField) << c.what;
        EXPECT_EQ(editField(c.fewer, 1, c.item), c.fewerField) << c.what;
    }
}

// The fraction 2^-n has exactly n decimals and ends in 5, so a field with n - 1 decimals meets a
// true tie. For 1 + 2^-8 = 1.00390625, F10.7 drops the final 5 and keeps the even 2; for 1 + 3 *
// 2^-8 = 1.01171875 the last kept digit is an odd 7 and goes up to 8. The same is done with 2^-17
// for REAL(8) and 2^-34 for REAL(16).
TEST(FieldEditor, FixedFormRoundsAtTheLastPlace) {
    // The rows on width shrink the field around 0.75 with seven decimals: nine columns hold
    // "0.7500000", eight drop the 0 before the point, and seven cannot hold the point and the
    // decimals, so asterisks fill the field. A minus costs one more column, so -0.75 loses its 0
    // already at nine.
    expectFields({
        {"0.75", {'F', 10, 7}, 0, 0.75f, " 0.7500000"},
        {"REAL(8) 1.5", {'F', 20, 16}, 0, 1.5, "  1.5" + rep(15, '0')},
        {"REAL(16) 1.5", {'F', 36, 33}, 0, real16(1.5), " 1.5" + rep(32, '0')},
        {"REAL(16) 0.5", {'F', 36, 33}, 0, real16(0.5), " 0.5" + rep(32, '0')},
        {"REAL(4) nearest to 0.1", {'F', 11, 8}, 0, 0.1f, " 0.10000000"},
        {"1.0039062|5: tie, even, kept", {'F', 10, 7}, 0, 1.00390625f, " 1.0039062"},
        {"1.0117187|5: tie, odd, up", {'F', 10, 7}, 0, 1.01171875f, " 1.0117188"},
        {"REAL(8) 1 + 2^-17: tie", {'F', 20, 16}, 0, 1.00000762939453125, "  1.0000076293945312"},
        {"REAL(16) 1 + 2^-34: tie",
         {'F', 36, 33},
         0,
         real16(1) + real16(0x1p-34),
         " 1.000000000058207660913467407226562"},
        {"0.999999|94 carries into the integer part",
         {'F', 10, 6},
         0,
         0.999999940395355224609375f,
         "  1.000000"},
        {"the 0 exactly fits", {'F', 9, 7}, 0, 0.75f, "0.7500000"},
        {"no room for the 0 beside the sign", {'F', 9, 7}, 0, -0.75f, "-.7500000"},
        {"no room for the 0", {'F', 8, 7}, 0, 0.75f, ".7500000"},
        {"too narrow", {'F', 7, 7}, 0, 0.75f, rep(7, '*')},
        {"negative zero", {'F', 10, 7}, 0, -0.0f, "-0.0000000"},
        {"integer part too long", {'F', 4, 1}, 0, 123.0f, "****"},
    });
}

// List-directed real items: G15.7E2, G24.15E3 and G43.33E4, fixed point between 0.1 and 10^d.
TEST(FieldEditor, ListDirectedRealsChooseFixedOrExponentForm) {
    // There is no descriptor here, because listDirectedDescriptor derives it from the item's type.
    // The expected field is 15, 24 or 43 columns wide for the three kinds.
    struct ListCase {
        const char* what;
        Item item;
        std::string expected;
    };
    // Fixed form shows d significant digits and leaves the exponent's columns blank: four for E2,
    // five for E3, six for E4. Exponent form shows d + 1 digits and, unlike plain E and D, keeps
    // the letter with a long exponent, as in E+308, and pads a short one, as in E+0033.
    // 99999995.0f is stored as 99999992, since floats there are 8 apart, so its eight digits read
    // 9.9999992. 2^112 - 1 is above 10^33 and so takes exponent form.
    const ListCase cases[] = {
        {"1.5", 1.5f, "   1.500000    "},
        {"0.15", 0.15f, "  0.1500000    "},
        {"-2.5", -2.5f, "  -2.500000    "},
        {"seven-digit whole number", 1234567.0f, "   1234567.    "},
        {"1000000|.5: tie, even, kept", 1000000.5f, "   1000000.    "},
        {"1000001|.5: tie, odd, up", 1000001.5f, "   1000002.    "},
        {"zero: exponent form", 0.0f, "  0.0000000E+00"},
        {"1.0E10", 1.0e10f, "  1.0000000E+10"},
        {"nearest to 10^8 - 5 rounds to 10^8 in 7 digits", 99999995.0f, "  9.9999992E+07"},
        {"nearest to 0.09999999 rounds below 0.1", 0.09999999f, "  9.9999987E-02"},
        {"REAL(8) 0.1", 0.1, "  0.1" + rep(14, '0') + "     "},
        {"REAL(8) xmax", std::numeric_limits<double>::max(), "  1.797693134862316E+308"},
        {"REAL(8) negative smallest subnormal", -std::numeric_limits<double>::denorm_min(),
         " -4.940656458412465E-324"},
        {"REAL(16) 123", real16(123), "   123." + rep(30, '0') + "      "},
        {"REAL(16) 2^112 - 1 has 34 digits", quad("5192296858534827628530496329220095"),
         "  5.192296858534827628530496329220095E+0033"},
        {"REAL(16) xmin", kMin16, "  3.362103143112093506262677817321753E-4932"},
    };
    // The scale factor 1 only affects exponent form, where it puts one digit before the point; in
    // fixed form 1.5 still reads 1.500000.
    for (const ListCase& c : cases) {
        EXPECT_EQ(editField(listDirectedDescriptor(c.item.type), 1, c.item), c.expected) << c.what;
    }
}

// E, D and G keep the first column for a minus and write the word from the second, with blanks
// after it; F sets sign and word against the right edge. F writes "Infinity" when eight columns
// remain beside a minus, and "Inf" otherwise: F8.3 holds "Infinity" but turns the negative one
// into "    -Inf". Below the short form's length the field is asterisks. A NaN shows no sign, even
// when its sign bit is set.
TEST(FieldEditor, InfinityAndNaN) {
    Descriptor g4 = listDirectedDescriptor(Item::Type::Real4);
    Descriptor g8 = listDirectedDescriptor(Item::Type::Real8);
    Descriptor g16 = listDirectedDescriptor(Item::Type::Real16);
    expectFields({
        {"E: from the second column", {'E', 13, 6}, 1, kInf4, " Infinity    "},
        {"E: minus in the first column", {'E', 13, 6}, 1, -kInf4, "-Infinity    "},
        {"E: NaN", {'E', 13, 6}, 1, kNaN4, " NaN         "},
        {"E: NaN has no sign", {'E', 13, 6}, 1, -kNaN4, " NaN         "},
        {"D", {'D', 13, 3}, 1, kInf8, " Infinity    "},
        {"REAL(16) E", {'E', 40, 33}, 1, -kInf16, "-Infinity" + rep(31, ' ')},
        {"G15.7E2", g4, 1, kInf4, " Infinity      "},
        {"G15.7E2 NaN", g4, 1, kNaN4, " NaN           "},
        {"G24.15E3", g8, 1, -kNaN8, " NaN" + rep(20, ' ')},
        {"G43.33E4", g16, 1, -kInf16, "-Infinity" + rep(34, ' ')},
        {"F: right-aligned", {'F', 10, 7}, 0, kInf4, "  Infinity"},
        {"F: minus in front", {'F', 10, 7}, 0, -kInf4, " -Infinity"},
        {"F: NaN", {'F', 10, 7}, 0, kNaN4, "       NaN"},
        {"REAL(16) F NaN", {'F', 36, 33}, 0, -kNaN16, rep(33, ' ') + "NaN"},
        {"F: 8 columns besides the sign", {'F', 9, 2}, 0, -kInf8, "-Infinity"},
        {"F: 8 columns", {'F', 8, 3}, 0, kInf8, "Infinity"},
        {"F: 7 columns besides the sign", {'F', 8, 3}, 0, -kInf8, "    -Inf"},
        {"F: 7 columns", {'F', 7, 2}, 0, kInf4, "    Inf"},
        {"F: too narrow for -Inf", {'F', 3, 1}, 0, -kInf4, "***"},
        {"F: too narrow for NaN", {'F', 2, 1}, 0, kNaN4, "**"},
    });
}

// The sign takes a column of the width but does not count towards the least number of digits, so
// I6.4 of -7 is " -0007". Width 0 takes just the columns needed. The lowest INTEGER(8) is included
// because its magnitude, 2^63, does not fit in a signed 64-bit integer. List-directed integers
// come out 12 and 22 columns wide.
TEST(FieldEditor, IntegersInDecimal) {
    expectFields({
        {"Emax of REAL(4)", {'I', 4}, 0, std::int32_t{127}, " 127"},
        {"Emin of REAL(4) fills I4", {'I', 4}, 0, std::int32_t{-126}, "-126"},
        {"Emax of REAL(8)", {'I', 5}, 0, std::int32_t{1023}, " 1023"},
        {"Emin of REAL(8)", {'I', 5}, 0, std::int32_t{-1022}, "-1022"},
        {"Emax of REAL(16)", {'I', 6}, 0, std::int32_t{16383}, " 16383"},
        {"Emin of REAL(16)", {'I', 6}, 0, std::int32_t{-16382}, "-16382"},
        {"the kind digit", {'I', 1}, 0, std::int32_t{8}, "8"},
        {"width 0: negative", {'I', 0}, 0, std::int32_t{-126}, "-126"},
        {"width 0: zero", {'I', 0}, 0, std::int32_t{0}, "0"},
        {"width 0: INTEGER(8) lowest",
         {'I', 0},
         0,
         std::numeric_limits<std::int64_t>::min(),
         "-9223372036854775808"},
        {"list-directed INTEGER(4)", listDirectedDescriptor(Item::Type::Int4), 1, std::int32_t{127},
         rep(9, ' ') + "127"},
        {"list-directed INTEGER(8)", listDirectedDescriptor(Item::Type::Int8), 1,
         std::numeric_limits<std::int64_t>::min(), "  -9223372036854775808"},
        {"at least m digits", {'I', 6, 0, 4}, 0, std::int32_t{-7}, " -0007"},
        {"too many digits", {'I', 3}, 0, std::int32_t{1234}, "***"},
        {"the sign does not fit", {'I', 4}, 0, std::int32_t{-1234}, "****"},
    });
}

// B shows the stored encoding and not the numeric value. REAL(4) 1.0 has sign 0, exponent field
// 01111111 and 23 zero fraction bits, hence two zeros, seven ones and 23 zeros. Leading zeros are
// blank unless the least number of digits asks for them. A negative INTEGER(4) keeps to its own 32
// bits: -1 is 32 ones, so 31 columns are too few.
TEST(FieldEditor, StoredBitsInBaseTwo) {
    expectFields({
        {"REAL(4) 1.0, every bit", {'B', 32, 0, 32}, 0, 1.0f, "00" + rep(7, '1') + rep(23, '0')},
        {"REAL(4) 1.0, leading zeros blank", {'B', 32}, 0, 1.0f, "  " + rep(7, '1') + rep(23, '0')},
        {"REAL(8) 1.0, every bit", {'B', 64, 0, 64}, 0, 1.0, "00" + rep(10, '1') + rep(52, '0')},
        {"REAL(8) -2.0", {'B', 64}, 0, -2.0, "11" + rep(62, '0')},
        {"REAL(16) 1.0, every bit",
         {'B', 128, 0, 128},
         0,
         real16(1),
         "00" + rep(14, '1') + rep(112, '0')},
        {"REAL(16) negative zero", {'B', 128}, 0, -real16(0), "1" + rep(127, '0')},
        {"INTEGER(4) -1: all 32 bits", {'B', 32}, 0, std::int32_t{-1}, rep(32, '1')},
        {"INTEGER(4) -1 does not fit in 31", {'B', 31}, 0, std::int32_t{-1}, rep(31, '*')},
        {"INTEGER(4) 0 gives one digit", {'B', 5}, 0, std::int32_t{0}, "    0"},
        {"INTEGER(4) 0, width 0", {'B', 0}, 0, std::int32_t{0}, "0"},
        {"INTEGER(4) width 0 with m", {'B', 0, 0, 8}, 0, std::int32_t{6}, "00000110"},
        {"INTEGER(8) 5, every bit", {'B', 64, 0, 64}, 0, std::int64_t{5}, rep(61, '0') + "101"},
        {"INTEGER(8) 5, at least 6 digits", {'B', 8, 0, 6}, 0, std::int64_t{5}, "  000101"},
        {"INTEGER(8) width 0", {'B', 0}, 0, std::int64_t{6}, "110"},
    });
}

// Random bit patterns: B128.128 writes bit 127 first and bit 0 last, and "(B)" reads any piece of
// such a text back, blanks among the digits passed over.
TEST(FieldEditor, AnyBitPatternWrittenAndReadBack) {
    // The fixed seed repeats the same sequence on every run. The patterns may be NaNs, infinities
    // or subnormals, which B must write like any other bits.
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) {
        unsigned __int128 bits = (static_cast<unsigned __int128>(random()) << 64) | random();
        std::string text = editField({'B', 128, 0, 128}, 0, Item(std::bit_cast<real16>(bits)));
        ASSERT_EQ(text.size(), 128u);
        for (int k = 0; k < 128; ++k) {
            ASSERT_EQ(text[static_cast<std::size_t>(k)], (bits >> (127 - k)) & 1 ? '1' : '0')
                << "bit " << 127 - k;
        }
        // A piece of 1 to 64 digits, and the same with blanks here and there.
        auto length = static_cast<std::size_t>(1 + random() % 64);
        // The start lies between 0 and 128 - length, so substr returns the full length and the
        // shift below stays between 0 and 127.
        auto start = static_cast<std::size_t>(random() % (128 - length + 1));
        std::string piece = text.substr(start, length);
        // Character k is bit 127 - k, so the piece ends at bit 128 - start - length, and the shift
        // brings that bit to position 0. For start 120 and length 3 the shift is 5, which leaves
        // bits 7 to 5 at the bottom.
        auto expected = static_cast<std::uint64_t>(bits >> (128 - start - length));
        // The mask removes the bits that stood before the piece. At length 64 the cast has already
        // cut them off, and shifting a 64-bit one by 64 would be undefined.
        if (length < 64) expected &= (std::uint64_t{1} << length) - 1;
        std::string blanked;
        for (char c : piece) {
            // The limit keeps the blanked text within 65 characters, the longest field that the
            // tables below read into 64 bits. Anything longer could push digits out of the field
            // and change the value. With 64 digits there is room for a single blank, and only in
            // front.
            if (random() % 8 == 0 && blanked.size() + length < 65) blanked += ' ';
            blanked += c;
        }
        for (const std::string& field : {piece, blanked}) {
            std::int64_t target = 0;
            // The comparison is made unsigned because a piece of 64 digits that starts with 1 is
            // read as a negative target.
            ASSERT_EQ(readBinaryField(field, target), 0) << field;
            EXPECT_EQ(static_cast<std::uint64_t>(target), expected) << field;
        }
    }
}

// The item's type must suit the letter, and a text is not converted even if it looks like a
// number: "12" is refused under I. Unlike a field that is too narrow, this is a failure status,
// and nothing is appended to the output, not even asterisks.
TEST(FieldEditor, DescriptorOfAnotherTypeIsFailure61) {
    const struct {
        const char* what;
        Descriptor desc;
        Item item;
    } cases[] = {
        {"I of a real", {'I', 4}, 1.5f},
        {"I of a text", {'I', 4}, "12"},
        {"E of an integer", {'E', 13, 6}, std::int32_t{1}},
        {"D of a text", {'D', 13, 3}, "1.0"},
        {"F of an integer", {'F', 10, 7}, std::int64_t{1}},
        {"G of an integer", {'G', 15, 7, 1, 2}, std::int32_t{1}},
        {"B of a text", {'B', 8}, "1"},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        EXPECT_EQ(editField(c.desc, 1, c.item, out), failure::kTypeMismatch) << c.what;
        EXPECT_EQ(out, "kept") << c.what;
    }
}

// Blanks are passed over and do not count as zeros, so "000000001 1" is 3. A comma ends the field,
// so "11,01" is also 3. For 32 bits at most 33 characters are looked at, one more than the digits
// that fit: a zero and 32 ones gives -1, while a 1 in the 34th place is not seen. An empty field
// reads as 0.
TEST(FieldEditor, ReadBinaryFieldStoresTheBitPattern) {
    const struct {
        std::string text;
        std::int32_t expected;
    } cases4[] = {
        {"", 0},
        {"0", 0},
        {"101", 5},
        {"   101", 5},
        {"11,01", 3},
        {"10101010101,11", 1365},  // a comma among the last digits of a longer field
        {"1111000011110000,1", 61680},
        {"000000001 1", 3},
        {"1" + rep(31, '0'), std::numeric_limits<std::int32_t>::min()},
        {rep(32, '1'), -1},
        {"0" + rep(32, '1'), -1},
        {rep(33, '0') + "1", 0},  // the 34th character lies outside the field
    };
    for (const auto& c : cases4) {
        // The target starts at a value that no row expects, so the rows for 0 show that a zero was
        // really stored.
        std::int32_t target = 99;
        EXPECT_EQ(readBinaryField(c.text, target), 0) << c.text;
        EXPECT_EQ(target, c.expected) << c.text;
    }
    const struct {
        std::string text;
        std::int64_t expected;
    } cases8[] = {
        {"110", 6},
        {"1" + rep(63, '0'), std::numeric_limits<std::int64_t>::min()},
        {rep(63, '1'), std::numeric_limits<std::int64_t>::max()},
        {"0" + rep(64, '1'), -1},
    };
    // The 64-bit rows mirror the ones above: 64 digits fill the target, a leading 1 makes it
    // negative, and one extra leading zero is accepted.
    for (const auto& c : cases8) {
        std::int64_t target = 99;
        EXPECT_EQ(readBinaryField(c.text, target), 0) << c.text;
        EXPECT_EQ(target, c.expected) << c.text;
    }
}

// What counts is the number of digits from the first 1. "1" and 32 zeros has the same 33
// characters as the accepted zero and 32 ones, but needs 33 bits and is refused. A minus is
// refused like any other character, since negative values are written by their bits. What the
// target holds after a failure is not checked.
TEST(FieldEditor, ReadBinaryFieldRejectsOtherCharactersAndTooManyDigits) {
    // The vector type is written out because a bare braced list that mixes literals and
    // std::string has no single element type to deduce.
    for (const std::string& text :
         std::vector<std::string>{"102", "1x", "-1", "1" + rep(32, '0')}) {
        std::int32_t target = 0;
        EXPECT_EQ(readBinaryField(text, target), failure::kConversionError) << text;
    }
    for (const std::string& text : std::vector<std::string>{"2", "1" + rep(64, '0')}) {
        std::int64_t target = 0;
        EXPECT_EQ(readBinaryField(text, target), failure::kConversionError) << text;
    }
}

}  // namespace
}  // namespace realbits::textio
