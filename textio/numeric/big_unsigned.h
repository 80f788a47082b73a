// Unsigned integers of any size, for the exact steps of the conversions (the comparisons next to a
// rounding boundary, every digit of a value) and for exact arithmetic on values.
//
// Worked examples (from the tests):
//   BigUnsigned::powerOfFive(30).toDecimal()            "931322574615478515625"
//   (BigUnsigned(1) << 100).toDecimal()                  "1267650600228229401496703205376"
//   divide(BigUnsigned(1000), BigUnsigned(7), q, r)      q = 142, r = 6
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/numeric/word.h"

namespace realbits::numeric {

class BigUnsigned {
  public:
    BigUnsigned() = default;
    explicit BigUnsigned(uint128 value) { assign(value); }

    void assign(uint128 value);

    bool isZero() const { return limbs_.empty(); }
    // The number of bits up to the highest 1 (0 for zero).
    long long bitLength() const;
    bool bit(long long index) const;
    // The 64 bits from bit `shift` up.
    std::uint64_t bitsFrom(long long shift) const;
    // The value below 2^128, or its lowest 128 bits.
    uint128 low128() const;

    // this = this * factor + addend.
    void multiplyAdd(std::uint64_t factor, std::uint64_t addend);
    // this *= 5^n and this *= 10^n, from a small table of powers rather than factor by factor.
    void multiplyByPowerOfFive(long long n);
    void multiplyByPowerOfTen(long long n);
    BigUnsigned& operator<<=(long long bits);
    BigUnsigned& operator>>=(long long bits);
    // Keeps the bits below `count`.
    void keepLowBits(long long count);
    BigUnsigned& operator+=(const BigUnsigned& other);
    // this -= other, for other <= this.
    BigUnsigned& operator-=(const BigUnsigned& other);
    // this /= divisor (nonzero, below 2^32); returns the remainder.
    std::uint32_t divideSmall(std::uint32_t divisor);

    friend BigUnsigned operator*(const BigUnsigned& a, const BigUnsigned& b);
    friend BigUnsigned operator+(BigUnsigned a, const BigUnsigned& b) { return a += b; }
    friend BigUnsigned operator-(BigUnsigned a, const BigUnsigned& b) { return a -= b; }
    friend BigUnsigned operator<<(BigUnsigned a, long long bits) { return a <<= bits; }
    friend BigUnsigned operator>>(BigUnsigned a, long long bits) { return a >>= bits; }

    // -1, 0 or 1 as a < b, a = b, a > b.
    friend int compare(const BigUnsigned& a, const BigUnsigned& b);
    // The sign of a * 2^shiftA - b * 2^shiftB, limb by limb, without shifting either.
    friend int compareShifted(const BigUnsigned& a, long long shiftA, const BigUnsigned& b,
                              long long shiftB);
    friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) {
        return compare(a, b) == 0;
    }
    friend bool operator<(const BigUnsigned& a, const BigUnsigned& b) { return compare(a, b) < 0; }

    // Quotient and remainder of a / b for b nonzero (long division, a 64-bit digit at a time).
    friend void divide(const BigUnsigned& a, const BigUnsigned& b, BigUnsigned& quotient,
                       BigUnsigned& remainder);

    static BigUnsigned powerOfTwo(long long n);
    static BigUnsigned powerOfFive(long long n);
    static BigUnsigned powerOfTen(long long n);
    // The integer that decimal digits write (no sign, point or blank; "" is 0).
    static BigUnsigned fromDecimal(std::string_view digits);
    // floor(sqrt(n)).
    friend BigUnsigned squareRoot(const BigUnsigned& n);

    // The decimal digits, without leading zeros ("0" for zero).
    std::string toDecimal() const;

    const std::vector<std::uint64_t>& limbs() const { return limbs_; }

  private:
    void trim();

    std::vector<std::uint64_t> limbs_;  // least significant first, no zero limb at the top
};

}  // namespace realbits::numeric
