#include "explain/explanation.h"

#include <algorithm>
#include <cmath>

#include "textio/numeric/decimal_digits.h"
#include "textio/numeric/exact.h"

namespace realbits::explain {
namespace {

using numeric::EncodingClass;
using numeric::Format;

constexpr double kLog10Of2 = 0.30102999566398120;

int bitLength(uint128 v) {
    int n = 0;
    for (; v != 0; v >>= 1)
        ++n;
    return n;
}

// "0x1.999999999999ap-4": the leading hexadecimal digit 1, the fraction's digits without trailing
// zeros, the binary exponent with its sign.
std::string hexadecimalFloat(bool negative, uint128 significand, int exponent) {
    std::string text = negative ? "-0x" : "0x";
    if (significand == 0) return text + "0p+0";
    const int length = bitLength(significand);
    const int leading = exponent + length - 1;
    uint128 fraction = significand - (uint128{1} << (length - 1));
    int bits = length - 1;
    const int pad = (4 - bits % 4) % 4;
    fraction <<= pad;
    bits += pad;
    text += '1';
    std::string digits;
    for (int shift = bits - 4; shift >= 0; shift -= 4)
        digits += "0123456789abcdef"[static_cast<int>(fraction >> shift) & 15];
    digits.erase(digits.find_last_not_of('0') + 1);
    if (!digits.empty()) text += '.' + digits;
    text += 'p';
    text += leading >= 0 ? "+" : "-";
    text += std::to_string(leading >= 0 ? leading : -leading);
    return text;
}

bool isCanonical(EncodingClass c) {
    return c == EncodingClass::Zero || c == EncodingClass::Subnormal ||
           c == EncodingClass::Normal || c == EncodingClass::Infinity;
}

bool isNaN(EncodingClass c) {
    return c == EncodingClass::QuietNaN || c == EncodingClass::SignallingNaN;
}

// An x87 encoding that no operation makes, refused as an operand (a pseudo-denormal counts by
// its value).
bool isInvalidEncoding(EncodingClass c) {
    return c == EncodingClass::Unnormal || c == EncodingClass::PseudoInfinity ||
           c == EncodingClass::PseudoNaN;
}

Neighbour neighbour(const Format& f, uint128 encoding, Decimal value) {
    Neighbour n;
    n.exists = true;
    n.encoding = encoding;
    n.kind = numeric::classify(f, encoding);
    if (n.kind != EncodingClass::Infinity) n.value = std::move(value);
    return n;
}

Rational rationalOf(bool negative, uint128 significand, long long exponent) {
    return binaryRational(negative, BigUnsigned(significand), exponent);
}

// The shortest decimal in the interval from low * 2^scale to high * 2^scale (ends included or
// not), nearest to x * 2^scale where several are as short, ties to the even last digit. The
// shortest are c * 10^k for the largest k that has a multiple in the interval; where the first of
// them is a power of ten, the multiples of 10^(k-1) just below it are as short (9 * 10^(k-1)
// beside 10^k) and may be nearer. No lower decade holds one as short: an interval spans less than
// a factor of ten.
Decimal shortestIn(uint128 low, uint128 x, uint128 high, long long scale, bool included) {
    // floor(units * 2^scale / 10^k), from the numeric module's powers of ten where they settle
    // it.
    auto floorOf = [&](uint128 units, long long k, bool& exact) {
        uint128 floor = 0;
        if (units != 0 &&
            numeric::floorOfScaled({units, static_cast<int>(scale)}, -k, floor, exact)) {
            return BigUnsigned(floor);
        }
        return floorScaled(exactly(rationalOf(false, units, scale)), 0, -k, exact);
    };
    auto range = [&](long long k, BigUnsigned& first, BigUnsigned& last) {
        bool exact = false;
        first = floorOf(low, k, exact);
        if (!exact || !included) first += BigUnsigned(1);
        last = floorOf(high, k, exact);
        if (exact && !included) {
            if (last.isZero()) return false;
            last -= BigUnsigned(1);
        }
        return compare(first, last) <= 0;
    };
    // The multiple of 10^k in [first, last] nearest to x, ties to the even one: floor(2x / 10^k)
    // tells which half x lies in.
    auto nearestAt = [&](long long k, const BigUnsigned& first, const BigUnsigned& last) {
        bool exact = false;
        BigUnsigned twice = floorOf(2 * x, k, exact);
        const bool upperHalf = twice.bit(0);
        BigUnsigned c = twice >> 1;
        if (upperHalf && (!exact || c.bit(0))) c += BigUnsigned(1);
        if (compare(c, first) < 0) c = first;
        if (compare(last, c) < 0) c = last;
        return c;
    };
    long long k = static_cast<long long>(
        std::floor(static_cast<double>(bitLength(high - low) - 1 + scale) * kLog10Of2));
    BigUnsigned first;
    BigUnsigned last;
    if (range(k, first, last)) {
        BigUnsigned f2;
        BigUnsigned l2;
        while (range(k + 1, f2, l2)) {
            ++k;
            first = f2;
            last = l2;
        }
    } else {
        do {
            --k;
        } while (!range(k, first, last));
    }
    BigUnsigned c = nearestAt(k, first, last);
    std::string digits = c.toDecimal();
    const std::string firstDigits = first.toDecimal();
    if (firstDigits[0] == '1' && firstDigits.find_first_not_of('0', 1) == std::string::npos) {
        // first = 10^(n-1): the multiples of 10^(k-1) below 10^n have n digits too.
        BigUnsigned below;
        BigUnsigned belowLast;
        if (range(k - 1, below, belowLast)) {
            BigUnsigned shortLast = first;
            shortLast.multiplyAdd(10, 0);
            shortLast -= BigUnsigned(1);
            if (compare(shortLast, belowLast) < 0) belowLast = shortLast;
            if (compare(below, belowLast) <= 0) {
                BigUnsigned c2 = nearestAt(k - 1, below, belowLast);
                // c2 * 10^(k-1) < c * 10^k: the lower one is nearer when x is below their
                // midpoint, (c2 + 10c) / 2 * 10^(k-1).
                BigUnsigned sum = c;
                sum.multiplyAdd(10, 0);
                sum += c2;
                bool exact = false;
                const int order = compare(floorOf(2 * x, k - 1, exact), sum);
                const bool lower = order < 0 || (order == 0 && exact && !c2.bit(0) && c.bit(0));
                if (lower) {
                    c = std::move(c2);
                    digits = c.toDecimal();
                    --k;
                }
            }
        }
    }
    Decimal d;
    d.digits = std::move(digits);
    const std::size_t kept = d.digits.find_last_not_of('0') + 1;
    d.exponent = static_cast<long long>(d.digits.size()) + k;
    d.digits.resize(kept);
    d.total = static_cast<long long>(kept);
    return d;
}

// The canonical encoding of the value of an x87 encoding that no operation makes.
uint128 canonicalTwin(const Format& f, bool negative, uint128 significand, int exponent) {
    while (significand != 0 && (significand >> f.fractionBits) == 0 &&
           exponent > f.subnormalExponent) {
        significand <<= 1;
        --exponent;
    }
    if (significand == 0) exponent = f.subnormalExponent;
    return numeric::encodeFinite(f, significand, exponent) | (negative ? f.signMask : 0);
}

// The neighbours, interval and shortest decimal of a finite value or an infinity.
void describeSurroundings(const Format& f, ValueFacts& v) {
    const uint128 sign = v.negative ? f.signMask : 0;
    const uint128 top = uint128{1} << f.fractionBits;  // the integer bit's weight in units
    const uint128 allOnes = (top << 1) - 1;            // the largest significand
    const int maxQuantum = f.maxExponent - f.fractionBits;
    if (v.kind == EncodingClass::Infinity) {
        // From halfway between the largest finite value and 2^(maxExponent + 1) on, decimals
        // overflow to the infinity; that point is a tie, which goes to the infinity too.
        const Decimal unit = digitsOfBinary(false, 1, maxQuantum - 1);
        Decimal threshold = times(unit, (allOnes << 1) | 1);
        threshold.negative = v.negative;
        Decimal largestValue = times(unit, allOnes << 1);
        largestValue.negative = v.negative;
        Neighbour largest = neighbour(f, numeric::encodeFinite(f, allOnes, maxQuantum) | sign,
                                      std::move(largestValue));
        End near{false, std::move(threshold), true};
        End far{true, {}, false};
        v.low = v.negative ? far : near;
        v.high = v.negative ? near : far;
        (v.negative ? v.up : v.down) = std::move(largest);
        v.shortest = v.negative ? "-inf" : "inf";
        return;
    }
    const int q = v.exponent;
    v.hasUlp = true;
    v.ulpExponent = q;
    Decimal halfUlp = digitsOfBinary(false, 1, q - 1);
    v.ulp = add(halfUlp, halfUlp);
    if (v.significand == 0) {
        Decimal smallest = v.ulp;
        v.up = neighbour(f, numeric::encodeFinite(f, 1, q), smallest);
        v.down = neighbour(f, numeric::encodeFinite(f, 1, q) | f.signMask, negated(smallest));
        End zero{false, v.value, true};
        End edge{false, halfUlp, true};
        edge.value.negative = v.negative;
        v.low = v.negative ? edge : zero;
        v.high = v.negative ? zero : edge;
        v.shortest = v.negative ? "-0" : "0";
        return;
    }
    Decimal magnitude = v.value;
    magnitude.negative = false;
    const uint128 s = v.significand;
    // Below the first value of a binade (but for the smallest normal one) the units are halved.
    const bool binadeStart = s == top && q > f.subnormalExponent;
    const bool included = (s & 1) == 0;
    Decimal away = add(magnitude, v.ulp);
    Decimal toward = subtract(magnitude, binadeStart ? halfUlp : v.ulp);
    Decimal awayEnd = add(magnitude, halfUlp);
    Decimal towardEnd = subtract(magnitude, binadeStart ? half(halfUlp) : halfUlp);
    const uint128 awayEncoding = numeric::encodeFinite(f, s + 1, q) | sign;
    const uint128 towardEncoding = (binadeStart ? numeric::encodeFinite(f, allOnes, q - 1)
                                                : numeric::encodeFinite(f, s - 1, q)) |
                                   sign;
    Neighbour awayNeighbour = neighbour(f, awayEncoding, away);
    Neighbour towardNeighbour = neighbour(f, towardEncoding, toward);
    if (v.negative) {
        awayNeighbour.value.negative = towardNeighbour.value.negative = true;
        awayEnd.negative = towardEnd.negative = true;
        v.down = std::move(awayNeighbour);
        v.up = std::move(towardNeighbour);
        v.low = {false, std::move(awayEnd), included};
        v.high = {false, std::move(towardEnd), included};
    } else {
        v.up = std::move(awayNeighbour);
        v.down = std::move(towardNeighbour);
        v.low = {false, std::move(towardEnd), included};
        v.high = {false, std::move(awayEnd), included};
    }
    // In units of 2^(q-2): x = 4s, the ends 4s + 2 and 4s - 2 (4s - 1 at a binade's start).
    Decimal shortest = shortestIn(4 * s - (binadeStart ? 1 : 2), 4 * s, 4 * s + 2, q - 2, included);
    shortest.negative = v.negative;
    v.shortest = toText(shortest);
}

// The significant digits of a decimal number and the exponent of its last one, for the numeric
// module's rounding.
numeric::DecimalDigits decimalDigits(const std::string& digits, long long exponent) {
    numeric::DecimalDigits d;
    const auto n = static_cast<long long>(digits.size());
    d.count = static_cast<int>(std::min<long long>(n, 38));
    for (int i = 0; i < d.count; ++i)
        d.leading =
            d.leading * 10 + static_cast<unsigned>(digits[static_cast<std::size_t>(i)] - '0');
    d.exponent = exponent + (n - d.count);
    d.exact = n <= 38;
    d.mantissa = digits;
    d.first = 0;
    d.significant = n;
    return d;
}

BigUnsigned fromHexadecimal(std::string_view digits) {
    BigUnsigned r;
    for (char c : digits) {
        const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        r.multiplyAdd(16, static_cast<std::uint64_t>(value));
    }
    return r;
}

Decimal wholeDecimal(bool negative, const std::string& digits, long long exponent) {
    Decimal d;
    d.negative = negative;
    d.digits = digits;
    d.exponent = digits.empty() ? 0 : exponent + static_cast<long long>(digits.size());
    d.total = static_cast<long long>(digits.size());
    return d;
}

// A number rounded to the format: its encoding, and for a decimal or hexadecimal float its exact
// value and the flags of its rounding.
struct Converted {
    uint128 encoding = 0;
    TypedFacts typed;
    Rational exact;  // of a decimal or hexadecimal float
};

Converted convert(const NumberText& number, const Format& f, const Options& options) {
    Converted c;
    c.typed.form = number.form;
    c.typed.text = std::string(number.text);
    const uint128 sign = number.negative ? f.signMask : 0;
    switch (number.form) {
        case NumberText::Form::Encoding:
            c.encoding = number.bits;
            break;
        case NumberText::Form::Infinity:
            c.encoding = numeric::infinityEncoding(f) | sign;
            break;
        case NumberText::Form::NaN:
            c.encoding = numeric::quietNaNEncoding(f) | sign;
            break;
        case NumberText::Form::Decimal: {
            c.typed.hasValue = true;
            c.typed.value = wholeDecimal(number.negative, number.digits, number.exponent);
            c.exact = decimalRational(number.negative, BigUnsigned::fromDecimal(number.digits),
                                      number.exponent);
            if (number.digits.empty()) {
                c.encoding = sign;
                break;
            }
            const numeric::DecimalRounding r =
                numeric::fromDecimal(f, decimalDigits(number.digits, number.exponent));
            c.encoding = r.encoding | sign;
            c.typed.flags.inexact = r.inexact;
            c.typed.flags.overflow = r.overflow;
            c.typed.flags.underflow = r.underflow;
            break;
        }
        case NumberText::Form::HexadecimalFloat: {
            c.typed.hasValue = true;
            c.exact =
                binaryRational(number.negative, fromHexadecimal(number.digits), number.exponent);
            const ExactReal exact = exactly(c.exact);
            c.typed.value = decimalOf(exact, options.unendingDigits());
            c.typed.value.negative = number.negative;
            const Rounding r = roundToFormat(f, exact, number.negative);
            c.encoding = r.encoding;
            c.typed.flags = r.flags;
            break;
        }
    }
    return c;
}

// The error in ulps of a typed decimal D * 10^k stored as s * 2^q: (s * 2^q - D * 10^k) / 2^q =
// s - D * 2^-q * 10^k, in decimal from the digits of 2^-q (which digitsOfBinary keeps: they come
// back for every value of a binade and for every subnormal), where D has at most 38 digits.
// Returns false where it does not apply.
bool errorInUlpsOfDecimal(const numeric::ExactValue& v, const NumberText& number, Decimal& out) {
    if (number.form != NumberText::Form::Decimal || number.digits.empty() ||
        number.digits.size() > 38) {
        return false;
    }
    uint128 digits = 0;
    for (const char c : number.digits)
        digits = digits * 10 + static_cast<unsigned>(c - '0');
    Decimal typedInUlps = times(digitsOfBinary(number.negative, 1, -v.exponent), digits);
    typedInUlps.exponent += number.exponent;
    out = subtract(digitsOfBinary(v.negative, v.significand, 0), typedInUlps);
    return true;
}

// The errors of a rounded value against the exact one: rounded - exact, its ratio to the exact
// value (where that is not 0) and to the ulp 2^ulpExponent.
struct Errors {
    Decimal error;
    bool hasRelative = false;
    Decimal relative;
    Decimal inUlps;
};

Errors errorsOf(const ExactReal& rounded, const ExactReal& exact, int ulpExponent,
                const Options& options) {
    // rounded is a rational; exact is c + root * sqrt(y) with c = 0 where it is a root.
    Errors e;
    const long long cutAt = options.unendingDigits();
    ExactReal error =
        exact.root == 0 ? exactly(rounded.c - exact.c) : ExactReal{rounded.c, -exact.root, exact.y};
    e.error = decimalOf(error, cutAt);
    const Rational ulp = binaryRational(false, BigUnsigned(1), ulpExponent);
    if (exact.root == 0) {
        e.inUlps = decimalOf(exactly(error.c / ulp), cutAt);
        if (!exact.c.isZero()) {
            e.hasRelative = true;
            e.relative = decimalOf(exactly(error.c / exact.c), cutAt);
        }
    } else {
        // (R - sqrt(y)) / 2^u = R / 2^u - sqrt(y / 4^u), and (R - sqrt(y)) / sqrt(y) =
        // sqrt(R^2 / y) - 1.
        e.inUlps = decimalOf({rounded.c / ulp, -1, exact.y / (ulp * ulp)}, cutAt);
        Rational one = binaryRational(false, BigUnsigned(1), 0);
        e.hasRelative = true;
        e.relative = decimalOf({-one, 1, (rounded.c * rounded.c) / exact.y}, cutAt);
    }
    return e;
}

ExactReal valueOfEncoding(const Format& f, uint128 encoding) {
    const numeric::ExactValue v = numeric::exactValue(f, encoding);
    return exactly(rationalOf(v.negative, v.significand, v.exponent));
}

// The error of a typed decimal or hexadecimal float whose stored value (`stored`, exactly) is
// finite: stored - typed, exactly (the two decimals subtracted digit by digit), and its ratios
// to the typed value and to the ulp.
void describeError(const Format& f, const NumberText& number, Converted& c, const Decimal& stored,
                   const Options& options) {
    TypedFacts& t = c.typed;
    if (!t.hasValue) return;
    t.hasError = true;
    t.error = subtract(stored, t.value);
    const numeric::ExactValue v = numeric::exactValue(f, c.encoding);
    const Rational error = rationalOf(v.negative, v.significand, v.exponent) - c.exact;
    if (!errorInUlpsOfDecimal(v, number, t.errorInUlps)) {
        const Rational ulp = binaryRational(false, BigUnsigned(1), v.exponent);
        t.errorInUlps = decimalOf(exactly(error / ulp), options.unendingDigits());
    }
    if (!c.exact.isZero()) {
        t.hasRelativeError = true;
        t.relativeError = decimalOf(exactly(error / c.exact), options.unendingDigits());
    }
}

// The operation on the operands' encodings, as IEEE 754 defines it: an x87 encoding that no
// operation makes gives the quiet NaN of no payload whatever the other operands; otherwise a NaN
// operand gives that NaN made quiet (the first one), an invalid operation the quiet NaN of no
// payload, and anything else the exact result rounded to nearest, ties to even.
void operate(const Format& f, OperationFacts& op, const Options& options, uint128& result) {
    struct Operand {
        EncodingClass kind;
        bool negative;
        bool infinite;
        bool zero;
        Rational value;
    };
    std::vector<Operand> x;
    for (const OperandFacts& o : op.operands) {
        Operand a{o.kind,
                  (o.encoding & f.signMask) != 0,
                  o.kind == EncodingClass::Infinity,
                  o.kind == EncodingClass::Zero,
                  {}};
        if (numeric::hasValue(o.kind)) {
            const numeric::ExactValue v = numeric::exactValue(f, o.encoding);
            a.value = rationalOf(v.negative, v.significand, v.exponent);
            a.zero = v.significand == 0;
        }
        x.push_back(std::move(a));
    }
    Flags& flags = op.flags;
    bool invalidEncoding = false;
    for (const Operand& a : x) {
        flags.invalid = flags.invalid || a.kind == EncodingClass::SignallingNaN;
        invalidEncoding = invalidEncoding || isInvalidEncoding(a.kind);
    }
    auto nan = [&](uint128 encoding) {
        op.exactKind = OperationFacts::Exact::NaN;
        result = encoding;
    };
    auto invalid = [&] {
        flags.invalid = true;
        nan(numeric::quietNaNEncoding(f));
    };
    auto infinity = [&](bool negative) {
        op.exactKind = OperationFacts::Exact::Infinity;
        op.exactNegative = negative;
        result = numeric::infinityEncoding(f) | (negative ? f.signMask : 0);
    };
    if (invalidEncoding) return invalid();
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (isNaN(x[i].kind)) return nan(op.operands[i].encoding | f.quietBit);
    }

    ExactReal exact;
    bool negativeZero = false;
    // A sum's zero is -0 only when both terms are zeros of that sign.
    auto sum = [&](const Rational& a, bool aZero, const Rational& b, bool bZero) {
        exact = exactly(a + b);
        negativeZero = aZero && bZero && a.negative && b.negative;
    };
    switch (op.operation) {
        case Operation::None:
            return;
        case Operation::Add:
        case Operation::Subtract: {
            const bool negativeB = x[1].negative != (op.operation == Operation::Subtract);
            if (x[0].infinite && x[1].infinite && x[0].negative != negativeB) return invalid();
            if (x[0].infinite) return infinity(x[0].negative);
            if (x[1].infinite) return infinity(negativeB);
            Rational b = x[1].value;
            b.negative = negativeB;
            sum(x[0].value, x[0].zero, b, x[1].zero);
            break;
        }
        case Operation::Multiply: {
            const bool negative = x[0].negative != x[1].negative;
            if ((x[0].infinite && x[1].zero) || (x[0].zero && x[1].infinite)) return invalid();
            if (x[0].infinite || x[1].infinite) return infinity(negative);
            exact = exactly(x[0].value * x[1].value);
            negativeZero = negative;
            break;
        }
        case Operation::Divide: {
            const bool negative = x[0].negative != x[1].negative;
            if ((x[0].infinite && x[1].infinite) || (x[0].zero && x[1].zero)) return invalid();
            if (x[0].infinite) return infinity(negative);
            if (x[1].zero) {
                flags.divideByZero = true;
                return infinity(negative);
            }
            if (x[1].infinite) {
                exact = exactly(Rational{});
            } else {
                exact = exactly(x[0].value / x[1].value);
            }
            negativeZero = negative;
            break;
        }
        case Operation::SquareRoot: {
            if (x[0].zero) {
                exact = exactly(Rational{});
                negativeZero = x[0].negative;  // sqrt(-0) is -0
                break;
            }
            if (x[0].negative) return invalid();
            if (x[0].infinite) return infinity(false);
            exact = squareRootOf(x[0].value);
            break;
        }
        case Operation::FusedMultiplyAdd: {
            const bool negativeProduct = x[0].negative != x[1].negative;
            if ((x[0].infinite && x[1].zero) || (x[0].zero && x[1].infinite)) return invalid();
            const bool infiniteProduct = x[0].infinite || x[1].infinite;
            if (infiniteProduct && x[2].infinite && negativeProduct != x[2].negative) {
                return invalid();
            }
            if (infiniteProduct) return infinity(negativeProduct);
            if (x[2].infinite) return infinity(x[2].negative);
            Rational product = x[0].value * x[1].value;
            product.negative = negativeProduct;
            sum(product, x[0].zero || x[1].zero, x[2].value, x[2].zero);
            break;
        }
    }
    op.exactKind = OperationFacts::Exact::Finite;
    op.exact = decimalOf(exact, options.unendingDigits());
    op.exactNegative = signOf(exact) < 0 || (signOf(exact) == 0 && negativeZero);
    const Rounding rounding = roundToFormat(f, exact, negativeZero);
    result = rounding.encoding;
    flags.inexact = rounding.flags.inexact;
    flags.underflow = rounding.flags.underflow;
    flags.overflow = rounding.flags.overflow;
    if (rounding.flags.overflow) return;
    op.hasError = true;
    const numeric::ExactValue r = numeric::exactValue(f, result);
    Errors e = errorsOf(valueOfEncoding(f, result), exact, r.exponent, options);
    op.error = std::move(e.error);
    op.hasRelativeError = e.hasRelative;
    op.relativeError = std::move(e.relative);
    op.errorInUlps = std::move(e.inUlps);
}

}  // namespace

std::string_view operationName(Operation operation) {
    switch (operation) {
        case Operation::None:
            return "";
        case Operation::Add:
            return "addition";
        case Operation::Subtract:
            return "subtraction";
        case Operation::Multiply:
            return "multiplication";
        case Operation::Divide:
            return "division";
        case Operation::SquareRoot:
            return "square root";
        case Operation::FusedMultiplyAdd:
            return "fused multiply-add";
    }
    return "";
}

ValueFacts factsOf(const Format& f, uint128 encoding) {
    ValueFacts v;
    v.format = &f;
    v.encoding = encoding;
    v.kind = numeric::classify(f, encoding);
    v.fields = numeric::fieldsOf(f, encoding);
    v.negative = v.fields.sign;
    v.hasValue = numeric::hasValue(v.kind);
    v.canonical = isCanonical(v.kind);
    if (v.hasValue) {
        const numeric::ExactValue exact = numeric::exactValue(f, encoding);
        v.significand = exact.significand;
        v.exponent = exact.exponent;
        if (v.canonical && exact.significand != 0) {
            // x = 2s * 2^(q-1): from the half ulp's digits, which the surroundings need too.
            v.value = times(digitsOfBinary(false, 1, exact.exponent - 1), 2 * exact.significand);
            v.value.negative = v.negative;
        } else {
            v.value = digitsOfBinary(v.negative, exact.significand, exact.exponent);
        }
        v.hexadecimal = hexadecimalFloat(v.negative, exact.significand, exact.exponent);
    } else if (v.kind == EncodingClass::Infinity) {
        v.hexadecimal = v.negative ? "-inf" : "inf";
    } else if (isNaN(v.kind)) {
        v.hexadecimal = v.negative ? "-nan" : "nan";
        v.payload = numeric::nanPayload(f, encoding);
    }
    if (v.kind == EncodingClass::PseudoNaN) v.payload = numeric::nanPayload(f, encoding);
    if (v.canonical) describeSurroundings(f, v);
    if (v.hasValue && !v.canonical) {
        v.hasCanonicalTwin = true;
        v.canonicalTwin = canonicalTwin(f, v.negative, v.significand, v.exponent);
    }
    return v;
}

bool fitsFormat(const ValueText& value, const Format& f) {
    return std::all_of(value.operands.begin(), value.operands.end(), [&](const NumberText& n) {
        return n.form != NumberText::Form::Encoding || n.width == f.encodingBits;
    });
}

Explanation explain(std::string_view input, const ValueText& value, const Format& f,
                    const Options& options) {
    Explanation e;
    e.input = std::string(input);
    e.format = &f;
    if (value.operation == Operation::None) {
        Converted c = convert(value.operands[0], f, options);
        e.isTyped = c.typed.form != NumberText::Form::Encoding;
        e.value = factsOf(f, c.encoding);
        if (e.value.hasValue) {
            describeError(f, value.operands[0], c, e.value.value, options);
        }
        e.typed = std::move(c.typed);
        return e;
    }
    e.isOperation = true;
    OperationFacts& op = e.operation;
    op.operation = value.operation;
    for (const NumberText& number : value.operands) {
        Converted c = convert(number, f, options);
        OperandFacts o;
        o.encoding = c.encoding;
        o.kind = numeric::classify(f, c.encoding);
        if (numeric::hasValue(o.kind)) {
            const numeric::ExactValue v = numeric::exactValue(f, c.encoding);
            o.value = digitsOfBinary(v.negative, v.significand, v.exponent);
            if (options.operandErrors) describeError(f, number, c, o.value, options);
        }
        o.typed = std::move(c.typed);
        op.operands.push_back(std::move(o));
    }
    uint128 result = 0;
    operate(f, op, options, result);
    e.value = factsOf(f, result);
    return e;
}

}  // namespace realbits::explain
