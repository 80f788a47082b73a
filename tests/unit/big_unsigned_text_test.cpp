// The program's big integers in decimal, both ways, and their square root, against the tests'
// own big integer (tests/support/big_uint.h): numbers of every size up to thousands of digits,
// at the edges of the groups of digits the conversions work in; and the words of digits they are
// written and read in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/big_uint.h"
#include "textio/numeric/big_unsigned.h"
#include "textio/numeric/digit_text.h"

namespace realbits::testing {
namespace {

using numeric::BigUnsigned;

BigUnsigned fromReference(const BigUint& v) {
    BigUnsigned r;
    for (int i = v.bitLength(); i-- > 0;) {
        r <<= 1;
        if (v.bit(i)) r += BigUnsigned(1);
    }
    return r;
}

std::string randomDigits(std::mt19937_64& rng, std::size_t count) {
    std::string digits(1, static_cast<char>('1' + rng() % 9));
    while (digits.size() < count)
        digits += static_cast<char>('0' + rng() % 10);
    return digits;
}

TEST(BigUnsignedText, DecimalDigitsBothWays) {
    std::mt19937_64 rng(2026);
    std::vector<std::string> texts = {"0", "1", "9", "10"};
    // Around the groups of 19 digits, and of four such groups.
    for (int digits : {18, 19, 20, 37, 38, 39, 75, 76, 77, 152, 153}) {
        texts.push_back(std::string(static_cast<std::size_t>(digits), '9'));
        std::string power(static_cast<std::size_t>(digits) + 1, '0');
        power[0] = '1';
        texts.push_back(power);
        texts.push_back(randomDigits(rng, static_cast<std::size_t>(digits)));
    }
    for (std::size_t digits = 200; digits < 6000; digits = digits * 3 / 2)
        texts.push_back(randomDigits(rng, digits));
    // Long numbers written by halves whose halves are zeros or all nines: 10^k, 10^k + 1 and
    // 10^k - 1 about the powers 10^(19 * 2^i) the halves are cut at.
    for (std::size_t k : {1216u, 2432u, 3000u, 4864u}) {
        std::string power(k + 1, '0');
        power[0] = '1';
        texts.push_back(power);
        power.back() = '1';
        texts.push_back(power);
        texts.push_back(std::string(k, '9'));
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const BigUnsigned v = BigUnsigned::fromDecimal(text);
        EXPECT_EQ(v.toDecimal(), text);
        // The same number built bit by bit from the reference's reading of the text.
        EXPECT_TRUE(fromReference(BigUint::fromDecimal(text)) == v);
    }
    // Powers of two, as the reference writes them.
    for (int n : {63, 64, 127, 128, 1023, 1074, 16383, 16494}) {
        EXPECT_EQ(BigUnsigned::powerOfTwo(n).toDecimal(), (BigUint(1) << n).decimal()) << n;
    }
}

// Words of digits: eight and nineteen digits written, nineteen read, and the division by 10^19
// of two words, against the C library's writing and the compiler's 128-bit division.
TEST(BigUnsignedText, WordsOfDigitsBothWays) {
    std::mt19937_64 rng(2028);
    std::vector<std::uint64_t> values = {0, 1, 9, 10, 99999999, 100000000, 9999999999999999999u};
    for (std::uint64_t power = 10; power <= 1000000000000000000u; power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
    }
    for (int i = 0; i < 200; ++i)
        values.push_back(rng() % 10000000000000000000u >> (rng() % 60));
    for (const std::uint64_t v : values) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%019llu", static_cast<unsigned long long>(v));
        char written[20] = {};
        numeric::writeNineteenDigits(v, written);
        EXPECT_EQ(std::string(written, 19), expected) << v;
        EXPECT_EQ(numeric::valueOfNineteenDigits(expected), v) << v;
        const std::uint64_t low = v % 100000000u;
        std::snprintf(expected, sizeof expected, "%08llu", static_cast<unsigned long long>(low));
        numeric::writeEightDigits(low, written);
        EXPECT_EQ(std::string(written, 8), expected) << low;
        // (v, r) / 10^19 for a random r.
        std::uint64_t high = v;
        const std::uint64_t word = rng();
        const unsigned __int128 both = (static_cast<unsigned __int128>(v) << 64) | word;
        const std::uint64_t quotient = numeric::divideByTen19(high, word);
        EXPECT_TRUE(quotient == both / numeric::kTen19 && high == both % numeric::kTen19) << v;
    }
}

TEST(BigUnsignedText, SquareRootIsTheFloorOfTheRoot) {
    std::mt19937_64 rng(2027);
    std::vector<std::string> texts = {"0", "1", "2", "3", "4", "15", "16", "17", "99", "100"};
    for (std::size_t digits : {19u, 20u, 38u, 39u, 77u, 300u, 2000u})
        texts.push_back(randomDigits(rng, digits));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        const BigUnsigned n = BigUnsigned::fromDecimal(text);
        const BigUnsigned r = squareRoot(n);
        const BigUnsigned next = r + BigUnsigned(1);
        EXPECT_LE(compare(r * r, n), 0);
        EXPECT_GT(compare(next * next, n), 0);
        // A square's root is exact.
        EXPECT_TRUE(squareRoot(n * n) == n);
    }
}

}  // namespace
}  // namespace realbits::testing
