#include "textio/numeric/exact.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "textio/numeric/big_unsigned.h"
#include "textio/numeric/decimal_words.h"
#include "textio/numeric/digit_text.h"

namespace realbits::numeric {
namespace {

using u64 = std::uint64_t;
using u128 = uint128;

// ----- unsigned numbers of N 64-bit limbs, least significant first -----

template <int N>
struct Fixed {
    std::array<u64, N> w{};

    static constexpr Fixed of(u128 v) {
        Fixed r;
        r.w[0] = static_cast<u64>(v);
        if constexpr (N > 1) r.w[1] = static_cast<u64>(v >> 64);
        return r;
    }
    static constexpr Fixed powerOfTwo(int exponent) {
        Fixed r;
        if (exponent >= 0 && exponent < N * 64) r.w[exponent / 64] = u64{1} << (exponent % 64);
        return r;
    }
    constexpr bool isZero() const {
        for (u64 limb : w) {
            if (limb != 0) return false;
        }
        return true;
    }
    constexpr int bitLength() const {
        for (int i = N - 1; i >= 0; --i) {
            if (w[i] != 0) return i * 64 + 64 - std::countl_zero(w[i]);
        }
        return 0;
    }
    // The 128 bits from bit `shift` up.
    constexpr u128 bitsFrom(int shift) const {
        assert(shift >= 0);
        int limb = shift / 64;
        int bit = shift % 64;
        auto at = [&](int i) { return i < N ? w[i] : u64{0}; };
        u64 low = at(limb);
        u64 high = at(limb + 1);
        if (bit != 0) {
            low = (low >> bit) | (high << (64 - bit));
            high = (high >> bit) | (at(limb + 2) << (64 - bit));
        }
        return (static_cast<u128>(high) << 64) | low;
    }
    // The bits below `count`.
    constexpr Fixed lowBits(int count) const {
        Fixed r = *this;
        for (int i = 0; i < N; ++i) {
            int below = count - i * 64;
            if (below <= 0) {
                r.w[i] = 0;
            } else if (below < 64) {
                r.w[i] &= (u64{1} << below) - 1;
            }
        }
        return r;
    }
};

template <int N>
constexpr int compare(const Fixed<N>& a, const Fixed<N>& b) {
    for (int i = N - 1; i >= 0; --i) {
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

template <int N>
constexpr Fixed<N> operator+(const Fixed<N>& a, const Fixed<N>& b) {
    Fixed<N> r;
    u64 carry = 0;
    for (int i = 0; i < N; ++i) {
        u128 sum = static_cast<u128>(a.w[i]) + b.w[i] + carry;
        r.w[i] = static_cast<u64>(sum);
        carry = static_cast<u64>(sum >> 64);
    }
    return r;
}

// The full product of an A-limb and a B-limb number, in R limbs (R >= A + B).
template <int R, int A, int B>
constexpr Fixed<R> multiply(const Fixed<A>& a, const Fixed<B>& b) {
    Fixed<R> r;
    for (int i = 0; i < A; ++i) {
        u64 carry = 0;
        for (int j = 0; j < B; ++j) {
            u128 t = static_cast<u128>(a.w[i]) * b.w[j] + r.w[i + j] + carry;
            r.w[i + j] = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        r.w[i + B] = carry;
    }
    return r;
}

template <int R, int A>
constexpr Fixed<R> widen(const Fixed<A>& a) {
    Fixed<R> r;
    for (int i = 0; i < A; ++i)
        r.w[i] = a.w[i];
    return r;
}

// ----- powers of ten -----

// 10^(20a) as M * 2^E with 2^191 <= M < 2^192; the true power lies in [M, M + error) in units
// of 2^E (error 0: exact).
struct CoarsePower {
    Fixed<3> M;
    int E = 0;
    u64 error = 0;
};

// 10^s = 10^(20a) * 10^b with 0 <= b < 20 (10^19 < 2^64: the fine powers are one limb) and
// |a| <= 256: 10^5120 lies beyond every value of the formats (the widest exponent field, 15
// bits, reaches 10^4933) and the exponent of every number the conversions are given (those of
// decimal numbers lie between the zero and the overflow decades, less 37; the digits of a value
// are asked for here only with |s| below 5,100).
constexpr int kStep = 20;
constexpr int kCoarse = 256;

// A working value of 320 bits (2^319 <= M < 2^320) for building the table: truncated at every
// step, so that it never exceeds the true power and falls short of it by far less than one unit
// of the table's 192 bits.
struct WorkingPower {
    Fixed<5> M;
    int E = 0;
    bool exact = true;
};

constexpr WorkingPower operator*(const WorkingPower& a, const WorkingPower& b) {
    Fixed<10> product = multiply<10>(a.M, b.M);
    int shift = product.bitLength() - 320;
    WorkingPower r;
    for (int k = 0; k < 5; ++k)
        r.M.w[k] = static_cast<u64>(product.bitsFrom(shift + 64 * k));
    r.E = a.E + b.E + shift;
    r.exact = a.exact && b.exact && product.lowBits(shift).isZero();
    return r;
}

constexpr u128 kTen20 = static_cast<u128>(10000000000000000000u) * 10;

// value << shift with 2^319 <= M < 2^320, for a value below 2^128 (so the shift is 192 or more).
constexpr WorkingPower exactWorking(u128 value) {
    int shift = 320 - Fixed<2>::of(value).bitLength();
    u128 high = value << (shift - 192);
    WorkingPower p;
    p.M.w[3] = static_cast<u64>(high);
    p.M.w[4] = static_cast<u64>(high >> 64);
    p.E = -shift;
    return p;
}

constexpr CoarsePower toCoarse(const WorkingPower& p) {
    CoarsePower c;
    for (int k = 0; k < 3; ++k)
        c.M.w[k] = p.M.w[k + 2];
    c.E = p.E + 128;
    c.error = p.exact && p.M.w[0] == 0 && p.M.w[1] == 0 ? 0 : 2;
    return c;
}

struct PowerTable {
    CoarsePower coarse[2 * kCoarse + 1];  // 10^(20a) at index a + kCoarse
    u64 fine[kStep];                      // 10^b
};

constexpr PowerTable makePowerTable() {
    PowerTable table{};
    u64 f = 1;
    for (int b = 0; b < kStep; ++b, f *= 10)
        table.fine[b] = f;
    WorkingPower ten20 = exactWorking(kTen20);
    // 10^-20 = 2^-386 * 2^386 / 10^20: the quotient, 320 bits, by long division, truncated.
    WorkingPower tenth20;
    tenth20.exact = false;
    u128 rest = 1;
    for (int bit = 385; bit >= 0; --bit) {
        rest <<= 1;
        if (rest >= kTen20) {
            rest -= kTen20;
            if (bit < 320) tenth20.M.w[bit / 64] |= u64{1} << (bit % 64);
        }
    }
    tenth20.E = -386;
    WorkingPower up = exactWorking(1);
    WorkingPower down = up;
    table.coarse[kCoarse] = toCoarse(up);
    for (int a = 1; a <= kCoarse; ++a) {
        up = up * ten20;
        down = down * tenth20;
        table.coarse[kCoarse + a] = toCoarse(up);
        table.coarse[kCoarse - a] = toCoarse(down);
    }
    return table;
}

constexpr PowerTable kPowers = makePowerTable();

// ----- the exact steps -----

// Big integers kept from one exact step to the next, so that their storage is reused.
BigUnsigned& scratch(int i) {
    thread_local std::array<BigUnsigned, 2> numbers;
    return numbers[static_cast<std::size_t>(i)];
}
BigUnsigned& scratchOf(u128 value) {
    BigUnsigned& n = scratch(0);
    n.assign(value);
    return n;
}

// The sign of N * 10^s - b * 2^t, exactly; N is used up.
int compareExactly(BigUnsigned& N, long long s, u128 b, long long t) {
    BigUnsigned& R = scratch(1);
    R.assign(b);
    if (s >= 0) {
        N.multiplyByPowerOfFive(s);
    } else {
        R.multiplyByPowerOfFive(-s);
    }
    // What is left: N * 2^s against R * 2^t.
    const long long low = s < t ? s : t;
    return compareShifted(N, s - low, R, t - low);
}

// Rounds to nearest with ties to even, once an exact comparison has placed the value against the
// point halfway between `below` and below + 1.
u128 roundAgainst(u128 below, int side) {
    if (side > 0 || (side == 0 && (below & 1) != 0)) return below + 1;
    return below;
}

// ----- scaling and rounding -----

// t * 10^s in units of 2^E, where t is an integer below 2^127: the true value lies in [P, P + W),
// or is P exactly when W is zero. With `plusOne`, t stands for a value strictly between t and t
// + 1.
struct Scaled {
    Fixed<6> P;
    Fixed<6> W;
    int E;
};

Scaled scale(u128 t, long long s, bool plusOne) {
    long long a = s >= 0 ? s / kStep : -((-s + kStep - 1) / kStep);
    int b = static_cast<int>(s - a * kStep);
    assert(a >= -kCoarse && a <= kCoarse && b >= 0 && b < kStep);
    assert(t >> 127 == 0);
    const CoarsePower& coarse = kPowers.coarse[a + kCoarse];
    Fixed<1> fine;
    fine.w[0] = kPowers.fine[b];
    Fixed<3> Y = multiply<3>(Fixed<2>::of(t), fine);  // exact
    Scaled r;
    r.P = multiply<6>(Y, coarse.M);
    r.E = coarse.E;
    if (coarse.error != 0) {
        // The power falls short of M + 2, so the product of Y with it short of P + 2Y.
        r.W = widen<6>(Y + Y);
    }
    if (plusOne) {
        // Below (t + 1) * 10^s: P + fine * (M + error) on top of the above.
        r.W = r.W + widen<6>(multiply<4>(fine, coarse.M)) +
              widen<6>(multiply<3>(fine, Fixed<1>{{coarse.error}}));
    }
    return r;
}

enum class Outcome { Decided, Straddle, TooBig };

struct Rounding {
    Outcome outcome;
    u128 value;  // Decided: the result; Straddle: the integer below the halfway point in question
};

// Rounds V = t / 2^shift to an integer, to nearest with ties to even, where t lies in [P, P + W)
// (t = P when W is zero). When that interval holds a halfway point, the comparison must be exact:
// Straddle gives the integer below it. TooBig when the result needs more than 127 bits.
Rounding roundScaled(const Fixed<6>& P, const Fixed<6>& W, int shift) {
    constexpr int kBits = 6 * 64;
    assert(shift > 0);
    // Most often the interval is far narrower than the 64 bits below the unit, and those bits
    // alone are far from one half: then they decide.
    if (shift >= 64 && shift < kBits && W.bitLength() <= shift - 64 &&
        P.bitLength() - shift <= 127) {
        constexpr u64 kHalf = u64{1} << 63;
        auto top = static_cast<u64>(P.bitsFrom(shift - 64));
        if (top < kHalf - 1) return {Outcome::Decided, P.bitsFrom(shift)};
        if (top > kHalf && top < ~u64{0} - 1) return {Outcome::Decided, P.bitsFrom(shift) + 1};
    }
    if (shift >= kBits) {
        // Far below one half of the unit, unless the interval reaches 2^383 at shift 384.
        Fixed<6> top = P + W;
        if (top.bitLength() < shift) return {Outcome::Decided, 0};
        return {Outcome::Straddle, 0};
    }
    if (P.bitLength() - shift > 127) return {Outcome::TooBig, 0};
    u128 integer = shift > 0 ? P.bitsFrom(shift) : 0;
    Fixed<6> fraction = P.lowBits(shift);
    Fixed<6> half = Fixed<6>::powerOfTwo(shift - 1);
    int side = compare(fraction, half);
    if (W.isZero()) {
        if (side == 0) return {Outcome::Straddle, integer};  // an exact tie
        return {Outcome::Decided, side > 0 ? integer + 1 : integer};
    }
    Fixed<6> end = fraction + W;
    if (compare(end, half) <= 0) return {Outcome::Decided, integer};
    if (side <= 0) return {Outcome::Straddle, integer};
    // Above one half: up, unless the interval reaches the next halfway point.
    if (compare(end, Fixed<6>::powerOfTwo(shift) + half) > 0) {
        return {Outcome::Straddle, integer + 1};
    }
    return {Outcome::Decided, integer + 1};
}

// round(m * 2^e * 10^s), or TooBig.
Rounding scaledValue(u128 m, int e, long long s) {
    Scaled v = scale(m, s, false);
    int shift = -(v.E + e);
    if (shift <= 0) return {Outcome::TooBig, 0};
    Rounding r = roundScaled(v.P, v.W, shift);
    if (r.outcome == Outcome::Straddle) {
        if (r.value >= (u128{1} << 127) - 1) return {Outcome::TooBig, 0};
        // m * 2^e * 10^s against (2c + 1) / 2, both divided by 2^e.
        int side = compareExactly(scratchOf(m), s, 2 * r.value + 1, -1 - static_cast<long long>(e));
        return {Outcome::Decided, roundAgainst(r.value, side)};
    }
    return r;
}

// Whether P + [0, W) / 2^shift, rounded to `rounded`, is surely inexact (1), surely exact (0) or
// needs an exact comparison (-1).
int exactness(const Fixed<6>& P, const Fixed<6>& W, int shift, u128 rounded) {
    Fixed<6> fraction = P.lowBits(shift);
    if (W.isZero()) return fraction.isZero() ? 0 : 1;
    if (rounded == P.bitsFrom(shift)) return fraction.isZero() ? -1 : 1;
    // Rounded up: exact only where the interval reaches the next integer.
    return compare(fraction + W, Fixed<6>::powerOfTwo(shift)) > 0 ? -1 : 1;
}

// ----- every digit of a value -----

// The digits of an integer below 10^38 (none for 0).
void appendInteger(u128 value, std::string& digits) {
    if (value == 0) return;
    int count = digitCount(value);
    std::size_t at = digits.size();
    digits.resize(at + static_cast<std::size_t>(count));
    writeDecimal(value, count, digits.data() + at);
}

// The digits of the fraction F / 2^B (0 < F < 2^B), from the first after the point: z zeros are
// skipped at once (F * 5^z / 2^(B - z)), then each step multiplies by 10^27 as 5^27 (one word)
// and one place of the point 27 bits lower, and takes the 27 digits above it.
void appendFraction(BigUnsigned& F, long long B, std::string& digits, long long zeros) {
    F.multiplyByPowerOfFive(zeros);
    B -= zeros;
    constexpr u64 kFive27 = 7450580596923828125u;
    while (!F.isZero()) {
        F.multiplyAdd(kFive27, 0);
        if (B >= 27) {
            B -= 27;
        } else {
            F <<= 27 - B;
            B = 0;
        }
        // Below 10^27 < 2^90: the group is two words, its first 8 digits the quotient by 10^19.
        const u64 low = F.bitsFrom(B);
        u64 rest = F.bitsFrom(B + 64);
        F.keepLowBits(B);
        const u64 first = divideByTen19(rest, low);
        const std::size_t at = digits.size();
        digits.resize(at + 27);
        writeEightDigits(first, digits.data() + at);
        writeNineteenDigits(rest, digits.data() + at + 8);
    }
}

// Completes the digits of a value whose integer part's digits (q of them, none for 0) are in
// `digits` and whose fraction is F / 2^B (F < 2^B; F is used up): returns q for the whole value,
// whose trailing zeros are dropped.
long long withFraction(BigUnsigned& F, long long B, long long q, std::string& digits) {
    if (!F.isZero()) {
        const bool whole = q > 0;
        // Below 2^(bits - B): at least floor((B - bits) * log10 2) places are zeros (the log taken
        // a little low, as in floorLog10OfPowerOfTwo, whose range this may leave).
        const long long zeros = whole ? 0 : ((B - F.bitLength()) * 1292913986LL) >> 32;
        if (!whole) q = -zeros;
        appendFraction(F, B, digits, zeros);
        if (!whole) {
            const std::size_t first = digits.find_first_not_of('0');
            q -= static_cast<long long>(first);
            digits.erase(0, first);
        }
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return q;
}

// Rounds the exact digits `all` (no trailing zero) to their first `keep` >= 1, half to even, into
// `out` (keep digits; zeros where `all` is shorter); returns whether a carry made them 100...
bool roundDigits(std::string_view all, std::size_t keep, char* out) {
    if (all.size() <= keep) {
        std::memcpy(out, all.data(), all.size());
        std::memset(out + all.size(), '0', keep - all.size());
        return false;
    }
    std::memcpy(out, all.data(), keep);
    const char next = all[keep];
    // The digits after `next` are not all zeros unless `next` is the last.
    const bool up =
        next > '5' || (next == '5' && (all.size() > keep + 1 || (out[keep - 1] & 1) != 0));
    if (!up) return false;
    std::size_t i = keep;
    while (i > 0 && out[i - 1] == '9')
        out[--i] = '0';
    if (i > 0) {
        ++out[i - 1];
        return false;
    }
    out[0] = '1';
    return true;
}

// The significand of a value: the tests' values and the conversions' own stay below 2^126.
void checkValue(BinaryValue v) {
    assert(v.significand >> 126 == 0);
    (void)v;
}

// ----- decimal numbers -----

// The decimal exponent of the leading digit from which every value overflows (10^d at least
// 2^(maxExponent + 1)), and the one below which every value rounds to zero (10^(d + 1) at most
// half the smallest subnormal).
constexpr long long overflowDecade(const Format& f) {
    return floorLog10OfPowerOfTwo(f.maxExponent + 1) + 1;
}
constexpr long long zeroDecade(const Format& f) {
    return floorLog10OfPowerOfTwo(f.subnormalExponent - 1);
}

// Every format's decimal numbers lie within the table of powers of ten.
constexpr bool withinThePowers() {
    for (const Format* f : kFormats) {
        if (overflowDecade(*f) > kStep * kCoarse || zeroDecade(*f) - 38 < -kStep * kCoarse) {
            return false;
        }
    }
    return true;
}
static_assert(withinThePowers(), "a format reaches beyond the table of powers of ten");

// The significant digits of a decimal number as one integer N with N * 10^s equal to the number,
// or, for more than `limit` of them, to a number that rounds as it does: the digits cut there
// with a 1 appended (the last significant digit is never 0, so the cut dropped a nonzero).
BigUnsigned& digitsNumber(const DecimalDigits& number, long long limit, long long& s) {
    BigUnsigned& N = scratch(0);
    if (number.exact) {
        N.assign(number.leading);
        s = number.exponent;
        return N;
    }
    const long long taken = number.significant < limit ? number.significant : limit;
    N.assign(0);
    const char* p = number.mantissa.data() + number.first;
    // Nineteen digits to a word (sixteen or eight at a time where there is no point among them),
    // each word taken in by one pass over the number.
    auto word = [&p](int count) {
        u64 chunk = 0;
        int got = 0;
        if (count >= 16 && (nonDigits(p) | nonDigits(p + 8)) == 0) {
            // Sixteen at once: the text holds `count` more digits from p on, so 16 bytes at least.
            chunk = valueOfEightDigits(loadEightBytes(p) ^ 0x3030303030303030u) * 100000000u +
                    valueOfEightDigits(loadEightBytes(p + 8) ^ 0x3030303030303030u);
            p += 16;
            got = 16;
        }
        while (got < count) {
            if (count - got >= 8 && eightDigits(p)) {
                chunk = chunk * 100000000u +
                        valueOfEightDigits(loadEightBytes(p) ^ 0x3030303030303030u);
                p += 8;
                got += 8;
            } else if (*p == '.') {
                ++p;
            } else {
                chunk = chunk * 10 + static_cast<u64>(*p++ - '0');
                ++got;
            }
        }
        return chunk;
    };
    for (long long k = 0; k < taken;) {
        const int want = taken - k < 19 ? static_cast<int>(taken - k) : 19;
        N.multiplyAdd(kPowers.fine[want], word(want));
        k += want;
    }
    // The leading digit's weight is 10^(exponent + count - 1).
    s = number.exponent + number.count - taken;
    if (taken < number.significant) {
        N.multiplyAdd(u64{10}, u64{1});
        --s;
    }
    return N;
}

// ----- long decimal numbers against a binary one, in decimal -----

// A number of more significant digits than this is compared with a binary one in decimal: the
// binary one's digits cost a multiplication of a power of two or five by one or two words, where
// the number's in binary would cost a multiplication of all its words for every nineteen digits.
constexpr long long kDecimalComparisonDigits = 100;

// What the comparison in decimal returns where the cut of the power leaves the sign open.
constexpr int kUndecided = 2;

// The significant digits of a decimal number, read as words from any place: one run of its text,
// or two with the point between them.
class NumberDigits {
  public:
    explicit NumberDigits(const DecimalDigits& number)
        : text_(number.mantissa.data() + number.first),
          length_(static_cast<std::size_t>(number.significant)) {
        const std::size_t point = number.mantissa.substr(number.first).find('.');
        point_ = point < length_ ? point : length_;
    }

    std::size_t length() const { return length_; }

    // The value of `count` (at most 19) digits from the digit `at` on, the digits beyond the last
    // significant one zeros.
    u64 word(std::size_t at, int count) const {
        const std::size_t end = at + static_cast<std::size_t>(count);
        if (end <= length_ && (end <= point_ || at >= point_)) {
            const char* p = text_ + at + (at >= point_ ? 1 : 0);
            if (count == 19) {
                return valueOfEightDigits(loadEightBytes(p) ^ 0x3030303030303030u) * 100000000000u +
                       valueOfEightDigits(loadEightBytes(p + 8) ^ 0x3030303030303030u) * 1000u +
                       static_cast<u64>(p[16] - '0') * 100u + static_cast<u64>(p[17] - '0') * 10u +
                       static_cast<u64>(p[18] - '0');
            }
            u64 value = 0;
            int k = 0;
            for (; k + 8 <= count; k += 8) {
                value = value * 100000000u +
                        valueOfEightDigits(loadEightBytes(p + k) ^ 0x3030303030303030u);
            }
            for (; k < count; ++k)
                value = value * 10 + static_cast<u64>(p[k] - '0');
            return value;
        }
        // Across the point or the end: a digit at a time.
        u64 value = 0;
        for (std::size_t i = at; i < end; ++i) {
            const u64 digit =
                i < length_ ? static_cast<u64>(text_[i + (i >= point_ ? 1 : 0)] - '0') : 0;
            value = value * 10 + digit;
        }
        return value;
    }

  private:
    const char* text_;
    std::size_t length_;
    std::size_t point_;  // the digits from this one on stand one place after the point
};

// The sign of a decimal number against z * 10^zExponent (z nonzero, in words of base 10^19), word
// by word from the first: the number's digits are read in words that stand where z's do.
int compareDigits(const DecimalDigits& number, const std::vector<u64>& z, long long zExponent) {
    const int topDigits = digitCount(z.back());
    const long long zDigits = topDigits + 19 * static_cast<long long>(z.size() - 1);
    const long long numberLead = number.exponent + number.count - 1;
    const long long zLead = zDigits - 1 + zExponent;
    if (numberLead != zLead) return numberLead < zLead ? -1 : 1;
    const NumberDigits digits(number);
    std::size_t at = 0;
    int width = topDigits;
    for (std::size_t i = z.size(); i-- > 0;) {
        if (at >= digits.length()) {
            // The number's digits are used up: z is the larger where a word left is not zero.
            for (std::size_t k = 0; k <= i; ++k) {
                if (z[k] != 0) return -1;
            }
            return 0;
        }
        const u64 word = digits.word(at, width);
        if (word != z[i]) return word < z[i] ? -1 : 1;
        at += static_cast<std::size_t>(width);
        width = 19;
    }
    // z's digits are used up: the number is the larger where it has digits left (its last
    // significant digit is not a zero).
    return at < digits.length() ? 1 : 0;
}

// The sign of a decimal number against b * 2^t, or kUndecided. In decimal b * 2^t is b * 2^t for
// t >= 0 and b * 5^-t * 10^t otherwise: the power comes cut to the words that the number's digits
// need, and the comparison decides where the number lies below the power's lower bound times b,
// or not below its upper bound times b.
int compareInDecimal(const DecimalDigits& number, u128 b, long long t) {
    if (b == 0) return 1;
    const long long n = t < 0 ? -t : t;
    if (n > 20000 || b >> 127 != 0) return kUndecided;
    // The product's last 58 digits or so are what the cut leaves open, and the first word may
    // hold a single digit.
    const long long wanted = (number.significant + 61) / 19 + 2;
    const DecimalPower& power = decimalPower(
        t < 0 ? 5 : 2, n, static_cast<int>(std::min<long long>(wanted, kMaxDecimalPowerWords)));
    thread_local std::vector<u64> product;
    multiplyDecimalWords(power.words, b, product);
    const long long zExponent = 19 * power.scale + (t < 0 ? t : 0);
    const int below = compareDigits(number, product, zExponent);
    if (below < 0 || power.slack == 0) return below;
    // The upper bound, (words + slack) * b.
    std::vector<u64> upper = power.words;
    u128 carry = power.slack;
    for (std::size_t i = 0; i < upper.size() && carry != 0; ++i) {
        carry += upper[i];
        upper[i] = static_cast<u64>(carry % kTen19);
        carry /= kTen19;
    }
    for (; carry != 0; carry /= kTen19)
        upper.push_back(static_cast<u64>(carry % kTen19));
    multiplyDecimalWords(upper, b, product);
    return compareDigits(number, product, zExponent) >= 0 ? 1 : kUndecided;
}

// The sign of a decimal number against b * 2^t, exactly: in decimal for a long number where that
// decides, otherwise with the number as one big integer (its digits beyond `limit` as a final 1).
int compareNumber(const DecimalDigits& number, long long limit, u128 b, long long t) {
    if (!number.exact && number.significant > kDecimalComparisonDigits) {
        const int side = compareInDecimal(number, b, t);
        if (side != kUndecided) return side;
    }
    long long s = 0;
    BigUnsigned& N = digitsNumber(number, limit, s);
    return compareExactly(N, s, b, t);
}

DecimalRounding roundDecimal(const Format& f, const DecimalDigits& number, bool flags) {
    const uint128 infinity = infinityEncoding(f);
    const long long leadingExponent = number.exponent + number.count - 1;
    if (leadingExponent >= overflowDecade(f)) return {infinity, true, true, false};
    if (leadingExponent < zeroDecade(f)) return {0, true, false, true};
    Scaled v = scale(number.leading, number.exponent, !number.exact);
    // The value is about P * 2^E, its leading bit of weight 2^top (or 2^(top + 1) when the
    // interval reaches the next power of two: rounding at the lower weight gives the same).
    const int top = v.P.bitLength() - 1 + v.E;
    if (top > f.maxExponent) return {infinity, true, true, false};
    // The weight of the last bit kept: precision - 1 below the leading one, or the smallest
    // subnormal's.
    const int last = top - (f.precision - 1) < f.subnormalExponent ? f.subnormalExponent
                                                                   : top - (f.precision - 1);
    const int shift = last - v.E;
    Rounding r = roundScaled(v.P, v.W, shift);
    assert(r.outcome != Outcome::TooBig);
    int inexact = 1;
    if (r.outcome == Outcome::Straddle) {
        // The number against the halfway point (2c + 1) * 2^(last - 1).
        r.value = roundAgainst(r.value,
                               compareNumber(number, maxExactDigits(f), 2 * r.value + 1, last - 1));
    } else if (flags) {
        inexact = exactness(v.P, v.W, shift, r.value);
        if (inexact < 0) {
            inexact = compareNumber(number, maxExactDigits(f), r.value, last) != 0 ? 1 : 0;
        }
    }
    const uint128 encoding = encodeFinite(f, r.value, last);
    DecimalRounding result{encoding, inexact != 0, encoding == infinity, false};
    if (flags && result.inexact && !result.overflow) {
        // Tiny: below 2^minExponent. A result below it (subnormal or zero) came from a value
        // below it; the smallest normal itself may have been reached from below.
        const Fields fields = fieldsOf(f, encoding);
        bool tiny = fields.exponent == 0;
        if (fields.exponent == 1 && fields.fraction == 0) {
            tiny = compareNumber(number, maxExactDigits(f), 1, f.minExponent) < 0;
        }
        result.underflow = tiny;
    }
    return result;
}

}  // namespace

int significantDigits(BinaryValue v, int n, char* digits) {
    checkValue(v);
    assert(n >= 1);
    const int b = Fixed<2>::of(v.significand).bitLength() - 1 + v.exponent;  // 2^b <= v < 2^(b+1)
    if (n <= 38 && b > -16600 && b < 16600) {
        // The decimal exponent of the leading digit is floor(b * log10(2)) or one more.
        int k = floorLog10OfPowerOfTwo(b);
        const u128 low = kTens.value[n - 1];
        const u128 high = kTens.value[n];
        for (int attempt = 0; attempt < 2; ++attempt, ++k) {
            Rounding r = scaledValue(v.significand, v.exponent, n - 1 - k);
            if (r.outcome == Outcome::TooBig || r.value >= high) continue;  // one place higher
            if (r.value < low) break;
            writeDecimal(r.value, n, digits);
            return k + 1;
        }
    }
    thread_local std::string all;
    int q = allDigits(v, all);
    return roundDigits(all, static_cast<std::size_t>(n), digits) ? q + 1 : q;
}

bool floorOfScaled(BinaryValue v, long long s, uint128& floor, bool& exact) {
    checkValue(v);
    if (s < -5100 || s > 5100 || v.exponent < -17000 || v.exponent > 17000) return false;
    const Scaled p = scale(v.significand, s, false);
    // v * 10^s lies in [P, P + W) * 2^(E + exponent) (is P exactly for W zero).
    const long long shift = -(static_cast<long long>(p.E) + v.exponent);
    if (shift <= 0 || shift >= 6 * 64 || p.P.bitLength() - shift > 126) return false;
    const Fixed<6> fraction = p.P.lowBits(static_cast<int>(shift));
    floor = p.P.bitsFrom(static_cast<int>(shift));
    if (p.W.isZero()) {
        exact = fraction.isZero();
        return true;
    }
    // Strictly between two integers where [P, P + W) holds none: otherwise it may be one.
    if (fraction.isZero() ||
        compare(fraction + p.W, Fixed<6>::powerOfTwo(static_cast<int>(shift))) > 0) {
        return false;
    }
    exact = false;
    return true;
}

int fixedDigits(BinaryValue v, int places, std::string& digits) {
    assert(places >= 0);
    constexpr int kMaxPlaces = 40;
    char buffer[kMaxPlaces + 40];
    if (v.significand == 0) {
        digits.assign(static_cast<std::size_t>(places), '0');
        return 0;
    }
    checkValue(v);
    if (places <= kMaxPlaces && v.exponent > -16600 && v.exponent < 16600) {
        Rounding r = scaledValue(v.significand, v.exponent, places);
        if (r.outcome == Outcome::Decided && r.value < kTens.value[38]) {
            const u128 D = r.value;
            const int length = D == 0 ? 0 : digitCount(D);
            const int integerDigits = length > places ? length - places : 0;
            const int total = integerDigits + places;
            writeDecimal(D, total, buffer);
            digits.assign(buffer, static_cast<std::size_t>(total));
            return integerDigits;
        }
    }
    // From every digit of the value: D = round(v * 10^places), with `count` of the digits kept.
    thread_local std::string all;
    const long long q = allDigits(v, all);
    const long long count = q + places;
    std::string rounded;
    if (count > 0) {
        rounded.resize(static_cast<std::size_t>(count));
        if (roundDigits(all, rounded.size(), rounded.data())) rounded.push_back('0');  // 10^count
    } else if (count == 0 && (all[0] > '5' || (all[0] == '5' && all.size() > 1))) {
        rounded = "1";  // above one half of the last place (one half itself goes to 0, even)
    }
    const long long integerDigits = static_cast<long long>(rounded.size()) > places
                                        ? static_cast<long long>(rounded.size()) - places
                                        : 0;
    const long long total = integerDigits + places;
    digits.assign(static_cast<std::size_t>(total - static_cast<long long>(rounded.size())), '0');
    digits += rounded;
    return static_cast<int>(integerDigits);
}

int allDigits(BinaryValue v, std::string& digits) {
    checkValue(v);
    const long long B = -static_cast<long long>(v.exponent);
    if (B <= 0 || B >= 128) {
        return static_cast<int>(allDigits(BigUnsigned(v.significand), v.exponent, digits));
    }
    // The integer part below 2^126.
    digits.clear();
    BigUnsigned& F = scratch(0);
    F.assign(v.significand & ((u128{1} << B) - 1));
    appendInteger(v.significand >> B, digits);
    return static_cast<int>(withFraction(F, B, static_cast<long long>(digits.size()), digits));
}

long long allDigits(const BigUnsigned& n, long long exponent, std::string& digits) {
    assert(!n.isZero());
    BigUnsigned& F = scratch(0);
    F = n;
    if (exponent >= 0) {
        F <<= exponent;
        digits = F.toDecimal();
        const auto q = static_cast<long long>(digits.size());
        digits.erase(digits.find_last_not_of('0') + 1);
        return q;
    }
    const long long B = -exponent;
    digits.clear();
    if (F.bitLength() > B) {
        digits = (F >> B).toDecimal();
        F.keepLowBits(B);
    }
    return withFraction(F, B, static_cast<long long>(digits.size()), digits);
}

DecimalRounding fromDecimal(const Format& f, const DecimalDigits& number) {
    return roundDecimal(f, number, true);
}

uint128 nearestEncoding(const Format& f, const DecimalDigits& number) {
    return roundDecimal(f, number, false).encoding;
}

}  // namespace realbits::numeric
