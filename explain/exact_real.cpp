/*
 * Computes with rationals and single square roots without rounding, then turns a result into a
 * floor, decimal digits or an encoding. The operators build fractions without reducing them and
 * leave powers of two and ten in their own counters until an integer is needed. Endless expansions
 * and roundings share one method: decimalOf and roundToFormat guess a scale from a rough
 * logarithm, take floorScaled at it, and correct the scale until the floor has the size wanted.
 * The floating-point estimates thus choose only where a search starts, not a digit or bit of the
 * result.
 */
#include "explain/exact_real.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace realbits::explain {
namespace {

constexpr double kLog10Of2 = 0.30102999566398120;

// |r| * 2^two * 10^ten as a fraction of integers.
void materialize(const Rational& r, long long two, long long ten, BigUnsigned& num,
                 BigUnsigned& den) {
    // Negative powers go to the denominator, so that both parts stay integers: 3 * 10^-2 gives
    // fives = twos = -2 and the fraction 3/100.
    num = r.num;
    den = r.den;
    // 2^t * 10^u = 2^(t + u) * 5^u
    const long long fives = r.ten + ten;
    const long long twos = r.two + two + fives;
    if (fives > 0) num.multiplyByPowerOfFive(fives);
    if (fives < 0) den.multiplyByPowerOfFive(-fives);
    if (twos > 0) num <<= twos;
    if (twos < 0) den <<= -twos;
}

// floor(log10 |r|) within one or two, for r nonzero.
double approximateLog10(const Rational& r) {
    // Each bit length is within one of the integer's log2, so the fraction's logarithm is off by
    // less than one bit. For 1/3 this gives (1 - 2) * 0.301 = -0.301, where log10 is -0.477;
    // callers correct the difference.
    return static_cast<double>(r.num.bitLength() - r.den.bitLength() + r.two) * kLog10Of2 +
           static_cast<double>(r.ten);
}

// Whether d divides n.
bool divides(const BigUnsigned& d, const BigUnsigned& n) {
    BigUnsigned quotient;
    BigUnsigned remainder;
    divide(n, d, quotient, remainder);
    return remainder.isZero();
}

// n * 2^twos * 5^fives. A negative power is skipped, not divided out, so callers pass counts of
// zero or more.
BigUnsigned scaledBy(BigUnsigned n, long long twos, long long fives) {
    if (fives > 0) n.multiplyByPowerOfFive(fives);
    if (twos > 0) n <<= twos;
    return n;
}

// The sign of sc * cn + root * sqrt(z) for integers cn >= 0 and a fraction z = zn / zd >= 0.
int signOfSum(int sc, const BigUnsigned& cn, int root, const BigUnsigned& zn,
              const BigUnsigned& zd) {
    // A zero term loses its sign, so that the other one alone decides.
    if (cn.isZero()) sc = 0;
    if (zn.isZero()) root = 0;
    if (sc == 0 || root == 0 || sc == root) return sc != 0 ? sc : root;
    // cn^2 against z
    const int c = compare(cn * cn * zd, zn);
    // With opposite signs the larger magnitude wins, and squaring keeps the order of magnitudes.
    // For 3 - sqrt(8), 9 > 8 gives the sign of the 3.
    return c > 0 ? sc : (c < 0 ? root : 0);
}

}  // namespace

Rational binaryRational(bool negative, BigUnsigned significand, long long exponent) {
    Rational r;
    r.negative = negative;
    r.num = std::move(significand);
    r.two = exponent;
    return r;
}

Rational decimalRational(bool negative, BigUnsigned digits, long long exponent) {
    Rational r;
    r.negative = negative;
    r.num = std::move(digits);
    r.ten = exponent;
    return r;
}

Rational operator-(Rational a) {
    a.negative = !a.negative;
    return a;
}

Rational operator+(const Rational& a, const Rational& b) {
    // Passing a zero by keeps its exponents from lowering the common scale and lengthening the
    // other integer.
    if (b.isZero()) return a;
    if (a.isZero()) return b;
    Rational r;
    // The smaller exponents become those of the sum, so that both operands reach them by
    // multiplication alone: 3 * 10^1 + 5 * 10^-1 becomes (300 + 5) * 10^-1.
    r.two = std::min(a.two, b.two);
    r.ten = std::min(a.ten, b.ten);
    auto aligned = [&](const Rational& x, const BigUnsigned& otherDen) {
        const long long fives = x.ten - r.ten;
        return scaledBy(x.num * otherDen, x.two - r.two + fives, fives);
    };
    BigUnsigned x = aligned(a, b.den);
    BigUnsigned y = aligned(b, a.den);
    r.den = a.den * b.den;
    if (a.negative == b.negative) {
        r.negative = a.negative;
        r.num = std::move(x);
        r.num += y;
    } else if (compare(x, y) >= 0) {
        // The smaller magnitude is taken from the larger, whose sign the result gets. Equal ones
        // leave num 0 with a's sign, which isZero does not look at.
        r.negative = a.negative;
        r.num = std::move(x);
        r.num -= y;
    } else {
        r.negative = b.negative;
        r.num = std::move(y);
        r.num -= x;
    }
    return r;
}

Rational operator-(const Rational& a, const Rational& b) {
    return a + -b;
}

Rational operator*(const Rational& a, const Rational& b) {
    Rational r;
    r.negative = a.negative != b.negative;
    r.num = a.num * b.num;
    r.den = a.den * b.den;
    r.two = a.two + b.two;
    r.ten = a.ten + b.ten;
    return r;
}

Rational operator/(const Rational& a, const Rational& b) {
    assert(!b.isZero());
    Rational r;
    r.negative = a.negative != b.negative;
    r.num = a.num * b.den;
    r.den = a.den * b.num;
    r.two = a.two - b.two;
    r.ten = a.ten - b.ten;
    return r;
}

ExactReal exactly(Rational r) {
    return {std::move(r), 0, {}};
}

ExactReal squareRootOf(const Rational& r) {
    // sqrt(n/d * 2^t * 10^u) = sqrt(n/d * 2^(t mod 2) * 10^(u mod 2)) * 2^(t div 2) * 10^(u div 2),
    // a rational when n * 2^(t mod 2) * 10^(u mod 2) * d is a square.
    const long long t = r.two - (r.two & 1);
    // The low bit is 1 for odd negative exponents too, so t and u are even and their halves whole:
    // -3 gives t = -4.
    const long long u = r.ten - (r.ten & 1);
    // sqrt(n / d) = sqrt(n * d) / d, so one integer root is enough. For 2 * 2^-3, inner is 4, root
    // is 2, and the result is 2 * 2^-2 = 1/2.
    BigUnsigned inner = scaledBy(r.num, (r.two & 1) + (r.ten & 1), r.ten & 1) * r.den;
    BigUnsigned root = squareRoot(inner);
    if (root * root == inner) {
        Rational s;
        s.num = std::move(root);
        s.den = r.den;
        s.two = t / 2;
        s.ten = u / 2;
        return exactly(std::move(s));
    }
    return {Rational{}, 1, r};
}

int signOf(const ExactReal& v) {
    const int sc = v.c.isZero() ? 0 : (v.c.negative ? -1 : 1);
    if (v.root == 0 || v.y.isZero()) return sc;
    // c + root * sqrt(y) = (cn + root * sqrt(y * cd^2)) / cd
    BigUnsigned cn;
    BigUnsigned cd;
    materialize(v.c, 0, 0, cn, cd);
    BigUnsigned yn;
    BigUnsigned yd;
    materialize(v.y, 0, 0, yn, yd);
    return signOfSum(sc, cn, v.root, yn * cd * cd, yd);
}

BigUnsigned floorScaled(const ExactReal& v, long long two, long long ten, bool& exact) {
    BigUnsigned quotient;
    BigUnsigned remainder;
    if (v.root == 0 || v.y.isZero()) {
        // num / den * 2^twos * 5^fives: a power of two below 1 taken from the numerator by a
        // shift (the floor of a floor is the floor), so that only den and a power of five divide.
        const long long fives = v.c.ten + ten;
        const long long twos = v.c.two + two + fives;
        BigUnsigned num = v.c.num;
        BigUnsigned den = v.c.den;
        if (fives > 0) num.multiplyByPowerOfFive(fives);
        if (fives < 0) den.multiplyByPowerOfFive(-fives);
        exact = true;
        if (twos >= 0) {
            num <<= twos;
        } else {
            // The bits to be shifted out are tested first, since the later remainder does not show
            // them: 7/3 * 2^-1 shifts 7 to 3 and divides by 3 with nothing left, yet 7/6 is not 1.
            BigUnsigned dropped = num;
            dropped.keepLowBits(-twos);
            exact = dropped.isZero();
            num >>= -twos;
        }
        if (den == BigUnsigned(1)) return num;
        divide(num, den, quotient, remainder);
        exact = exact && remainder.isZero();
        return quotient;
    }
    BigUnsigned cn;
    BigUnsigned cd;
    materialize(v.c, two, ten, cn, cd);
    // v * S = (sc * cn + root * sqrt(z)) / cd with z = y * S^2 * cd^2.
    BigUnsigned zn;
    BigUnsigned zd;
    // Under the root the scale counts squared, hence both exponents twice.
    materialize(v.y, 2 * two, 2 * ten, zn, zd);
    zn = zn * cd * cd;
    int sc = v.c.isZero() ? 0 : (v.c.negative ? -1 : 1);
    int root = v.root;
    // Turning both signs round gives |v| and keeps the subtractions below from going under 0.
    if (signOfSum(sc, cn, root, zn, zd) < 0) {
        sc = -sc;
        root = -root;
    }
    // Now sc * cn + root * sqrt(z) >= 0; its floor from floor(sqrt(z)) = floor(sqrt(floor(z))).
    divide(zn, zd, quotient, remainder);
    BigUnsigned s = squareRoot(quotient);
    const bool rootExact = remainder.isZero() && s * s == quotient;
    BigUnsigned whole;
    if (root > 0) {
        whole = sc < 0 ? s - cn : s + cn;
    } else {
        // cn - ceil(sqrt(z)), with sc > 0 here
        whole = cn - s;
        // A root that is not whole takes one more: 5 - sqrt(8) has s = 2 and the floor 5 - 2 - 1 =
        // 2.
        if (!rootExact) whole -= BigUnsigned(1);
    }
    divide(whole, cd, quotient, remainder);
    exact = rootExact && remainder.isZero();
    return quotient;
}

bool decimalEnds(const ExactReal& v) {
    // A root still present is taken as irrational; squareRootOf has already turned the rational
    // ones into fractions.
    if (v.root != 0 && !v.y.isZero()) return false;
    BigUnsigned den = v.c.den;
    long long twos = 0;
    while (!den.bit(twos))
        ++twos;
    den >>= twos;
    for (std::uint32_t five : {1220703125u, 5u}) {  // 5^13, then 5
        for (;;) {
            BigUnsigned reduced = den;
            if (reduced.divideSmall(five) != 0) break;
            den = std::move(reduced);
        }
    }
    // Fractions are not reduced, so what is left of den may still cancel: 6/30 leaves 3, which
    // divides 6, and 0.2 ends; 7/30 does not.
    return divides(den, v.c.num);
}

Decimal decimalOf(const ExactReal& v, long long cutAt) {
    Decimal d;
    const int sign = signOf(v);
    d.negative = sign < 0;
    if (sign == 0) return d;
    if (decimalEnds(v)) {
        // v = Q / (2^a 5^b) * 2^two * 10^ten with Q an integer: Q * 2^(two - a) * 5^-b * 10^ten.
        BigUnsigned den = v.c.den;
        long long a = 0;
        while (!den.bit(a))
            ++a;
        den >>= a;
        long long b = 0;
        for (;;) {
            BigUnsigned reduced = den;
            if (reduced.divideSmall(5) != 0) break;
            den = std::move(reduced);
            ++b;
        }
        // decimalEnds has shown that the rest of den divides num. 3/40 gives a = 3, b = 1 and q =
        // 3; 3 * 2^-2 is 0.75, and one place further left 0.075.
        BigUnsigned q = v.c.num;
        if (compare(den, BigUnsigned(1)) != 0) {
            BigUnsigned remainder;
            divide(v.c.num, den, q, remainder);
        }
        // 5^-b = 2^b * 10^-b: the digits of Q * 2^(two - a + b), the point b places further left.
        d.exponent = numeric::allDigits(q, v.c.two - a + b, d.digits) + v.c.ten - b;
        d.total = static_cast<long long>(d.digits.size());
        return d;
    }
    // The first cutAt digits: floor(|v| * 10^b) with exactly that many digits.
    double estimate = approximateLog10(v.c);
    if (v.root != 0) {
        const double rootLog = approximateLog10(v.y) / 2;
        estimate = v.c.isZero() ? rootLog : std::max(estimate, rootLog);
    }
    // For 1/3 and cutAt 3 the estimate is -0.301, b is 3 and the floor 333. cutAt must be at least
    // 1, since a nonzero floor has at least one digit.
    long long b = cutAt - 1 - static_cast<long long>(std::floor(estimate));
    long long step = 8;
    for (;;) {
        bool exact = false;
        BigUnsigned f = floorScaled(v, 0, b, exact);
        // c and the root may nearly cancel and leave a value far below the estimate; doubling
        // steps reach a nonzero floor quickly.
        if (f.isZero()) {
            b += step;
            step *= 2;
            continue;
        }
        std::string digits = f.toDecimal();
        const auto length = static_cast<long long>(digits.size());
        if (length != cutAt) {
            // A nonzero floor shows the true magnitude, so this one shift gives the right length
            // in the next round.
            b += cutAt - length;
            continue;
        }
        d.digits = std::move(digits);
        d.exponent = cutAt - b;
        d.ends = false;
        d.complete = false;
        d.total = -1;
        return d;
    }
}

Rounding roundToFormat(const numeric::Format& f, const ExactReal& v, bool negativeZero) {
    Rounding r{};
    const int sign = signOf(v);
    if (sign == 0) {
        r.encoding = negativeZero ? f.signMask : 0;
        return r;
    }
    const uint128 signBit = sign < 0 ? f.signMask : 0;
    // t = floor(log2 |v|): floor(|v| / 2^t) is 1.
    double estimate = approximateLog10(v.c);
    if (v.root != 0) estimate = approximateLog10(v.y) / 2;
    auto t = static_cast<long long>(std::floor(estimate / kLog10Of2));
    for (;;) {
        bool exact = false;
        BigUnsigned units = floorScaled(v, -t, 0, exact);
        // A floor of 0 means that t is too high; more than one bit means it is too low by the
        // extra bits.
        if (units.isZero()) {
            t -= 1;
            continue;
        }
        t += units.bitLength() - 1;
        if (units.bitLength() == 1) break;
    }
    if (t > f.maxExponent) {
        r.encoding = numeric::infinityEncoding(f) | signBit;
        r.flags.overflow = r.flags.inexact = true;
        return r;
    }
    // q is the exponent of the last significand bit. Holding it at the bottom of the range lets
    // subnormal values lose leading bits instead.
    const long long q = std::max<long long>(t, f.minExponent) - f.fractionBits;
    bool exact = false;
    // In half units of the last place, the floor holds the significand and one guard bit, and
    // exact tells whether anything lies below them.
    const BigUnsigned halves = floorScaled(v, 1 - q, 0, exact);
    uint128 significand = halves.low128() >> 1;
    const bool guard = halves.bit(0);
    r.flags.inexact = guard || !exact;
    // Up above the half, or at the half from an odd significand. 65520 in binary16 has q = 5 and
    // halves = 4095, so 2047 goes up to 2048, and 2048 * 2^5 = 65536 is past the largest finite
    // value.
    if (guard && (!exact || (significand & 1) != 0)) ++significand;
    r.encoding = numeric::encodeFinite(f, significand, static_cast<int>(q));
    if (r.encoding == numeric::infinityEncoding(f)) r.flags.overflow = r.flags.inexact = true;
    // t dates from before the rounding, so a tiny value that rounds up to the smallest normal one
    // still underflows.
    r.flags.underflow = t < f.minExponent && r.flags.inexact;
    r.encoding |= signBit;
    return r;
}

}  // namespace realbits::explain
