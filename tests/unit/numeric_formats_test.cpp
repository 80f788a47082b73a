// The formats of the numeric module and its exact conversions, against the tests' own exact
// references (big integers, tests/support): every binary16 and bfloat16 encoding to all of its
// decimal digits and back (its exact decimal, the midpoints to its neighbours and one unit either
// side of them), a strided sample of binary32 (all 2^32 encodings with REALBITS_BINARY32_ALL=N,
// on N threads), x87's classes of encoding and random x87 values, the flags of the decimal
// rounding, long inputs next to rounding boundaries, and the big integers themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/big_uint.h"
#include "tests/support/bits.h"
#include "tests/support/exact_rational.h"
#include "textio/numeric/big_unsigned.h"
#include "textio/numeric/decimal_words.h"
#include "textio/numeric/numeric.h"

namespace realbits::testing {
namespace {

using numeric::EncodingClass;
using numeric::Format;

// A format of the program beside the tests' own description of the same encoding.
struct FormatPair {
    const Format& program;
    BinaryFormat reference;
};
const FormatPair kBinary16Pair{numeric::Binary16::format, kBinary16};
const FormatPair kBfloat16Pair{numeric::Bfloat16::format, kBfloat16};
const FormatPair kBinary32Pair{numeric::Binary32::format, kBinary32};
const FormatPair kBinary64Pair{numeric::Binary64::format, kBinary64};
const FormatPair kX87Pair{numeric::X87Extended::format, kX87};
const FormatPair kBinary128Pair{numeric::Binary128::format, kBinary128};
const FormatPair kAllPairs[] = {kBinary16Pair, kBinary32Pair, kBinary64Pair,
                                kX87Pair,      kBfloat16Pair, kBinary128Pair};

// ----- decimal numbers as the reader hands them over -----

// A decimal number digits * 10^exponent (digits without a point, the first nonzero), with its
// value as a big integer where the test has it at hand.
struct Decimal {
    std::string digits;
    long long exponent;
    BigUint value;  // the digits as an integer

    // The number as the reader hands it over (it refers to `digits`).
    numeric::DecimalDigits number() const {
        numeric::DecimalDigits n;
        n.mantissa = digits;
        n.first = 0;
        n.count = static_cast<int>(std::min<std::size_t>(digits.size(), 38));
        for (std::size_t i = 0; i < static_cast<std::size_t>(n.count); ++i)
            n.leading = n.leading * 10 + static_cast<unsigned>(digits[i] - '0');
        n.significant = static_cast<long long>(digits.find_last_not_of('0')) + 1;
        n.exact = n.significant <= n.count;
        n.exponent = exponent + static_cast<long long>(digits.size()) - n.count;
        return n;
    }
};

Decimal decimalOf(std::string digits, long long exponent) {
    BigUint value = BigUint::fromDecimal(digits);
    return {std::move(digits), exponent, std::move(value)};
}

std::string describe(const Decimal& d) {
    std::string text = d.digits.size() > 60
                           ? d.digits.substr(0, 30) + "..." + d.digits.substr(d.digits.size() - 20)
                           : d.digits;
    return text + "e" + std::to_string(d.exponent) + " (" + std::to_string(d.digits.size()) +
           " digits)";
}

// The exact value integer * 2^exponent written out to its units: an integer in full, a fraction
// with all its places (so that one unit of the last digit is the smallest step of the text).
Decimal exactText(const BigUint& integer, int exponent) {
    DecimalValue exact = exactDecimal(integer, exponent);
    if (exact.exponent > 0) {
        BigUint whole = exact.digits * BigUint::power(10, exact.exponent);
        return {whole.decimal(), 0, whole};
    }
    return {exact.digits.decimal(), exact.exponent, exact.digits};
}

// The text one unit of its last digit above or below (the digits stepped by hand: a carry or a
// borrow runs up through nines or zeros).
Decimal stepped(const Decimal& d, int step) {
    std::string digits = d.digits;
    std::size_t i = digits.size();
    const char wraps = step > 0 ? '9' : '0';
    while (i > 0 && digits[i - 1] == wraps)
        digits[--i] = step > 0 ? '0' : '9';
    if (i == 0) {
        digits.insert(digits.begin(), '1');  // 99 + 1
    } else {
        digits[i - 1] = static_cast<char>(digits[i - 1] + step);
    }
    if (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);  // 10 - 1
    return {digits, d.exponent, step > 0 ? d.value + BigUint(1) : d.value - BigUint(1)};
}

Rounded referenceRounding(const Decimal& d, const BinaryFormat& format) {
    return roundToNearestEven(decimalValue(d.value, static_cast<int>(d.exponent)), format);
}

// ----- digits rounded by hand -----

// The first n digits of the exact digits `all` (0.all * 10^q, no trailing zero), half to even,
// and the q of the result.
std::pair<std::string, int> roundedByHand(const std::string& all, int q, std::size_t n) {
    if (all.size() <= n) return {all + std::string(n - all.size(), '0'), q};
    std::string kept = all.substr(0, n);
    const char next = all[n];
    const bool up =
        next > '5' || (next == '5' && (all.size() > n + 1 || (kept.back() - '0') % 2 == 1));
    if (!up) return {kept, q};
    BigUint value = BigUint::fromDecimal(kept) + BigUint(1);
    std::string digits = value.decimal();
    if (digits.size() > n) return {digits.substr(0, n), q + 1};
    return {digits, q};
}

// The value 0.all * 10^q rounded at `places` after the point: integer digits then the places.
std::pair<std::string, int> fixedByHand(const std::string& all, int q, int places) {
    const long long count = static_cast<long long>(q) + places;
    std::string rounded;
    if (count > 0) {
        auto [digits, carriedQ] = roundedByHand(all, q, static_cast<std::size_t>(count));
        rounded = carriedQ > q ? digits + "0" : digits;  // 10^count
    } else if (count == 0) {
        const bool up = all[0] > '5' || (all[0] == '5' && all.size() > 1);
        if (up) rounded = "1";
    }
    const int integerDigits = std::max(0, static_cast<int>(rounded.size()) - places);
    std::string text(static_cast<std::size_t>(integerDigits + places) - rounded.size(), '0');
    return {text + rounded, integerDigits};
}

// ----- one value, every way -----

struct Reference {
    std::string digits;  // every significant digit
    int q;               // value = 0.digits * 10^q
};

// The significant digits of an exact text.
Reference referenceDigits(const Decimal& exact) {
    const std::size_t last = exact.digits.find_last_not_of('0');
    return {exact.digits.substr(0, last + 1),
            static_cast<int>(exact.exponent) + static_cast<int>(exact.digits.size())};
}
Reference referenceDigits(const BigUint& integer, int exponent) {
    return referenceDigits(exactText(integer, exponent));
}

// The program's digits of a value against the reference: every digit, some roundings to fewer and
// more digits, and fixed forms. Returns the number of differences (reported up to a few).
int checkDigits(const numeric::BinaryValue& v, const Reference& want, const std::string& name,
                int& reported) {
    int differences = 0;
    auto report = [&](const std::string& what, const std::string& got,
                      const std::string& expected) {
        ++differences;
        if (++reported <= 10) {
            ADD_FAILURE() << name << ": " << what << " gives [" << got << "], expected ["
                          << expected << "]";
        }
    };
    std::string all;
    int q = numeric::allDigits(v, all);
    if (all != want.digits || q != want.q) {
        report("every digit", all + " q " + std::to_string(q),
               want.digits + " q " + std::to_string(want.q));
    }
    const auto length = static_cast<int>(want.digits.size());
    for (int n : {1, 2, length - 1, length, length + 3, 40}) {
        if (n < 1) continue;
        std::string digits(static_cast<std::size_t>(n), '?');
        int gotQ = numeric::significantDigits(v, n, digits.data());
        auto [expected, expectedQ] =
            roundedByHand(want.digits, want.q, static_cast<std::size_t>(n));
        if (digits != expected || gotQ != expectedQ) {
            report(std::to_string(n) + " digits", digits + " q " + std::to_string(gotQ),
                   expected + " q " + std::to_string(expectedQ));
        }
    }
    const int exactPlaces = std::max(0, length - want.q);
    for (int places : {0, exactPlaces / 2, exactPlaces, exactPlaces + 2}) {
        std::string digits;
        int integerDigits = numeric::fixedDigits(v, places, digits);
        auto [expected, expectedInteger] = fixedByHand(want.digits, want.q, places);
        if (digits != expected || integerDigits != expectedInteger) {
            report(std::to_string(places) + " places",
                   digits + " / " + std::to_string(integerDigits),
                   expected + " / " + std::to_string(expectedInteger));
        }
    }
    return differences;
}

// A decimal number into the format against the reference rounding of the same number.
int checkRounding(const FormatPair& pair, const Decimal& d, int& reported) {
    Rounded want = referenceRounding(d, pair.reference);
    numeric::DecimalRounding got = numeric::fromDecimal(pair.program, d.number());
    if (got.encoding == want.bits && got.overflow == want.overflow &&
        numeric::nearestEncoding(pair.program, d.number()) == want.bits) {
        return 0;
    }
    if (++reported <= 10) {
        ADD_FAILURE() << pair.program.name << " of " << describe(d) << ": "
                      << hex(got.encoding, pair.reference.storageBits)
                      << (got.overflow ? " (overflow)" : "") << ", expected "
                      << hex(want.bits, pair.reference.storageBits)
                      << (want.overflow ? " (overflow)" : "");
    }
    return 1;
}

// One positive finite encoding: its digits, its exact decimal back to itself, and the midpoint to
// the next encoding up with one unit either side of it.
int checkEncoding(const FormatPair& pair, Uint128 encoding, bool withMidpoints, int& reported) {
    const BinaryFormat& f = pair.reference;
    BinaryValue reference = valueOf(encoding, f);
    int differences = 0;
    const std::string name = std::string(pair.program.name) + " " + hex(encoding, f.storageBits);
    const numeric::ExactValue value = numeric::exactValue(pair.program, encoding);
    if (BigUint(value.significand) != reference.integer ||
        (value.significand != 0 && value.exponent != reference.exponent)) {
        ADD_FAILURE() << name << ": exact value " << BigUint(value.significand).decimal() << " * 2^"
                      << value.exponent;
        return 1;
    }
    if (!reference.integer.isZero()) {
        const numeric::BinaryValue v{value.significand, value.exponent};
        Decimal exact = exactText(reference.integer, reference.exponent);
        differences += checkDigits(v, referenceDigits(exact), name, reported);
        numeric::DecimalRounding back = numeric::fromDecimal(pair.program, exact.number());
        // The same value again, exactly, unless the encoding is one of x87's other forms of it.
        Rounded canonical = referenceRounding(exact, f);
        if (back.encoding != canonical.bits || back.inexact || back.overflow) {
            ++differences;
            if (++reported <= 10) {
                ADD_FAILURE() << name << ": its exact decimal gives "
                              << hex(back.encoding, f.storageBits)
                              << (back.inexact ? " inexact" : "");
            }
        }
    }
    if (withMidpoints) {
        // (2m + 1) * 2^(e - 1): halfway to the next encoding up (the next binade and the overflow
        // threshold included).
        Decimal midpoint =
            exactText(reference.integer * BigUint(2) + BigUint(1), reference.exponent - 1);
        for (const Decimal& d : {midpoint, stepped(midpoint, 1), stepped(midpoint, -1)})
            differences += checkRounding(pair, d, reported);
    }
    return differences;
}

// Every encoding: the positive ones with a value both ways, the negative ones as their twins.
void checkEveryEncoding(const FormatPair& pair) {
    // Under the address sanitizer (a check of memory, not of the numbers) the midpoints of every
    // fifth encoding only.
#if defined(__SANITIZE_ADDRESS__)
    constexpr unsigned kMidpointStride = 5;
#else
    constexpr unsigned kMidpointStride = 1;
#endif
    int reported = 0;
    int differences = 0;
    const Uint128 sign = pair.program.signMask;
    for (Uint128 encoding = 0; encoding < sign; ++encoding) {
        const EncodingClass c = numeric::classify(pair.program, encoding);
        // The negative twin: the same class and value with the sign.
        const numeric::ExactValue negative = numeric::exactValue(pair.program, encoding | sign);
        const numeric::ExactValue positive = numeric::exactValue(pair.program, encoding);
        if (numeric::classify(pair.program, encoding | sign) != c || !negative.negative ||
            positive.negative || negative.significand != positive.significand ||
            negative.exponent != positive.exponent) {
            ++differences;
            ADD_FAILURE() << pair.program.name << " " << hex(encoding | sign, 16);
        }
        if (!numeric::hasValue(c)) continue;
        const bool midpoints = static_cast<unsigned>(encoding) % kMidpointStride == 0;
        differences += checkEncoding(pair, encoding, midpoints, reported);
    }
    EXPECT_EQ(differences, 0);
}

TEST(NumericFormats, EveryBinary16EncodingBothWays) {
    checkEveryEncoding(kBinary16Pair);
}

TEST(NumericFormats, EveryBfloat16EncodingBothWays) {
    checkEveryEncoding(kBfloat16Pair);
}

// binary32: a strided sample over all 2^32 encodings (a stride prime to every power of two); with
// REALBITS_BINARY32_ALL=N every encoding (its exact digits and its way back) on N threads (0: one
// per core).
TEST(NumericFormats, Binary32EncodingsBothWays) {
    const bool all = std::getenv("REALBITS_BINARY32_ALL") != nullptr;
    if (!all) {
        int reported = 0;
        int differences = 0;
#if defined(__SANITIZE_ADDRESS__)
        constexpr std::uint64_t kStride = 655357;
#else
        constexpr std::uint64_t kStride = 65521;
#endif
        for (std::uint64_t encoding = 7; encoding < (std::uint64_t{1} << 31); encoding += kStride) {
            if (!numeric::hasValue(numeric::classify(kBinary32Pair.program, encoding))) continue;
            differences += checkEncoding(kBinary32Pair, encoding, true, reported);
        }
        EXPECT_EQ(differences, 0);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const int asked = std::atoi(std::getenv("REALBITS_BINARY32_ALL"));
    const unsigned threads = asked > 0 ? static_cast<unsigned>(asked)
                                       : std::max(1u, std::thread::hardware_concurrency());
    std::atomic<std::uint64_t> differences{0};
    std::atomic<std::uint64_t> next{0};
    constexpr std::uint64_t kBlock = 1 << 16;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            std::string digits;
            for (std::uint64_t block = next.fetch_add(kBlock); block < (std::uint64_t{1} << 32);
                 block = next.fetch_add(kBlock)) {
                for (std::uint64_t encoding = block; encoding < block + kBlock; ++encoding) {
                    const auto bits = static_cast<std::uint32_t>(encoding);
                    if (!numeric::hasValue(numeric::classify(kBinary32Pair.program, bits)))
                        continue;
                    const numeric::ExactValue v = numeric::exactValue(kBinary32Pair.program, bits);
                    if (v.significand == 0) continue;
                    // The digits from the tests' big integers; back through the program.
                    Reference want = referenceDigits(BigUint(v.significand), v.exponent);
                    int q = numeric::allDigits({v.significand, v.exponent}, digits);
                    Decimal exact =
                        decimalOf(want.digits, want.q - static_cast<long long>(want.digits.size()));
                    Uint128 back = numeric::nearestEncoding(kBinary32Pair.program, exact.number());
                    if (digits != want.digits || q != want.q || back != (bits & 0x7FFFFFFFu)) {
                        if (differences.fetch_add(1) < 10) {
                            std::fprintf(stderr,
                                         "binary32 %08x: %s q %d, expected %s q %d, back %08x\n",
                                         bits, digits.c_str(), q, want.digits.c_str(), want.q,
                                         static_cast<unsigned>(back));
                        }
                    }
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(differences.load(), 0u);
    std::printf("every binary32 encoding both ways: %.0f s on %u threads\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                threads);
}

// ----- the descriptions -----

TEST(NumericFormats, EveryConstantFollowsFromTheWidths) {
    struct Row {
        const FormatPair& pair;
        const char* name;
        int storageBytes;
        int precision;
    };
    const Row rows[] = {{kBinary16Pair, "binary16", 2, 11}, {kBfloat16Pair, "bfloat16", 2, 8},
                        {kBinary32Pair, "binary32", 4, 24}, {kBinary64Pair, "binary64", 8, 53},
                        {kX87Pair, "x87", 16, 64},          {kBinary128Pair, "binary128", 16, 113}};
    for (const Row& row : rows) {
        const Format& f = row.pair.program;
        const BinaryFormat& r = row.pair.reference;
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.name, row.name);
        EXPECT_EQ(numeric::findFormat(row.name), &f);
        EXPECT_EQ(f.storageBytes, row.storageBytes);
        EXPECT_EQ(f.precision, row.precision);
        EXPECT_EQ(f.precision, r.precision());
        EXPECT_EQ(f.encodingBits, r.storageBits);
        EXPECT_EQ(f.exponentBits, r.exponentBits);
        EXPECT_EQ(f.fractionBits, r.fractionBits);
        EXPECT_EQ(f.explicitIntegerBit, r.explicitIntegerBit);
        EXPECT_EQ(f.bias, r.bias());
        EXPECT_EQ(f.maxExponent, r.maxExponent());
        EXPECT_EQ(f.minExponent, r.minExponent());
        EXPECT_EQ(f.subnormalExponent, r.lowestExponent());
        EXPECT_EQ(f.maxStoredExponent, r.maxStoredExponent());
        EXPECT_TRUE(f.signMask == Uint128{1} << (r.storageBits - 1));
        EXPECT_TRUE(f.exponentMask == static_cast<Uint128>(r.maxStoredExponent())
                                          << r.exponentShift());
        EXPECT_TRUE(f.fractionMask == (Uint128{1} << r.fractionBits) - 1);
        EXPECT_TRUE(f.integerBitMask ==
                    (r.explicitIntegerBit ? Uint128{1} << r.fractionBits : Uint128{0}));
        EXPECT_TRUE(numeric::infinityEncoding(f) == infinityBits(r));
        // The masks cover the encoding once each.
        EXPECT_TRUE((f.signMask | f.exponentMask | f.integerBitMask | f.fractionMask) ==
                    (r.storageBits == 128 ? ~Uint128{0} : (Uint128{1} << r.storageBits) - 1));
    }
    EXPECT_EQ(numeric::findFormat("binary8"), nullptr);
    EXPECT_EQ(numeric::kFormats.size(), std::size(rows));
}

// The classes of the 16-bit formats, every encoding, against the rule of the exponent field.
TEST(NumericFormats, EverySixteenBitEncodingIsClassified) {
    for (const FormatPair* pair : {&kBinary16Pair, &kBfloat16Pair}) {
        const BinaryFormat& r = pair->reference;
        int wrong = 0;
        for (unsigned encoding = 0; encoding < 65536; ++encoding) {
            const unsigned exponent =
                (encoding >> r.fractionBits) & static_cast<unsigned>(r.maxStoredExponent());
            const unsigned fraction = encoding & ((1u << r.fractionBits) - 1);
            const unsigned quiet = 1u << (r.fractionBits - 1);
            EncodingClass want =
                exponent == 0 ? (fraction == 0 ? EncodingClass::Zero : EncodingClass::Subnormal)
                : exponent != static_cast<unsigned>(r.maxStoredExponent()) ? EncodingClass::Normal
                : fraction == 0                                            ? EncodingClass::Infinity
                : (fraction & quiet)                                       ? EncodingClass::QuietNaN
                                     : EncodingClass::SignallingNaN;
            const numeric::Fields fields = numeric::fieldsOf(pair->program, encoding);
            if (numeric::classify(pair->program, encoding) != want ||
                fields.exponent != static_cast<int>(exponent) || fields.fraction != fraction ||
                fields.sign != ((encoding >> 15) != 0) || fields.integerBit != (exponent != 0)) {
                if (++wrong <= 5) ADD_FAILURE() << pair->program.name << " " << hex(encoding, 16);
            }
        }
        EXPECT_EQ(wrong, 0) << pair->program.name;
    }
}

// x87: every class of encoding, with its fields and, where it has one, its value.
TEST(NumericFormats, EveryClassOfX87Encoding) {
    struct Row {
        std::uint16_t signAndExponent;
        std::uint64_t significand;  // the integer bit and the fraction
        EncodingClass want;
        int exponentOfValue;  // of the significand's value as m * 2^e, where there is one
    };
    const Row rows[] = {
        {0x0000, 0x0000000000000000, EncodingClass::Zero, -16445},
        {0x8000, 0x0000000000000000, EncodingClass::Zero, -16445},
        {0x0000, 0x0000000000000001, EncodingClass::Subnormal, -16445},
        {0x0000, 0x7FFFFFFFFFFFFFFF, EncodingClass::Subnormal, -16445},
        {0x0000, 0x8000000000000000, EncodingClass::PseudoDenormal, -16445},
        {0x8000, 0xC000000000000001, EncodingClass::PseudoDenormal, -16445},
        {0x0001, 0x8000000000000000, EncodingClass::Normal, -16445},
        {0x3FFF, 0x8000000000000000, EncodingClass::Normal, -63},
        {0x7FFE, 0xFFFFFFFFFFFFFFFF, EncodingClass::Normal, 16320},
        {0x0001, 0x0000000000000000, EncodingClass::Unnormal, -16445},
        {0x3FFF, 0x4000000000000000, EncodingClass::Unnormal, -63},
        {0x7FFE, 0x7FFFFFFFFFFFFFFF, EncodingClass::Unnormal, 16320},
        {0x7FFF, 0x8000000000000000, EncodingClass::Infinity, 0},
        {0xFFFF, 0x8000000000000000, EncodingClass::Infinity, 0},
        {0x7FFF, 0xC000000000000000, EncodingClass::QuietNaN, 0},
        {0xFFFF, 0xC000000000000001, EncodingClass::QuietNaN, 0},
        {0x7FFF, 0x8000000000000001, EncodingClass::SignallingNaN, 0},
        {0x7FFF, 0xBFFFFFFFFFFFFFFF, EncodingClass::SignallingNaN, 0},
        {0x7FFF, 0x0000000000000000, EncodingClass::PseudoInfinity, 0},
        {0xFFFF, 0x0000000000000000, EncodingClass::PseudoInfinity, 0},
        {0x7FFF, 0x4000000000000000, EncodingClass::PseudoNaN, 0},
        {0x7FFF, 0x0000000000000001, EncodingClass::PseudoNaN, 0},
    };
    const Format& f = numeric::X87Extended::format;
    for (const Row& row : rows) {
        const Uint128 encoding = (Uint128{row.signAndExponent} << 64) | row.significand;
        SCOPED_TRACE(hex(encoding, 80));
        EXPECT_EQ(numeric::classify(f, encoding), row.want);
        const numeric::Fields fields = numeric::fieldsOf(f, encoding);
        EXPECT_EQ(fields.sign, (row.signAndExponent >> 15) != 0);
        EXPECT_EQ(fields.exponent, row.signAndExponent & 0x7FFF);
        EXPECT_EQ(fields.integerBit, (row.significand >> 63) != 0);
        EXPECT_TRUE(fields.fraction == (row.significand & 0x7FFFFFFFFFFFFFFF));
        if (numeric::hasValue(row.want)) {
            const numeric::ExactValue v = numeric::exactValue(f, encoding);
            EXPECT_TRUE(v.significand == row.significand);
            if (row.significand != 0) {
                EXPECT_EQ(v.exponent, row.exponentOfValue);
            }
            EXPECT_EQ(v.negative, fields.sign);
        }
        if (row.want == EncodingClass::QuietNaN || row.want == EncodingClass::SignallingNaN) {
            EXPECT_TRUE(numeric::nanPayload(f, encoding) == (row.significand & 0x3FFFFFFFFFFFFFFF));
        }
    }
}

// x87: random encodings of every class with a value, and random decimal numbers over its range.
TEST(NumericFormats, RandomX87ValuesBothWays) {
    std::mt19937_64 rng(20261221);
    int reported = 0;
    int differences = 0;
#if defined(__SANITIZE_ADDRESS__)
    constexpr int kValues = 60;
#else
    constexpr int kValues = 250;
#endif
    for (int i = 0; i < kValues; ++i) {
        std::uint64_t significand = rng();
        unsigned exponent = static_cast<unsigned>(rng() % 0x7FFF);  // never all ones
        switch (i % 8) {
            case 0:  // subnormal or pseudo-denormal
                exponent = 0;
                break;
            case 1:  // unnormal
                significand &= 0x7FFFFFFFFFFFFFFF;
                break;
            case 2:  // next to the smallest normal and the largest finite values
                exponent = i % 16 == 2 ? 1 : 0x7FFE;
                significand |= 0x8000000000000000;
                break;
            default:
                significand |= 0x8000000000000000;
        }
        const Uint128 encoding = (Uint128{exponent} << 64) | significand;
        differences += checkEncoding(kX87Pair, encoding, true, reported);
    }
    for (int i = 0; i < kValues; ++i) {
        const int length = 1 + static_cast<int>(rng() % 40);
        std::string digits(1, static_cast<char>('1' + rng() % 9));
        for (int k = 1; k < length; ++k)
            digits += static_cast<char>('0' + rng() % 10);
        // Leading digits from about 10^-4951 (below the smallest subnormal) to 10^4932.
        const long long leading = -4952 + static_cast<long long>(rng() % (4933 + 4952));
        differences += checkRounding(kX87Pair, decimalOf(digits, leading - length + 1), reported);
    }
    EXPECT_EQ(differences, 0);
}

// ----- the flags of the decimal rounding -----

TEST(NumericFormats, DecimalRoundingTellsWhatItDid) {
    struct Row {
        const Format& format;
        const char* digits;
        int exponent;
        Uint128 encoding;
        bool inexact, overflow, underflow;
    };
    const Row rows[] = {
        {numeric::Binary16::format, "15", -1, 0x3E00, false, false, false},  // 1.5
        {numeric::Binary16::format, "65504", 0, 0x7BFF, false, false, false},
        {numeric::Binary16::format, "6551999", -2, 0x7BFF, true, false, false},
        {numeric::Binary16::format, "6552", 1, 0x7C00, true, true, false},  // halfway to 2^16
        {numeric::Binary16::format, "1", 9, 0x7C00, true, true, false},
        // 2^-14, the smallest normal, exactly; just below it, rounding up to it; a subnormal.
        {numeric::Binary16::format, "6103515625", -14, 0x0400, false, false, false},
        {numeric::Binary16::format, "6103", -8, 0x0400, true, false, true},
        {numeric::Binary16::format, "59604644775390625", -24, 0x0001, false, false, false},
        {numeric::Binary16::format, "6", -8, 0x0001, true, false, true},
        {numeric::Binary16::format, "2", -8, 0x0000, true, false, true},
        {numeric::Bfloat16::format, "100390625", -8, 0x3F80, true, false, false},  // a tie, to even
        {numeric::Bfloat16::format, "101171875", -8, 0x3F82, true, false, false},  // a tie, to even
        {numeric::X87Extended::format, "1", 0, (Uint128{0x3FFF} << 64) | 0x8000000000000000, false,
         false, false},
        {numeric::X87Extended::format, "1", 5000, (Uint128{0x7FFF} << 64) | 0x8000000000000000,
         true, true, false},
        {numeric::Binary128::format, "1", -4966, 0, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.format.name) + " " + row.digits + "e" +
                     std::to_string(row.exponent));
        Decimal d = decimalOf(row.digits, row.exponent);
        numeric::DecimalRounding got = numeric::fromDecimal(row.format, d.number());
        EXPECT_TRUE(got.encoding == row.encoding) << hex(got.encoding, row.format.encodingBits);
        EXPECT_EQ(got.inexact, row.inexact);
        EXPECT_EQ(got.overflow, row.overflow);
        EXPECT_EQ(got.underflow, row.underflow);
    }
}

// ----- long numbers next to the rounding boundaries -----

// The points halfway between the two smallest subnormals, between the largest finite value and
// the overflow threshold, and between 1 and its neighbour above, written with all their digits
// and then a little above (zeros and a 1 after them) and below (the last digit one less, then
// nines) with 2,000 digits or more: every format, against the reference.
TEST(NumericFormats, LongNumbersNextToHalfwayPoints) {
    int reported = 0;
    int differences = 0;
    for (const FormatPair& pair : kAllPairs) {
        const BinaryFormat& f = pair.reference;
        const Uint128 largest = infinityBits(f) - 1;
        const Uint128 one = (static_cast<Uint128>(f.bias()) << f.exponentShift()) |
                            (f.explicitIntegerBit ? Uint128{1} << f.fractionBits : 0);
        for (Uint128 encoding : {Uint128{1}, largest, one}) {
            BinaryValue v = valueOf(encoding, f);
            Decimal midpoint = exactText(v.integer * BigUint(2) + BigUint(1), v.exponent - 1);
            const std::size_t padding =
                midpoint.digits.size() < 2000 ? 2000 - midpoint.digits.size() : 10;
            Decimal above = decimalOf(midpoint.digits + std::string(padding, '0') + "1",
                                      midpoint.exponent - static_cast<long long>(padding) - 1);
            Decimal lower = stepped(midpoint, -1);
            Decimal below = decimalOf(lower.digits + std::string(padding + 1, '9'),
                                      lower.exponent - static_cast<long long>(padding) - 1);
            for (const Decimal& d : {midpoint, above, below})
                differences += checkRounding(pair, d, reported);
            // Cut at 2,000 digits where the midpoint has more (just below it).
            if (midpoint.digits.size() > 2000) {
                Decimal cut = decimalOf(
                    midpoint.digits.substr(0, 2000),
                    midpoint.exponent + static_cast<long long>(midpoint.digits.size()) - 2000);
                differences += checkRounding(pair, cut, reported);
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// Numbers of thousands of digits whose rounding is decided by their last ones: the smallest
// normal value, the point halfway below it, the largest subnormal and a random normal value,
// each exactly and a little above (zeros and a 1 after its digits) and below (its last digit one
// less, then nines), with 2,000 digits or more; the encoding, overflow, inexact and underflow
// (tiny before rounding, and inexact) against the reference, every format.
TEST(NumericFormats, LongNumbersTellWhatTheirRoundingDid) {
    std::mt19937_64 rng(20261224);
    int differences = 0;
    for (const FormatPair& pair : kAllPairs) {
        const BinaryFormat& f = pair.reference;
        const BigUint one(1);
        const int p = f.precision();
        const Uint128 randomNormal = (((Uint128{rng()} << 64) | rng()) %
                                      (infinityBits(f) - (Uint128{1} << f.exponentShift()))) +
                                     (Uint128{1} << f.exponentShift());
        const BinaryValue random =
            valueOf(randomNormal | (f.explicitIntegerBit ? Uint128{1} << (p - 1) : 0), f);
        const Decimal points[] = {
            exactText(one, f.minExponent()),
            exactText((one << p) - one, f.lowestExponent() - 1),
            exactText((one << (p - 1)) - one, f.lowestExponent()),
            exactText(random.integer, random.exponent),
        };
        for (const Decimal& point : points) {
            const std::size_t padding =
                point.digits.size() < 2000 ? 2000 - point.digits.size() : 10;
            const Decimal lower = stepped(point, -1);
            const Decimal numbers[] = {
                point,
                decimalOf(point.digits + std::string(padding, '0') + "1",
                          point.exponent - static_cast<long long>(padding) - 1),
                decimalOf(lower.digits + std::string(padding + 1, '9'),
                          lower.exponent - static_cast<long long>(padding) - 1),
            };
            for (const Decimal& d : numbers) {
                const Rational value = decimalValue(d.value, static_cast<int>(d.exponent));
                const Rounded want = roundToNearestEven(value, f);
                bool inexact = true;
                if (!want.overflow) {
                    const BinaryValue rounded = valueOf(want.bits, f);
                    const Rational stored = binaryValue(rounded.integer, rounded.exponent);
                    inexact = !(value.numerator * stored.denominator ==
                                stored.numerator * value.denominator);
                }
                const Rational normal = binaryValue(one, f.minExponent());
                const bool tiny =
                    value.numerator * normal.denominator < normal.numerator * value.denominator;
                const numeric::DecimalRounding got = numeric::fromDecimal(pair.program, d.number());
                if (got.encoding != want.bits || got.overflow != want.overflow ||
                    got.inexact != inexact || got.underflow != (tiny && inexact)) {
                    ++differences;
                    ADD_FAILURE() << pair.program.name << " " << describe(d) << ": "
                                  << hex(got.encoding, f.storageBits) << " inexact " << got.inexact
                                  << " underflow " << got.underflow << "; expected "
                                  << hex(want.bits, f.storageBits) << " " << inexact << " "
                                  << (tiny && inexact);
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// The powers of two and five in words of nineteen decimal digits, cut to the words asked for,
// against the reference's powers: words * 10^(19 * scale) <= base^n < (words + slack) *
// 10^(19 * scale), a slack of 0 only where the words are the power itself, and a slack that
// leaves all but the last two words or so certain.
TEST(NumericFormats, DecimalPowersBoundTheirPowers) {
    struct Row {
        int base;
        int n;
        int words;
    };
    const Row rows[] = {
        {5, 0, 1},       {5, 30, 1},      {5, 27, 8},      {5, 255, 8},     {5, 256, 8},
        {5, 257, 120},   {5, 1075, 120},  {5, 3000, 120},  {5, 6965, 16},   {5, 16495, 8},
        {5, 16495, 120}, {5, 16494, 112}, {5, 20000, 120}, {2, 0, 1},       {2, 63, 1},
        {2, 200, 2},     {2, 1000, 8},    {2, 16383, 40},  {2, 16383, 120}, {2, 20000, 120},
    };
    const BigUint word = BigUint::power(10, 19);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.base) + "^" + std::to_string(row.n) + " in " +
                     std::to_string(row.words) + " words");
        const numeric::DecimalPower& power = numeric::decimalPower(row.base, row.n, row.words);
        ASSERT_FALSE(power.words.empty());
        EXPECT_NE(power.words.back(), 0u);
        BigUint words;
        for (auto w = power.words.rbegin(); w != power.words.rend(); ++w) {
            EXPECT_LT(*w, 10000000000000000000u);
            words = words * word + BigUint(*w);
        }
        const BigUint exact = BigUint::power(static_cast<std::uint32_t>(row.base), row.n);
        const BigUint unit = BigUint::power(10, 19 * static_cast<int>(power.scale));
        EXPECT_FALSE(exact < words * unit);
        if (power.slack == 0) {
            EXPECT_TRUE(words == exact);
            EXPECT_EQ(power.scale, 0);
        } else {
            EXPECT_TRUE(exact < (words + BigUint(power.slack)) * unit);
            EXPECT_GE(static_cast<int>(power.words.size()), row.words);
            EXPECT_TRUE(BigUint(power.slack) < BigUint::power(10, 23));
        }
    }
}

// binary128 values at any precision: every digit of the smallest subnormal and of random values,
// rounded to more digits than the 192-bit powers of ten serve.
TEST(NumericFormats, Binary128DigitsAtAnyPrecision) {
    std::mt19937_64 rng(20261222);
    int reported = 0;
    int differences = 0;
    std::vector<Uint128> encodings = {1, (Uint128{1} << 112) - 1, infinityBits(kBinary128) - 1};
    for (int i = 0; i < 40; ++i)
        encodings.push_back(((Uint128{rng()} << 64) | rng()) % (infinityBits(kBinary128) - 1) + 1);
    for (Uint128 encoding : encodings) {
        BinaryValue v = valueOf(encoding, kBinary128);
        const numeric::ExactValue value = numeric::exactValue(kBinary128Pair.program, encoding);
        differences +=
            checkDigits({value.significand, value.exponent}, referenceDigits(v.integer, v.exponent),
                        hex(encoding, 128), reported);
    }
    EXPECT_EQ(differences, 0);
}

// floor(v * 10^s) from the approximate powers of ten, against the reference: random values over
// the whole range of the formats, scaled to results of every size up to 2^126 (each settled:
// only a value within the approximation's error of an integer may be left to an exact
// computation, and none of these is), and values whose scaled value is an integer exactly.
TEST(NumericFormats, FloorsOfScaledValuesAgreeWithTheReference) {
    std::mt19937_64 rng(20261226);
    struct Case {
        Uint128 m;
        int e;
        long long s;
    };
    std::vector<Case> cases = {{25, -2, 2}, {1, 0, 0}, {3, 10, 5}, {5, -1, 1}, {1, -24, 30}};
    for (int i = 0; i < 3000; ++i) {
        const Uint128 m = ((Uint128{rng()} << 64) | rng()) >> (2 + rng() % 120);
        if (m == 0) continue;
        const int e = static_cast<int>(rng() % 33000) - 16500;
        const int bits = BigUint(m).bitLength();
        const long long s =
            -numeric::floorLog10OfPowerOfTwo(bits + e) + static_cast<int>(rng() % 37);
        cases.push_back({m, e, s});
    }
    int differences = 0;
    for (const Case& c : cases) {
        Uint128 floor = 0;
        bool exact = false;
        const bool settled = numeric::floorOfScaled({c.m, c.e}, c.s, floor, exact);
        // m * 2^e * 10^s as a fraction of the reference's integers.
        BigUint num(c.m);
        BigUint den(1);
        if (c.e >= 0) num = num << c.e;
        if (c.e < 0) den = den << -c.e;
        if (c.s >= 0) num = num * BigUint::power(10, static_cast<int>(c.s));
        if (c.s < 0) den = den * BigUint::power(10, static_cast<int>(-c.s));
        BigUint quotient;
        BigUint remainder;
        BigUint::divide(num, den, quotient, remainder);
        if (!settled || !(BigUint(floor) == quotient) || exact != remainder.isZero()) {
            if (++differences <= 5) {
                ADD_FAILURE() << BigUint(c.m).decimal() << " * 2^" << c.e << " * 10^" << c.s
                              << ": settled " << settled << ", " << BigUint(floor).decimal()
                              << (exact ? " exactly" : "") << "; expected " << quotient.decimal()
                              << (remainder.isZero() ? " exactly" : "");
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

// The worked examples at the top of the numeric module's headers.
TEST(NumericFormats, WorkedExamplesOfTheHeaders) {
    auto significant = [](auto x, int n) {
        std::string digits(static_cast<std::size_t>(n), '?');
        int q = numeric::significantDigits(x, n, digits.data());
        return digits + " " + std::to_string(q);
    };
    auto fixed = [](auto x, int places) {
        std::string digits;
        int integerDigits = numeric::fixedDigits(x, places, digits);
        return digits + " " + std::to_string(integerDigits);
    };
    EXPECT_EQ(significant(0.1f, 9), "100000001 0");
    EXPECT_EQ(significant(9.96, 2), "10 2");
    EXPECT_EQ(fixed(2.5, 0), "2 1");
    EXPECT_EQ(fixed(static_cast<real16>(0.375), 2), "38 0");
    float x = 1;
    numeric::fromDecimal(decimalOf("1", -50).number(), x);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(x), 0u);
    numeric::fromDecimal(decimalOf("34028235", 31).number(), x);
    EXPECT_EQ(x, std::numeric_limits<float>::max());

    EXPECT_EQ(significant(numeric::BinaryValue{1, -24}, 5), "59605 -7");
    EXPECT_EQ(fixed(numeric::BinaryValue{5, -1}, 0), "2 1");
    std::string all;
    EXPECT_EQ(numeric::allDigits({1, -3}, all), 0);
    EXPECT_EQ(all, "125");
    Uint128 floor = 0;
    bool exact = false;
    EXPECT_TRUE(numeric::floorOfScaled({25, -2}, 2, floor, exact));
    EXPECT_TRUE(floor == 625 && exact);
    const numeric::DecimalPower& power = numeric::decimalPower(5, 30, 1);
    EXPECT_EQ(power.words, (std::vector<std::uint64_t>{1322574615478515625u, 93u}));
    EXPECT_TRUE(power.scale == 0 && power.slack == 0);
    EXPECT_GT(numeric::decimalPower(5, 16495, 8).slack, 0u);

    EXPECT_EQ(numeric::BigUnsigned::powerOfFive(30).toDecimal(), "931322574615478515625");
    EXPECT_EQ((numeric::BigUnsigned(1) << 100).toDecimal(), "1267650600228229401496703205376");
    numeric::BigUnsigned q;
    numeric::BigUnsigned r;
    divide(numeric::BigUnsigned(1000), numeric::BigUnsigned(7), q, r);
    EXPECT_EQ(q.toDecimal() + " " + r.toDecimal(), "142 6");

    const Format& h = numeric::Binary16::format;
    const Format& b = numeric::Bfloat16::format;
    const Format& e = numeric::X87Extended::format;
    auto valueText = [](const Format& f, Uint128 encoding) {
        const numeric::ExactValue v = numeric::exactValue(f, encoding);
        return BigUint(v.significand).decimal() + " * 2^" + std::to_string(v.exponent);
    };
    EXPECT_EQ(valueText(h, 0x3C00), "1024 * 2^-10");
    EXPECT_EQ(valueText(h, 0x7BFF), "2047 * 2^5");  // 65504
    EXPECT_EQ(valueText(h, 0x0001), "1 * 2^-24");
    EXPECT_EQ(valueText(b, 0x3F80), "128 * 2^-7");
    EXPECT_EQ(numeric::classify(b, 0x7F80), EncodingClass::Infinity);
    EXPECT_EQ(numeric::classify(b, 0x7FC0), EncodingClass::QuietNaN);
    EXPECT_EQ(numeric::classify(b, 0x7F81), EncodingClass::SignallingNaN);
    const Uint128 integerBit = Uint128{1} << 63;
    EXPECT_EQ(valueText(e, (Uint128{0x3FFF} << 64) | integerBit), "9223372036854775808 * 2^-63");
    EXPECT_EQ(numeric::classify(e, integerBit), EncodingClass::PseudoDenormal);
    EXPECT_EQ(valueText(e, integerBit), "9223372036854775808 * 2^-16445");  // 2^-16382
    EXPECT_EQ(numeric::classify(e, Uint128{0x3FFF} << 64), EncodingClass::Unnormal);
    EXPECT_EQ(numeric::classify(e, Uint128{0x7FFF} << 64), EncodingClass::PseudoInfinity);
}

// ----- the one rule of the decimal exponent -----

TEST(NumericFormats, DecimalExponentOfAPowerOfTwo) {
    const long double log10Of2 = std::log10(2.0L);
    for (int e = -20000; e <= 20000; ++e) {
        const auto want = static_cast<int>(std::floor(static_cast<long double>(e) * log10Of2));
        ASSERT_EQ(numeric::floorLog10OfPowerOfTwo(e), want) << e;
    }
}

// ----- the big integers -----

numeric::BigUnsigned bigOf(const BigUint& value) {
    numeric::BigUnsigned result;
    for (int bit = value.bitLength() - 1; bit >= 0; --bit) {
        result <<= 1;
        if (value.bit(bit)) result += numeric::BigUnsigned(1);
    }
    return result;
}

BigUint randomBig(std::mt19937_64& rng, int maxLimbs) {
    BigUint value;
    const int limbs = static_cast<int>(rng() % static_cast<unsigned>(maxLimbs)) + 1;
    for (int i = 0; i < limbs; ++i)
        value = (value << 64) + BigUint(rng() >> (rng() % 64));
    return value;
}

TEST(NumericFormats, BigIntegersAgreeWithTheReference) {
    std::mt19937_64 rng(20261223);
    for (int i = 0; i < 300; ++i) {
        const BigUint a = randomBig(rng, 12);
        const BigUint b = randomBig(rng, 6) + BigUint(1);
        const numeric::BigUnsigned x = bigOf(a);
        const numeric::BigUnsigned y = bigOf(b);
        const int shift = static_cast<int>(rng() % 200);
        SCOPED_TRACE(a.decimal() + " and " + b.decimal());
        EXPECT_EQ(x.toDecimal(), a.decimal());
        EXPECT_EQ((x + y).toDecimal(), (a + b).decimal());
        EXPECT_EQ((x * y).toDecimal(), (a * b).decimal());
        EXPECT_EQ((x << shift).toDecimal(), (a << shift).decimal());
        EXPECT_EQ((x >> shift).toDecimal(), (a >> shift).decimal());
        EXPECT_EQ(compare(x, y), compare(a, b));
        if (!(a < b)) {
            EXPECT_EQ((x - y).toDecimal(), (a - b).decimal());
        }
        numeric::BigUnsigned quotient;
        numeric::BigUnsigned remainder;
        divide(x, y, quotient, remainder);
        BigUint q;
        BigUint r;
        BigUint::divide(a, b, q, r);
        EXPECT_EQ(quotient.toDecimal(), q.decimal());
        EXPECT_EQ(remainder.toDecimal(), r.decimal());
        // a * 2^s against b * 2^t, limb by limb.
        const int t = static_cast<int>(rng() % 200);
        EXPECT_EQ(compareShifted(x, shift, y, t), compare(a << shift, b << t));
        EXPECT_EQ(compareShifted(x, shift, x, shift), 0);
        numeric::BigUnsigned low = x;
        low.keepLowBits(shift);
        EXPECT_EQ(low.toDecimal(), (a - ((a >> shift) << shift)).decimal());
    }
    for (int n : {0, 1, 27, 28, 255, 256, 257, 700, 5000}) {
        EXPECT_EQ(numeric::BigUnsigned::powerOfFive(n).toDecimal(), BigUint::power(5, n).decimal())
            << n;
        EXPECT_EQ(numeric::BigUnsigned::powerOfTen(n).toDecimal(), BigUint::power(10, n).decimal())
            << n;
    }
}

// Long division where its estimates of a digit go wrong: numbers built by the reference as q * b
// + r from limbs at the edges (0, 1, 2^63, 2^64 - 2, 2^64 - 1, random), r = 0, 1, b - 1 or
// random below b, so that the estimate is the largest digit, or one too large even after its
// correction and the divisor is added back.
TEST(NumericFormats, BigDivisionAtTheEdgesOfItsDigits) {
    std::mt19937_64 rng(20261225);
    const std::uint64_t edges[] = {0, 1, std::uint64_t{1} << 63, ~std::uint64_t{0} - 1,
                                   ~std::uint64_t{0}};
    auto limb = [&] { return rng() % 3 == 0 ? rng() : edges[rng() % 5]; };
    auto number = [&](int limbs, bool topNonzero) {
        BigUint value;
        for (int i = 0; i < limbs; ++i) {
            std::uint64_t l = limb();
            if (i == 0 && topNonzero && l == 0) l = ~std::uint64_t{0};
            value = (value << 64) + BigUint(l);
        }
        return value;
    };
    int differences = 0;
    for (int i = 0; i < 3000; ++i) {
        const BigUint b = number(2 + static_cast<int>(rng() % 4), true);
        const BigUint q = number(1 + static_cast<int>(rng() % 5), false);
        BigUint r;
        switch (rng() % 4) {
            case 0:
                break;
            case 1:
                r = BigUint(1);
                break;
            case 2:
                r = b - BigUint(1);
                break;
            default: {
                BigUint quotient;
                BigUint::divide(number(static_cast<int>(rng() % 5), false), b, quotient, r);
            }
        }
        const BigUint a = q * b + r;
        numeric::BigUnsigned quotient;
        numeric::BigUnsigned remainder;
        divide(bigOf(a), bigOf(b), quotient, remainder);
        if (quotient.toDecimal() != q.decimal() || remainder.toDecimal() != r.decimal()) {
            if (++differences <= 5) {
                ADD_FAILURE() << a.decimal() << " / " << b.decimal() << ": " << quotient.toDecimal()
                              << " rest " << remainder.toDecimal();
            }
        }
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
}  // namespace realbits::testing
