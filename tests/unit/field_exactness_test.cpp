// The real fields against an exact reference: every E, D, G and F field the program writes,
// compared with the field laid out here from the exact decimal expansion of the stored value
// (big-integer arithmetic, rounding half to even by hand), on many values of every class.
//
// The regular run compares 100,000 values per kind and test (fewer under the sanitizers). A long
// run of the same tests:
//   REALBITS_EXACTNESS_COUNT=10000000 ctest --test-dir build -R FieldExactness -j 9
// REALBITS_EXACTNESS_SEED=<n> changes the pseudo-random values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/exact_decimal.h"
#include "textio/field_editor.h"
#include "textio/numeric/platform.h"

namespace realbits::testing {
namespace {

using textio::Descriptor;
using textio::editField;
using textio::Item;
using Rng = std::mt19937_64;

long long settingOr(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

int valueCount() {
#if defined(__SANITIZE_ADDRESS__)
    constexpr long long kRegular = 3000;
#else
    constexpr long long kRegular = 100000;
#endif
    return static_cast<int>(settingOr("REALBITS_EXACTNESS_COUNT", kRegular));
}

std::uint64_t seedFor(std::uint64_t testSalt) {
    return static_cast<std::uint64_t>(settingOr("REALBITS_EXACTNESS_SEED", 20260101)) ^ testSalt;
}

Uint128 random128(Rng& rng) {
    Uint128 high = rng();
    return (high << 64) | rng();
}

// ----- The field, laid out from the exact digits -----

// A value as the reference sees it; its leading digits are worked out once, when first needed.
struct ExactValue {
    BinaryParts parts;
    bool haveLeading = false;
    exact::Leading lead{};

    const exact::Leading& leading() {
        if (!haveLeading) {
            lead = exact::leading(parts.m, parts.e);
            haveLeading = true;
        }
        return lead;
    }
    bool finite() const { return parts.kind == BinaryParts::Class::Finite; }
    bool special() const {
        return parts.kind == BinaryParts::Class::Infinity || parts.kind == BinaryParts::Class::NaN;
    }
    std::string sign() const { return parts.negative ? "-" : ""; }
};

std::string fitted(const std::string& text, int w) {
    if (static_cast<int>(text.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// Infinity and NaN in E, D and G fields: sign column, the text from the second column, blanks.
std::string specialInExponentField(const ExactValue& v, int w) {
    std::string text = v.parts.kind == BinaryParts::Class::NaN ? " NaN"
                       : v.parts.negative                      ? "-Infinity"
                                                               : " Infinity";
    return text + std::string(static_cast<std::size_t>(w) - text.size(), ' ');
}

// The exponent part: with `given` digits after the letter and the sign when given (G), else the
// letter for up to two digits, none for three and four. Empty when it cannot be written.
std::string exponentPart(char letter, int exponent, int given) {
    std::string sign = exponent < 0 ? "-" : "+";
    std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
    auto padded = [&](std::size_t digits) {
        return std::string(digits - magnitude.size(), '0') + magnitude;
    };
    if (given > 0) {
        if (magnitude.size() > static_cast<std::size_t>(given)) return "";
        return letter + sign + padded(static_cast<std::size_t>(given));
    }
    if (magnitude.size() <= 2) return letter + sign + padded(2);
    if (magnitude.size() <= 4) return sign + magnitude;
    return "";
}

std::string exponentForm(char letter, int w, int d, int k, int expDigits, ExactValue& v) {
    if (v.special()) return specialInExponentField(v, w);
    int n = k == 1 ? d + 1 : d;
    std::string digits(static_cast<std::size_t>(n), '0');
    int exponent = 0;
    if (v.finite()) {
        exact::Rounded r = exact::significant(v.leading(), n);
        digits = r.digits;
        exponent = r.q - k;
    }
    std::string mantissa = k == 1 ? digits.substr(0, 1) + "." + digits.substr(1) : "." + digits;
    std::string exponentText = exponentPart(letter, exponent, expDigits);
    if (exponentText.empty()) return std::string(static_cast<std::size_t>(w), '*');
    std::string text = v.sign() + mantissa + exponentText;
    if (k == 0 && static_cast<int>(text.size()) < w)
        text = v.sign() + "0" + mantissa + exponentText;
    return fitted(text, w);
}

std::string fixedForm(int w, int places, ExactValue& v) {
    const BinaryParts& p = v.parts;
    if (p.kind == BinaryParts::Class::NaN) return fitted("NaN", w);
    if (p.kind == BinaryParts::Class::Infinity) {
        return fitted(v.sign() + (w - static_cast<int>(v.sign().size()) >= 8 ? "Infinity" : "Inf"),
                      w);
    }
    std::string digits = v.finite() ? exact::fixed(p.m, p.e, places) : "0";
    std::size_t after = static_cast<std::size_t>(places);
    std::string integer;
    std::string fraction;
    if (digits.size() > after) {
        integer = digits.substr(0, digits.size() - after);
        fraction = digits.substr(digits.size() - after);
    } else {
        fraction = std::string(after - digits.size(), '0') + digits;
    }
    if (integer.empty() && static_cast<int>(v.sign().size() + after) + 2 <= w) integer = "0";
    return fitted(v.sign() + integer + "." + fraction, w);
}

std::string generalForm(int w, int d, int expDigits, ExactValue& v) {
    if (v.special()) return specialInExponentField(v, w);
    if (v.finite()) {
        int q = exact::significant(v.leading(), d).q;
        if (q >= 0 && q <= d) {
            return fixedForm(w - (expDigits + 2), d - q, v) +
                   std::string(static_cast<std::size_t>(expDigits + 2), ' ');
        }
    }
    return exponentForm('E', w, d, 1, expDigits, v);
}

std::string expectedField(const Descriptor& desc, int scale, ExactValue& v) {
    switch (desc.letter) {
        case 'E':
        case 'D':
            return exponentForm(desc.letter, desc.w, desc.d, scale, 0, v);
        case 'F':
            return fixedForm(desc.w, desc.d, v);
        default:
            return generalForm(desc.w, desc.d, desc.e, v);
    }
}

// ----- The fields the program writes, per kind -----

struct Use {
    const char* name;
    Descriptor desc;
    int scale;
};

template <class T>
std::vector<Use> exponentAndGeneralUses() {
    if constexpr (std::is_same_v<T, float>) {
        return {{"1pE13.6", {'E', 13, 6}, 1},
                {"1pE11.3", {'E', 11, 3}, 1},
                {"G15.7E2", {'G', 15, 7, 1, 2}, 1}};
    } else if constexpr (std::is_same_v<T, double>) {
        return {{"1pE24.15", {'E', 24, 15}, 1},
                {"E23.16", {'E', 23, 16}, 0},
                {"1pD13.3", {'D', 13, 3}, 1},
                {"1pD11.3", {'D', 11, 3}, 1},
                {"G24.15E3", {'G', 24, 15, 1, 3}, 1}};
    } else {
        return {{"1pE40.33", {'E', 40, 33}, 1},
                {"1pD13.3", {'D', 13, 3}, 1},
                {"1pD11.3", {'D', 11, 3}, 1},
                {"G43.33E4", {'G', 43, 33, 1, 4}, 1}};
    }
}

template <class T>
std::vector<Use> fixedUses() {
    if constexpr (std::is_same_v<T, float>) {
        return {{"F10.7", {'F', 10, 7}, 0}, {"F11.8", {'F', 11, 8}, 0}};
    } else if constexpr (std::is_same_v<T, double>) {
        return {{"F20.16", {'F', 20, 16}, 0}};
    } else {
        return {{"F36.33", {'F', 36, 33}, 0}};
    }
}

// Compares every use on `count` values from `make`; reports the first differences.
template <class T>
void compareFields(const std::vector<Use>& uses, int count, Rng& rng,
                   const std::function<T(Rng&)>& make) {
    constexpr BinaryFormat f = formatOf<T>();
    int differences = 0;
    for (int i = 0; i < count; ++i) {
        T x = make(rng);
        ExactValue v{partsOf(x)};
        for (const Use& use : uses) {
            std::string expected = expectedField(use.desc, use.scale, v);
            std::string field;
            int status = editField(use.desc, use.scale, Item(x), field);
            if (status == 0 && field == expected) continue;
            if (++differences <= 10) {
                char bits[40];
                Uint128 pattern = bitsOf(x);
                std::snprintf(bits, sizeof bits, "%016llx%016llx",
                              static_cast<unsigned long long>(pattern >> 64),
                              static_cast<unsigned long long>(pattern));
                ADD_FAILURE() << use.name << " of bits 0x" << (bits + (128 - f.storageBits) / 4)
                              << ": status " << status << ", field [" << field << "], expected ["
                              << expected << "]";
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// ----- Values -----

template <class T>
T nearestTo(const std::string& text) {
    T x{};
    numeric::decimalToBinary(text, x);
    return x;
}

// A neighbour of x a few steps of the last bit away, with a random sign.
template <class T>
T neighbour(T x, Rng& rng, int reach) {
    constexpr BinaryFormat f = formatOf<T>();
    Uint128 magnitude = bitsOf(x) & ((Uint128{1} << (f.storageBits - 1)) - 1);
    int step = static_cast<int>(rng() % static_cast<unsigned>(2 * reach + 1)) - reach;
    if (step < 0 && magnitude < static_cast<Uint128>(-step)) step = 0;
    magnitude =
        step < 0 ? magnitude - static_cast<Uint128>(-step) : magnitude + static_cast<Uint128>(step);
    return fromBits<T>(magnitude | (Uint128{rng() & 1} << (f.storageBits - 1)));
}

// The decimal exponents the kind reaches, from the smallest subnormal to the largest value.
template <class T>
int decimalExponentIn(Rng& rng) {
    constexpr BinaryFormat f = formatOf<T>();
    int lowest = static_cast<int>(f.lowestExponent() * 0.30103) - 2;
    int highest = static_cast<int>((f.bias() + 1) * 0.30103) + 2;
    return lowest + static_cast<int>(rng() % static_cast<unsigned>(highest - lowest + 1));
}

// Digit counts where the kind's fields round.
template <class T>
std::vector<int> roundingDigits() {
    std::vector<int> digits;
    for (const Use& use : exponentAndGeneralUses<T>()) {
        digits.push_back(use.scale == 1 ? use.desc.d + 1 : use.desc.d);
        if (use.desc.letter == 'G') digits.push_back(use.desc.d);
    }
    return digits;
}

// Bit patterns of every class: normal, subnormal, zero, infinity and NaN, the extremes of each,
// values next to powers of ten and next to the values where rounding carries into a new digit.
template <class T>
T anyValue(Rng& rng) {
    constexpr BinaryFormat f = formatOf<T>();
    const Uint128 fractionMask = (Uint128{1} << f.fractionBits) - 1;
    const Uint128 top = static_cast<Uint128>(f.maxStoredExponent());
    Uint128 random = random128(rng);
    Uint128 sign = Uint128{rng() & 1} << (f.storageBits - 1);
    auto compose = [&](Uint128 stored, Uint128 fraction) {
        return fromBits<T>(sign | (stored << f.fractionBits) | (fraction & fractionMask));
    };
    auto shiftedFraction = [&] {
        return (random & fractionMask) >> (rng() % static_cast<unsigned>(f.fractionBits));
    };
    switch (rng() % 16) {
        case 8:
        case 9:  // subnormal, down to the smallest
            return compose(0, shiftedFraction());
        case 10: {  // normal with only a few leading fraction bits
            Uint128 kept = fractionMask << (f.fractionBits - static_cast<int>(rng() % 12));
            return compose(1 + random % (top - 1), random & kept);
        }
        case 11:  // infinity or NaN
            return compose(top, rng() % 2 == 0 ? 0 : shiftedFraction() | 1);
        case 12:
            return compose(0, 0);
        case 13: {  // extremes of the classes
            const Uint128 extremes[][2] = {{0, 1},
                                           {0, fractionMask},
                                           {1, 0},
                                           {1, fractionMask},
                                           {top - 1, fractionMask},
                                           {top - 1, 0},
                                           {static_cast<Uint128>(f.bias()), 0},
                                           {static_cast<Uint128>(f.bias()), fractionMask},
                                           {static_cast<Uint128>(f.bias() - 1), fractionMask}};
            const Uint128* e = extremes[rng() % std::size(extremes)];
            return compose(e[0], e[1]);
        }
        case 14: {  // next to a power of ten
            return neighbour(nearestTo<T>("1e" + std::to_string(decimalExponentIn<T>(rng))), rng,
                             2);
        }
        case 15: {  // next to 0.99...95 * 10^j, where rounding to n digits carries
            std::vector<int> digits = roundingDigits<T>();
            int n = digits[rng() % digits.size()];
            std::string text = "0." + std::string(static_cast<std::size_t>(n), '9') + "5e" +
                               std::to_string(decimalExponentIn<T>(rng));
            return neighbour(nearestTo<T>(text), rng, 2);
        }
        case 6:
        case 7: {  // magnitudes around 0.1 to 10^d, where G chooses between its forms
            int exponent = static_cast<int>(rng() % static_cast<unsigned>(f.precision() + 14)) - 10;
            const int stored = f.bias() + exponent;
            return compose(static_cast<Uint128>(stored), random);
        }
        default:  // any bit pattern of the kind
            return fromBits<T>(f.storageBits == 128 ? random
                                                    : random & ((Uint128{1} << f.storageBits) - 1));
    }
}

// Values where the program writes F fields: significands in [1, 2) (normal values) and [0, 1)
// (subnormal values), model fractions in [0.5, 1), of either sign.
template <class T>
T valueBelowTwo(Rng& rng) {
    constexpr BinaryFormat f = formatOf<T>();
    const Uint128 fractionMask = (Uint128{1} << f.fractionBits) - 1;
    Uint128 sign = Uint128{rng() & 1} << (f.storageBits - 1);
    Uint128 fraction = random128(rng) & fractionMask;
    Uint128 stored = static_cast<Uint128>(f.bias());
    switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
            break;
        case 3:
        case 4:
        case 5:
            stored -= 1;
            break;
        case 6:
            stored -= 1 + rng() % static_cast<unsigned>(f.precision() + 8);
            break;
        default:
            stored = 0;
            fraction >>= rng() % static_cast<unsigned>(f.fractionBits + 1);
    }
    return fromBits<T>(sign | (stored << f.fractionBits) | fraction);
}

// A value whose exact expansion rounded to n significant digits is a tie: its n digits are
// followed by a single 5. Such a value is r / 2^(s+1) with r * 5^s / 2 of n digits before its
// point, or u * 5^s * 2^(s-1) with u odd and u / 2 of n digits before its point.
template <class T>
T tieForDigits(int n, Rng& rng) {
    constexpr BinaryFormat f = formatOf<T>();
    const Uint128 largest = (Uint128{1} << f.precision()) - 1;
    const Uint128 low = 2 * exact::smallPowerOfTen(n - 1);
    const Uint128 high = 2 * exact::smallPowerOfTen(n) - 1;
    struct Choice {
        int s;
        Uint128 lo, hi;
    };
    std::vector<Choice> choices;
    Uint128 five = 1;
    for (int s = 0; five <= high; ++s, five *= 5) {
        Uint128 lo = (low + five - 1) / five;
        Uint128 hi = std::min(high / five, largest);
        if (lo <= hi && (lo % 2 == 1 || lo < hi)) choices.push_back({s, lo, hi});
    }
    five = 5;
    for (int s = 1; low <= largest / five; ++s, five *= 5) {
        choices.push_back({-s, low, std::min(high, largest / five)});
    }
    const Choice& c = choices[rng() % choices.size()];
    Uint128 r = (c.lo + random128(rng) % (c.hi - c.lo + 1)) | 1;
    if (r > c.hi) r -= 2;
    bool negative = (rng() & 1) != 0;
    if (c.s >= 0) return fromParts<T>(negative, r, -(c.s + 1));
    Uint128 power = 1;
    for (int i = 0; i < -c.s; ++i)
        power *= 5;
    return fromParts<T>(negative, r * power, -c.s - 1);
}

// A value below 2 whose exact expansion at d places after the point is a tie: r / 2^(d+1), r odd.
template <class T>
T tieAtPlaces(int d, Rng& rng) {
    constexpr BinaryFormat f = formatOf<T>();
    int bits = std::min(d + 2, f.precision());
    Uint128 r = (random128(rng) & ((Uint128{1} << bits) - 1)) | 1;
    return fromParts<T>((rng() & 1) != 0, r, -(d + 1));
}

// ----- The tests -----

template <class T>
void checkAnyValues(std::uint64_t salt) {
    Rng rng(seedFor(salt));
    compareFields<T>(exponentAndGeneralUses<T>(), valueCount(), rng, anyValue<T>);
}

template <class T>
void checkFixedFields(std::uint64_t salt) {
    Rng rng(seedFor(salt));
    compareFields<T>(fixedUses<T>(), valueCount(), rng, valueBelowTwo<T>);
}

// Ties built for each rounding place of the kind's fields, one step of the last bit away from
// them now and then.
template <class T>
void checkTies(std::uint64_t salt) {
    Rng rng(seedFor(salt));
    std::vector<int> digits = roundingDigits<T>();
    compareFields<T>(exponentAndGeneralUses<T>(), valueCount(), rng, [&](Rng& r) {
        T x = tieForDigits<T>(digits[r() % digits.size()], r);
        return r() % 4 == 0 ? neighbour(x, r, 1) : x;
    });
    std::vector<int> places;
    for (const Use& use : fixedUses<T>())
        places.push_back(use.desc.d);
    compareFields<T>(fixedUses<T>(), valueCount(), rng, [&](Rng& r) {
        T x = tieAtPlaces<T>(places[r() % places.size()], r);
        return r() % 4 == 0 ? neighbour(x, r, 1) : x;
    });
}

TEST(FieldExactness, Real4ExponentAndGeneralFields) {
    checkAnyValues<float>(4);
}
TEST(FieldExactness, Real8ExponentAndGeneralFields) {
    checkAnyValues<double>(8);
}
TEST(FieldExactness, Real16ExponentAndGeneralFields) {
    checkAnyValues<real16>(16);
}

TEST(FieldExactness, Real4FixedFields) {
    checkFixedFields<float>(41);
}
TEST(FieldExactness, Real8FixedFields) {
    checkFixedFields<double>(81);
}
TEST(FieldExactness, Real16FixedFields) {
    checkFixedFields<real16>(161);
}

TEST(FieldExactness, Real4Ties) {
    checkTies<float>(42);
}
TEST(FieldExactness, Real8Ties) {
    checkTies<double>(82);
}
TEST(FieldExactness, Real16Ties) {
    checkTies<real16>(162);
}

// Beyond 38 digits (here 45 and 75 places after the point) the binary128 digits come from every
// digit of the value rather than from the 192-bit powers of ten: still exact (the program's
// layouts never ask for so many).
TEST(FieldExactness, Real16BeyondThirtyEightDigits) {
    Rng rng(seedFor(163));
    for (const Descriptor& desc : {Descriptor{'F', 60, 45}, Descriptor{'F', 90, 75}}) {
        for (int i = 0; i < 50; ++i) {
            real16 x = valueBelowTwo<real16>(rng);
            ExactValue v{partsOf(x)};
            EXPECT_EQ(editField(desc, 0, Item(x)), expectedField(desc, 0, v));
        }
    }
}

}  // namespace
}  // namespace realbits::testing
