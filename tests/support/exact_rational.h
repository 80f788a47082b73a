// Exact values for the tests' references: a positive number held as a fraction of big integers,
// rounded to an IEEE 754 binary format by exact comparisons only (round to nearest, ties to even,
// gradual underflow), and the exact decimal digits of a binary value. Slow and plain on purpose;
// it shares nothing with the program's conversions.
#pragma once

#include <string>

#include "tests/support/big_uint.h"
#include "tests/support/bits.h"

namespace realbits::testing {

// The encoding of +infinity: the exponent field all ones (and the integer bit, where it is stored).
inline Uint128 infinityBits(const BinaryFormat& format) {
    Uint128 exponent = static_cast<Uint128>(format.maxStoredExponent()) << format.exponentShift();
    return exponent | (format.explicitIntegerBit ? Uint128{1} << format.fractionBits : 0);
}

// The sign bit of the format.
inline Uint128 signBit(const BinaryFormat& format) {
    return Uint128{1} << (format.storageBits - 1);
}

// The lowest 128 bits of a big integer.
inline Uint128 lowBits(const BigUint& value) {
    Uint128 bits = 0;
    for (int i = 127; i >= 0; --i) {
        bits = (bits << 1) | (value.bit(i) ? 1u : 0u);
    }
    return bits;
}

// floor(a / b) and the remainder for b != 0, by shifting and subtracting.
inline void divideExactly(const BigUint& a, const BigUint& b, BigUint& quotient,
                          BigUint& remainder) {
    quotient = {};
    remainder = a;
    if (remainder < b) return;
    int shift = a.bitLength() - b.bitLength();
    BigUint divisor = b << shift;
    for (int i = shift; i >= 0; --i) {
        quotient = quotient << 1;
        if (!(remainder < divisor)) {
            remainder = remainder - divisor;
            quotient = quotient + BigUint(1);
        }
        divisor = divisor >> 1;
    }
}

// A positive rational number, or zero.
struct Rational {
    BigUint numerator;
    BigUint denominator;
};

// digits * 10^exponent.
inline Rational decimalValue(const BigUint& digits, int exponent) {
    if (exponent >= 0) return {digits * BigUint::power(10, exponent), BigUint(1)};
    return {digits, BigUint::power(10, -exponent)};
}

// integer * 2^exponent.
inline Rational binaryValue(const BigUint& integer, int exponent) {
    if (exponent >= 0) return {integer << exponent, BigUint(1)};
    return {integer, BigUint(1) << -exponent};
}

// Compares a / b with 2^k.
inline int compareWithPowerOfTwo(const BigUint& a, const BigUint& b, int k) {
    return k >= 0 ? compare(a, b << k) : compare(a << -k, b);
}

struct Rounded {
    Uint128 bits;  // the encoding of the rounded magnitude; +infinity after an overflow
    bool overflow;
};

// The value rounded to the nearest number of the format, ties to the even significand.
inline Rounded roundToNearestEven(const Rational& value, const BinaryFormat& format) {
    const BigUint& num = value.numerator;
    const BigUint& den = value.denominator;
    if (num.isZero()) return {0, false};
    const int p = format.precision();
    // 2^e <= value < 2^(e + 1)
    int e = num.bitLength() - den.bitLength();
    if (compareWithPowerOfTwo(num, den, e) < 0) --e;
    if (e > format.maxExponent()) return {infinityBits(format), true};
    if (e < format.minExponent() - p - 1) return {0, false};  // below half the smallest subnormal
    // The unit in the last place, then the significand in those units and the rest.
    int ulp = (e > format.minExponent() ? e : format.minExponent()) - (p - 1);
    BigUint significand;
    BigUint rest;
    BigUint divisor = ulp >= 0 ? den << ulp : den;
    divideExactly(ulp >= 0 ? num : num << -ulp, divisor, significand, rest);
    int half = compare(rest << 1, divisor);
    if (half > 0 || (half == 0 && significand.bit(0))) {
        significand = significand + BigUint(1);
        if (significand.bitLength() > p) {
            significand = significand >> 1;
            ++ulp;
        }
    }
    Uint128 m = lowBits(significand);
    if (significand.bitLength() < p) return {m, false};  // subnormal or zero
    long biased = long{ulp} + (p - 1) + format.maxExponent();
    if (biased >= 2L * format.maxExponent() + 1) return {infinityBits(format), true};
    // The exponent field above the fraction, and above the integer bit where that is stored.
    Uint128 kept = format.explicitIntegerBit ? m : m - (Uint128{1} << (p - 1));
    return {(static_cast<Uint128>(biased) << format.exponentShift()) | kept, false};
}

// A value digits * 10^exponent.
struct DecimalValue {
    BigUint digits;
    int exponent;

    // "<digits>e<exponent>".
    std::string text() const { return digits.decimal() + "e" + std::to_string(exponent); }
};

// The exact decimal value of integer * 2^exponent, without trailing zeros in its digits.
inline DecimalValue exactDecimal(const BigUint& integer, int exponent) {
    DecimalValue result = exponent >= 0
                              ? DecimalValue{integer << exponent, 0}
                              : DecimalValue{integer * BigUint::power(5, -exponent), exponent};
    while (!result.digits.isZero()) {
        BigUint shorter = result.digits;
        if (shorter.divideSmall(10) != 0) break;
        result.digits = shorter;
        ++result.exponent;
    }
    return result;
}

// The value of a finite positive encoding as integer * 2^exponent.
struct BinaryValue {
    BigUint integer;
    int exponent;
};
inline BinaryValue valueOf(Uint128 bits, const BinaryFormat& format) {
    const int p = format.precision();
    Uint128 fraction = bits & ((Uint128{1} << (p - 1)) - 1);
    int biased = static_cast<int>((bits >> format.exponentShift()) &
                                  static_cast<unsigned>(format.maxStoredExponent()));
    // A stored integer bit counts as it stands (a pseudo-denormal has one at exponent field 0, an
    // unnormal none above it); an implied one is 1 above the exponent field 0.
    bool integerBit = format.explicitIntegerBit ? ((bits >> (p - 1)) & 1) != 0 : biased != 0;
    Uint128 significand = fraction | (integerBit ? Uint128{1} << (p - 1) : 0);
    int stored = biased == 0 ? 1 : biased;
    return {BigUint(significand), stored - format.maxExponent() - (p - 1)};
}

}  // namespace realbits::testing
