// The six binary formats as the tests see them, and exact arithmetic on their values, for the
// references of the explanations: an encoding is taken apart into its class and its exact value;
// a value is a signed fraction of big integers; sums, products, quotients, fused multiply-adds
// and square roots are rounded to a format by exact comparisons only (to nearest, ties to the
// even significand, gradual underflow, overflow to infinity), with the five IEEE exception flags.
// Tininess is detected before rounding: a nonzero exact result below the smallest normal
// magnitude. Slow and plain on purpose; it shares nothing with the program's own code.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/big_uint.h"

namespace realbits::testing::ieee {

using Uint128 = unsigned __int128;

// A format's widths: the sign, the exponent field, the integer bit where it is stored (x87) and
// the fraction field below it.
struct Layout {
    std::string_view name;
    int bits;
    int exponentBits;
    int fractionBits;
    bool storedIntegerBit;

    int precision() const { return fractionBits + 1; }
    int bias() const { return (1 << (exponentBits - 1)) - 1; }
    int minExponent() const { return 1 - bias(); }
    int maxExponent() const { return bias(); }
    // The weight of the last significand bit of the smallest normal and of every subnormal.
    int quantumMin() const { return minExponent() - fractionBits; }
    int allOnes() const { return (1 << exponentBits) - 1; }
    Uint128 signBit() const { return Uint128{1} << (bits - 1); }
    int fieldShift() const { return fractionBits + (storedIntegerBit ? 1 : 0); }
};

inline const std::vector<Layout>& layouts() {
    static const std::vector<Layout> all = {
        {"binary16", 16, 5, 10, false}, {"bfloat16", 16, 8, 7, false},
        {"binary32", 32, 8, 23, false}, {"binary64", 64, 11, 52, false},
        {"x87", 80, 15, 63, true},      {"binary128", 128, 15, 112, false},
    };
    return all;
}

inline const Layout& layout(std::string_view name) {
    for (const Layout& l : layouts()) {
        if (l.name == name) return l;
    }
    throw std::invalid_argument("no such format");
}

inline Uint128 lowMask(int count) {
    return count >= 128 ? ~Uint128{0} : (Uint128{1} << count) - 1;
}

// ----- signed fractions -----

// (-1)^negative * num / den, den > 0.
struct Fraction {
    bool negative = false;
    BigUint num;
    BigUint den{1};

    bool isZero() const { return num.isZero(); }
};

inline Fraction integerTimesPowerOfTwo(bool negative, const BigUint& integer, int exponent) {
    if (exponent >= 0) return {negative, integer << exponent, BigUint(1)};
    return {negative, integer, BigUint(1) << -exponent};
}

// 10^n, kept once computed.
inline const BigUint& powerOfTen(int n) {
    static std::map<int, BigUint> powers;
    auto found = powers.find(n);
    if (found == powers.end()) found = powers.emplace(n, BigUint::power(10, n)).first;
    return found->second;
}

inline Fraction decimalFraction(bool negative, const BigUint& digits, int exponent) {
    if (exponent >= 0) return {negative, digits * powerOfTen(exponent), BigUint(1)};
    return {negative, digits, powerOfTen(-exponent)};
}

// Compares |a| with |b|.
inline int compareMagnitudes(const Fraction& a, const Fraction& b) {
    if (a.den == b.den) return compare(a.num, b.num);
    return compare(a.num * b.den, b.num * a.den);
}

// The sign of a - b.
inline int compareFractions(const Fraction& a, const Fraction& b) {
    int sa = a.isZero() ? 0 : (a.negative ? -1 : 1);
    int sb = b.isZero() ? 0 : (b.negative ? -1 : 1);
    if (sa != sb) return sa < sb ? -1 : 1;
    return sa * compareMagnitudes(a, b);
}

inline Fraction negate(Fraction a) {
    a.negative = !a.negative;
    return a;
}

inline Fraction add(const Fraction& a, const Fraction& b) {
    const bool same = a.den == b.den;  // then no product is needed
    BigUint x = same ? a.num : a.num * b.den;
    BigUint y = same ? b.num : b.num * a.den;
    Fraction r;
    r.den = same ? a.den : a.den * b.den;
    if (a.negative == b.negative) {
        r.num = x + y;
        r.negative = a.negative;
    } else if (y < x) {
        r.num = x - y;
        r.negative = a.negative;
    } else {
        r.num = y - x;
        r.negative = b.negative;
    }
    return r;
}

inline Fraction subtract(const Fraction& a, const Fraction& b) {
    return add(a, negate(b));
}

inline Fraction multiply(const Fraction& a, const Fraction& b) {
    return {a.negative != b.negative, a.num * b.num, a.den * b.den};
}

inline Fraction divide(const Fraction& a, const Fraction& b) {
    return {a.negative != b.negative, a.num * b.den, a.den * b.num};
}

// ----- encodings -----

enum class Class {
    Zero,
    Subnormal,
    Normal,
    Infinity,
    QuietNaN,
    SignallingNaN,
    PseudoDenormal,
    Unnormal,
    PseudoInfinity,
    PseudoNaN,
};

struct Decoded {
    Class kind;
    bool negative;
    // The value significand * 2^exponent of the classes that have one.
    Uint128 significand;
    int exponent;
    Uint128 payload;  // a NaN's fraction bits below its quiet bit
};

inline Decoded decode(const Layout& f, Uint128 bits) {
    Decoded d{};
    d.negative = (bits & f.signBit()) != 0;
    const int field = static_cast<int>((bits >> f.fieldShift()) & lowMask(f.exponentBits));
    const Uint128 fraction = bits & lowMask(f.fractionBits);
    const bool integer = f.storedIntegerBit ? ((bits >> f.fractionBits) & 1) != 0 : field != 0;
    const Uint128 quiet = Uint128{1} << (f.fractionBits - 1);
    d.significand = fraction | (integer ? Uint128{1} << f.fractionBits : 0);
    d.exponent = (field == 0 ? 1 : field) - f.bias() - f.fractionBits;
    if (field == f.allOnes()) {
        d.significand = 0;
        d.payload = fraction & ~quiet;
        if (!integer) {
            d.kind = fraction == 0 ? Class::PseudoInfinity : Class::PseudoNaN;
        } else if (fraction == 0) {
            d.kind = Class::Infinity;
        } else {
            d.kind = (fraction & quiet) != 0 ? Class::QuietNaN : Class::SignallingNaN;
        }
    } else if (field == 0) {
        d.kind = integer ? Class::PseudoDenormal : (fraction == 0 ? Class::Zero : Class::Subnormal);
    } else {
        d.kind = integer ? Class::Normal : Class::Unnormal;
    }
    return d;
}

inline bool hasValue(Class c) {
    return c == Class::Zero || c == Class::Subnormal || c == Class::Normal ||
           c == Class::PseudoDenormal || c == Class::Unnormal;
}
inline bool isNaN(Class c) {
    return c == Class::QuietNaN || c == Class::SignallingNaN;
}
// The classes that step to neighbours: the zeros, subnormals, normals and infinities (a NaN has no
// neighbours, nor has an x87 encoding that no operation produces).
inline bool isCanonical(Class c) {
    return c == Class::Zero || c == Class::Subnormal || c == Class::Normal || c == Class::Infinity;
}

inline Fraction valueOf(const Decoded& d) {
    return integerTimesPowerOfTwo(d.negative, BigUint(d.significand), d.exponent);
}

// The encoding of (-1)^negative * significand * 2^quantum for a quantum at least quantumMin,
// where the significand is below 2^precision and has its top bit unless quantum is quantumMin.
inline Uint128 encode(const Layout& f, bool negative, Uint128 significand, int quantum) {
    Uint128 sign = negative ? f.signBit() : 0;
    const Uint128 top = Uint128{1} << f.fractionBits;
    Uint128 field = 0;
    const int biased = quantum - f.quantumMin() + 1;
    if (significand >= top) field = static_cast<Uint128>(biased);
    Uint128 kept = f.storedIntegerBit ? significand : (significand & (top - 1));
    return sign | (field << f.fieldShift()) | kept;
}

inline Uint128 infinity(const Layout& f, bool negative) {
    Uint128 integer = f.storedIntegerBit ? Uint128{1} << f.fractionBits : 0;
    return (negative ? f.signBit() : 0) | (static_cast<Uint128>(f.allOnes()) << f.fieldShift()) |
           integer;
}

// The quiet NaN whose fraction has only its top bit: what an invalid operation gives.
inline Uint128 defaultNaN(const Layout& f) {
    return infinity(f, false) | (Uint128{1} << (f.fractionBits - 1));
}

inline Uint128 largestFinite(const Layout& f) {
    return encode(f, false, lowMask(f.precision()), f.maxExponent() - f.fractionBits);
}

// The neighbours of a finite value in the order of the reals: the next one up (towards +infinity)
// and down. The zeros step to the smallest subnormal of either sign; the largest finite to the
// infinity; an infinity has no neighbour beyond it, and no NaN has any (both give nullopt-like
// `false`).
struct Step {
    bool exists;
    Uint128 bits;
};

inline Step stepAway(const Layout& f, bool negative, Uint128 significand, int quantum) {
    // |x| grows by one unit of its last place.
    Uint128 s = significand + 1;
    int q = quantum;
    if (s >> f.precision() != 0) {
        s >>= 1;
        ++q;
    }
    if (q + f.fractionBits > f.maxExponent()) return {true, infinity(f, negative)};
    return {true, encode(f, negative, s, q)};
}

inline Step stepTowardZero(const Layout& f, bool negative, Uint128 significand, int quantum) {
    Uint128 s = significand - 1;
    int q = quantum;
    if (q > f.quantumMin() && s >> f.fractionBits == 0) {
        // Below the binade's first value the units are half as large.
        s = (s << 1) | 1;
        --q;
    }
    return {true, encode(f, negative, s, q)};
}

inline Step nextUp(const Layout& f, Uint128 bits) {
    Decoded d = decode(f, bits);
    if (!isCanonical(d.kind)) return {false, 0};
    if (d.kind == Class::Infinity) {
        if (!d.negative) return {false, 0};
        return {true, largestFinite(f) | f.signBit()};
    }
    if (d.significand == 0) return {true, encode(f, false, 1, f.quantumMin())};
    int quantum = d.exponent;
    Uint128 s = d.significand;
    return d.negative ? stepTowardZero(f, true, s, quantum) : stepAway(f, false, s, quantum);
}

inline Step nextDown(const Layout& f, Uint128 bits) {
    Decoded d = decode(f, bits);
    if (!isCanonical(d.kind)) return {false, 0};
    if (d.kind == Class::Infinity) {
        if (d.negative) return {false, 0};
        return {true, largestFinite(f)};
    }
    if (d.significand == 0) return {true, encode(f, true, 1, f.quantumMin())};
    Uint128 s = d.significand;
    return d.negative ? stepAway(f, true, s, d.exponent) : stepTowardZero(f, false, s, d.exponent);
}

// ----- rounding an exact value -----

struct Flags {
    bool inexact = false;
    bool underflow = false;
    bool overflow = false;
    bool divideByZero = false;
    bool invalid = false;

    friend bool operator==(const Flags&, const Flags&) = default;
};

struct Rounded {
    Uint128 bits;
    Flags flags;
};

// floor(sqrt(n)), by halving an interval with exact squares.
inline BigUint floorSquareRoot(const BigUint& n) {
    BigUint low(0);
    BigUint high = BigUint(1) << ((n.bitLength() + 1) / 2 + 1);
    // low^2 <= n < high^2
    while (compare(high - low, BigUint(1)) > 0) {
        BigUint middle = (low + high) >> 1;
        if (compare(middle * middle, n) <= 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

// A positive exact value to be rounded: num/den, or its square root.
struct Magnitude {
    BigUint num;
    BigUint den;
    bool squareRoot;

    // The sign of value - 2^k.
    int compareWithPowerOfTwo(int k) const {
        if (!squareRoot) {
            return k >= 0 ? compare(num, den << k) : compare(num << -k, den);
        }
        // sqrt(num/den) against 2^k: num/den against 4^k.
        return k >= 0 ? compare(num, den << (2 * k)) : compare(num << (-2 * k), den);
    }

    // floor(value / 2^q) and whether that is exact.
    BigUint unitsOf(int q, bool& exact) const {
        BigUint a = num;
        BigUint b = den;
        int shift = squareRoot ? 2 * q : q;
        if (shift >= 0) {
            b = b << shift;
        } else {
            a = a << -shift;
        }
        BigUint quotient;
        BigUint remainder;
        BigUint::divide(a, b, quotient, remainder);
        if (!squareRoot) {
            exact = remainder.isZero();
            return quotient;
        }
        BigUint root = floorSquareRoot(quotient);
        exact = remainder.isZero() && root * root == quotient;
        return root;
    }

    // The sign of value - (2 * units + 1) * 2^(q - 1): above, at or below the midpoint.
    int compareWithMidpoint(const BigUint& units, int q) const {
        BigUint m = (units << 1) + BigUint(1);
        if (!squareRoot) {
            // num/den against m * 2^(q-1)
            int k = q - 1;
            return k >= 0 ? compare(num, den * m << k) : compare(num << -k, den * m);
        }
        // num/den against m^2 * 4^(q-1)
        int k = 2 * (q - 1);
        BigUint m2 = m * m;
        return k >= 0 ? compare(num, den * m2 << k) : compare(num << -k, den * m2);
    }
};

inline Rounded roundMagnitude(const Layout& f, bool negative, const Magnitude& v) {
    Rounded r{};
    // 2^e <= v < 2^(e+1), found by exact comparisons from an estimate.
    int e = static_cast<int>(v.num.bitLength()) - static_cast<int>(v.den.bitLength());
    if (v.squareRoot) e /= 2;
    while (v.compareWithPowerOfTwo(e) < 0)
        --e;
    while (v.compareWithPowerOfTwo(e + 1) >= 0)
        ++e;
    const bool tiny = e < f.minExponent();
    if (e > f.maxExponent()) {
        r.bits = infinity(f, negative);
        r.flags.overflow = r.flags.inexact = true;
        return r;
    }
    int q = (e < f.minExponent() ? f.minExponent() : e) - f.fractionBits;
    bool exact = false;
    BigUint units = v.unitsOf(q, exact);
    if (!exact) {
        int c = v.compareWithMidpoint(units, q);
        if (c > 0 || (c == 0 && units.bit(0))) units = units + BigUint(1);
        r.flags.inexact = true;
        r.flags.underflow = tiny;
    }
    if (units.bitLength() > f.precision()) {
        units = units >> 1;
        ++q;
    }
    if (q + f.fractionBits > f.maxExponent()) {
        r.bits = infinity(f, negative);
        r.flags.overflow = r.flags.inexact = true;
        return r;
    }
    r.bits = encode(f, negative, units.low128(), q);
    return r;
}

// The value rounded to the format; a zero keeps the sign given.
inline Rounded roundFraction(const Layout& f, const Fraction& value) {
    if (value.isZero()) return {value.negative ? f.signBit() : 0, {}};
    return roundMagnitude(f, value.negative, {value.num, value.den, false});
}

// ----- the operations on encodings -----

enum class Operation { Add, Subtract, Multiply, Divide, SquareRoot, FusedMultiplyAdd };

inline int operandCount(Operation op) {
    return op == Operation::SquareRoot ? 1 : op == Operation::FusedMultiplyAdd ? 3 : 2;
}

// The result of the operation on the operands' encodings, rounded to nearest, ties to even, with
// its exception flags. An x87 encoding that no operation produces (but a pseudo-denormal, which
// counts by its value) makes the result defaultNaN, whatever the other operands; otherwise an
// operand that is a NaN makes the result that NaN, quiet (the first NaN operand in order), and a
// signalling one raises invalid; an invalid operation gives defaultNaN.
inline Rounded operate(const Layout& f, Operation op, const std::vector<Uint128>& operands) {
    std::vector<Decoded> d;
    d.reserve(operands.size());
    for (Uint128 bits : operands)
        d.push_back(decode(f, bits));
    Rounded r{};
    const Uint128 quiet = Uint128{1} << (f.fractionBits - 1);
    bool invalidEncoding = false;
    for (const Decoded& x : d) {
        if (x.kind == Class::SignallingNaN) r.flags.invalid = true;
        if (x.kind == Class::Unnormal || x.kind == Class::PseudoInfinity ||
            x.kind == Class::PseudoNaN) {
            invalidEncoding = true;
        }
    }
    if (invalidEncoding) {
        r.flags.invalid = true;
        return {defaultNaN(f), r.flags};
    }
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (isNaN(d[i].kind)) return {operands[i] | quiet, r.flags};
    }
    auto isInf = [&](std::size_t i) { return d[i].kind == Class::Infinity; };
    auto isZero = [&](std::size_t i) {
        return d[i].kind != Class::Infinity && d[i].significand == 0;
    };
    auto invalid = [&] {
        r.flags.invalid = true;
        return Rounded{defaultNaN(f), r.flags};
    };
    auto inf = [&](bool negative) { return Rounded{infinity(f, negative), r.flags}; };
    // Sums of exact values, with their sign of zero: (+0) + (-0) is +0, the same zeros keep theirs.
    auto sum = [&](const Fraction& a, const Fraction& b) {
        Fraction s = add(a, b);
        if (s.isZero()) s.negative = a.isZero() && b.isZero() && a.negative && b.negative;
        return roundFraction(f, s);
    };
    switch (op) {
        case Operation::Add:
        case Operation::Subtract: {
            bool negB = d[1].negative != (op == Operation::Subtract);
            if (isInf(0) && isInf(1)) return d[0].negative == negB ? inf(negB) : invalid();
            if (isInf(0)) return inf(d[0].negative);
            if (isInf(1)) return inf(negB);
            Fraction b = valueOf(d[1]);
            b.negative = negB;
            return sum(valueOf(d[0]), b);
        }
        case Operation::Multiply: {
            bool negative = d[0].negative != d[1].negative;
            if ((isInf(0) && isZero(1)) || (isZero(0) && isInf(1))) return invalid();
            if (isInf(0) || isInf(1)) return inf(negative);
            Fraction p = multiply(valueOf(d[0]), valueOf(d[1]));
            p.negative = negative;
            return roundFraction(f, p);
        }
        case Operation::Divide: {
            bool negative = d[0].negative != d[1].negative;
            if ((isInf(0) && isInf(1)) || (isZero(0) && isZero(1))) return invalid();
            if (isInf(0)) return inf(negative);
            if (isInf(1)) return {negative ? f.signBit() : 0, r.flags};
            if (isZero(1)) {
                r.flags.divideByZero = true;
                return inf(negative);
            }
            Fraction q = divide(valueOf(d[0]), valueOf(d[1]));
            q.negative = negative;
            return roundFraction(f, q);
        }
        case Operation::SquareRoot: {
            if (isZero(0)) return {operands[0], r.flags};  // sqrt(-0) is -0
            if (d[0].negative) return invalid();
            if (isInf(0)) return inf(false);
            Fraction v = valueOf(d[0]);
            return roundMagnitude(f, false, {v.num, v.den, true});
        }
        case Operation::FusedMultiplyAdd: {
            bool negP = d[0].negative != d[1].negative;
            if ((isInf(0) && isZero(1)) || (isZero(0) && isInf(1))) return invalid();
            bool infP = isInf(0) || isInf(1);
            if (infP && isInf(2) && negP != d[2].negative) return invalid();
            if (infP) return inf(negP);
            if (isInf(2)) return inf(d[2].negative);
            Fraction p = multiply(valueOf(d[0]), valueOf(d[1]));
            p.negative = negP;
            return sum(p, valueOf(d[2]));
        }
    }
    throw std::logic_error("unknown operation");
}

// ----- decimal texts -----

// A decimal text as the program writes it: an optional '-', digits with at most one point, an
// optional exponent "e<int>"; "..." after the last digit marks digits that go on (the text is
// then the value cut after its last digit, towards zero).
struct DecimalText {
    bool negative = false;
    BigUint digits;
    int exponent = 0;     // the value is digits * 10^exponent
    int significant = 0;  // the digits from the first nonzero one to the last
    bool goesOn = false;
};

// Reads a decimal text; throws for anything else (a test failure).
inline DecimalText readDecimalText(std::string_view text) {
    DecimalText t;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        t.negative = true;
        ++i;
    }
    bool point = false;
    bool any = false;
    bool leading = true;
    int written = 0;
    unsigned chunk = 0;
    int inChunk = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point && text.substr(i, 3) != "...") {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Nine digits at a time into the integer, which grows only once for them.
            chunk = chunk * 10 + static_cast<unsigned>(c - '0');
            if (++inChunk == 9) {
                t.digits = t.digits * BigUint(1000000000u) + BigUint(chunk);
                chunk = 0;
                inChunk = 0;
            }
            if (point) --t.exponent;
            if (c != '0') leading = false;
            if (!leading) ++written;
            if (c != '0') t.significant = written;
            any = true;
        } else {
            break;
        }
    }
    if (inChunk > 0) t.digits = t.digits * powerOfTen(inChunk) + BigUint(chunk);
    if (text.substr(i, 3) == "...") {
        t.goesOn = true;
        i += 3;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
        int e = 0;
        bool digits = false;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            e = e * 10 + (text[i] - '0');
            digits = true;
        }
        if (!digits) throw std::invalid_argument("no exponent digits: " + std::string(text));
        t.exponent += negative ? -e : e;
    }
    if (!any || i != text.size())
        throw std::invalid_argument("not a decimal: " + std::string(text));
    return t;
}

inline Fraction fractionOf(const DecimalText& t) {
    return decimalFraction(t.negative, t.digits, t.exponent);
}

// Whether the text states the value: equal to it, or, for a text marked as going on, the value
// cut after the text's last digit towards zero, with something nonzero left over.
inline bool statesValue(const DecimalText& t, const Fraction& value) {
    Fraction written = fractionOf(t);
    if (!t.goesOn) return compareFractions(written, value) == 0;
    if (!value.isZero() && t.negative != value.negative && !t.digits.isZero()) return false;
    // written <= |value| < written + 10^exponent, and not equal
    Fraction magnitude = value;
    magnitude.negative = false;
    written.negative = false;
    Fraction next = add(written, decimalFraction(false, BigUint(1), t.exponent));
    return compareFractions(written, magnitude) < 0 && compareFractions(magnitude, next) < 0;
}

// The number of significant digits of the exact decimal expansion of a value with a finite one
// (num/den with den of the form 2^a 5^b after reduction); -1 when it does not end.
inline int significantDigitsOf(const Fraction& value) {
    if (value.isZero()) return 1;
    // den = 2^a 5^b rest: the expansion ends when rest divides num, after a and b places at most.
    BigUint den = value.den;
    int twos = 0;
    while (!den.bit(twos))
        ++twos;
    den = den >> twos;
    int fives = 0;
    for (auto [power, count] : {std::pair{1220703125u, 13}, std::pair{5u, 1}}) {  // 5^13, then 5
        for (;;) {
            BigUint reduced = den;
            if (reduced.divideSmall(power) != 0) break;
            den = reduced;
            fives += count;
        }
    }
    BigUint quotient;
    BigUint remainder;
    BigUint::divide(value.num, den, quotient, remainder);
    if (!remainder.isZero()) return -1;
    // value * 10^k = quotient * 2^(k - twos) * 5^(k - fives) for k = max(twos, fives).
    int k = twos > fives ? twos : fives;
    BigUint integer = (quotient * BigUint::power(5, k - fives)) << (k - twos);
    std::string digits = integer.decimal();
    return static_cast<int>(digits.find_last_not_of('0') + 1);
}

// ----- the interval of a value and its shortest decimal -----

// One end of the interval of reals that round to an encoding.
struct End {
    bool unbounded;  // the interval goes on to infinity on this side
    Fraction value;
    bool included;  // the end itself rounds to the encoding
};
struct Interval {
    End low;
    End high;
};

// The interval of a zero, a finite value or an infinity: its ends halfway to the neighbours (a
// neighbour beyond the largest finite value counted at the distance of the one below it), each
// included when it rounds to the encoding itself.
inline Interval intervalOf(const Layout& f, Uint128 bits) {
    Decoded d = decode(f, bits);
    auto end = [&](const Fraction& v) {
        Rounded r = roundFraction(f, v);
        return End{false, v, r.bits == bits};
    };
    auto half = [](const Fraction& a, const Fraction& b) {
        Fraction s = add(a, b);
        s.den = s.den * BigUint(2);
        return s;
    };
    if (d.kind == Class::Infinity) {
        Fraction largest = valueOf(decode(f, largestFinite(f)));
        Fraction below = valueOf(decode(f, nextDown(f, largestFinite(f)).bits));
        Fraction threshold = half(largest, add(largest, subtract(largest, below)));
        threshold.negative = d.negative;
        End near = end(threshold);
        End far{true, {}, false};
        return d.negative ? Interval{far, near} : Interval{near, far};
    }
    Fraction x = valueOf(d);
    if (d.significand == 0) {
        Fraction smallest = valueOf(decode(f, encode(f, d.negative, 1, f.quantumMin())));
        Fraction h = half(x, smallest);
        End zero = end(x);
        return d.negative ? Interval{end(h), zero} : Interval{zero, end(h)};
    }
    Fraction up = valueOf(decode(f, nextUp(f, bits).bits));
    Fraction down = valueOf(decode(f, nextDown(f, bits).bits));
    Uint128 largest = largestFinite(f);
    if ((bits & ~f.signBit()) == largest) {
        // The neighbour away from zero is the infinity: the end is at the same distance as the
        // one towards zero.
        if (d.negative) {
            down = subtract(x, subtract(up, x));
        } else {
            up = add(x, subtract(x, down));
        }
    }
    return {end(half(x, down)), end(half(x, up))};
}

// floor(log10 |v|) for a nonzero value.
inline int floorLog10(const Fraction& v) {
    int t = static_cast<int>((static_cast<long long>(v.num.bitLength()) - v.den.bitLength()) *
                             30103 / 100000);
    Fraction magnitude = v;
    magnitude.negative = false;
    while (compareFractions(magnitude, decimalFraction(false, BigUint(1), t)) < 0)
        --t;
    while (compareFractions(magnitude, decimalFraction(false, BigUint(1), t + 1)) >= 0)
        ++t;
    return t;
}

// The magnitudes of the ends of the interval of a finite nonzero value (both ends of one sign),
// the lower first.
inline std::pair<End, End> magnitudesOf(const Interval& in) {
    bool negative = in.high.value.negative || in.high.value.isZero();
    End low = negative ? in.high : in.low;
    End high = negative ? in.low : in.high;
    low.value.negative = high.value.negative = false;
    return {low, high};
}

// The decimals of the decade [10^t, 10^(t+1)) with `digits` digits are k * 10^(t-digits+1) for
// 10^(digits-1) <= k < 10^digits: the first and last k whose decimal lies between two (positive)
// ends, each included or not; false when there is none.
inline bool decadeRange(const End& low, const End& high, int t, int digits, BigUint& first,
                        BigUint& last) {
    Fraction unit = decimalFraction(false, BigUint(1), t - digits + 1);
    Fraction lowUnits = divide(low.value, unit);
    Fraction highUnits = divide(high.value, unit);
    BigUint rest;
    BigUint::divide(lowUnits.num, lowUnits.den, first, rest);
    if (!rest.isZero() || !low.included) first = first + BigUint(1);  // the first multiple in range
    BigUint::divide(highUnits.num, highUnits.den, last, rest);
    if (rest.isZero() && !high.included) {
        if (last.isZero()) return false;
        last = last - BigUint(1);
    }
    if (first < powerOfTen(digits - 1)) first = powerOfTen(digits - 1);
    if (powerOfTen(digits) - BigUint(1) < last) last = powerOfTen(digits) - BigUint(1);
    return compare(first, last) <= 0;
}

// Whether a decimal of at most `digits` significant digits lies in the interval of a finite
// nonzero value (both ends of one sign).
inline bool holdsDecimalOfDigits(const Interval& in, int digits) {
    auto [low, high] = magnitudesOf(in);
    if (low.value.isZero()) return true;  // 0 itself
    BigUint first;
    BigUint last;
    for (int t = floorLog10(low.value); t <= floorLog10(high.value); ++t) {
        if (decadeRange(low, high, t, digits, first, last)) return true;
    }
    return false;
}

// A decimal in the interval of a value, and whether its last digit (at the place of the
// `digits`-th significant one) is even.
struct NearDecimal {
    Fraction value;
    bool evenLastDigit;
};

// Of the decimals with `digits` significant digits in the interval of a finite nonzero value x
// (both ends of one sign, a decimal of that many digits among them), the nearest to x: one, or
// the two as near on either side of it. Every decade the interval meets is searched.
inline std::vector<NearDecimal> nearestDecimalsOfDigits(const Interval& in, const Fraction& x,
                                                        int digits) {
    auto [low, high] = magnitudesOf(in);
    Fraction magnitude = x;
    magnitude.negative = false;
    std::vector<NearDecimal> nearest;
    Fraction distance;
    BigUint first;
    BigUint last;
    for (int t = floorLog10(low.value); t <= floorLog10(high.value); ++t) {
        if (!decadeRange(low, high, t, digits, first, last)) continue;
        // The multiples of the unit just below and just above x, kept within [first, last].
        Fraction unit = decimalFraction(false, BigUint(1), t - digits + 1);
        Fraction units = divide(magnitude, unit);
        BigUint below;
        BigUint rest;
        BigUint::divide(units.num, units.den, below, rest);
        for (BigUint k : {below, below + BigUint(1)}) {
            if (k < first) k = first;
            if (last < k) k = last;
            NearDecimal d{decimalFraction(x.negative, k, t - digits + 1), !k.bit(0)};
            Fraction from = subtract(d.value, x);
            from.negative = false;
            const int order = nearest.empty() ? -1 : compareFractions(from, distance);
            if (order < 0) {
                nearest.assign(1, d);
                distance = from;
            } else if (order == 0 && compareFractions(d.value, nearest[0].value) != 0 &&
                       (nearest.size() == 1 || compareFractions(d.value, nearest[1].value) != 0)) {
                nearest.push_back(d);
            }
        }
    }
    return nearest;
}

}  // namespace realbits::testing::ieee
