#include "textio/binary128.h"

#include <array>
#include <bit>
#include <utility>
#include <vector>

#include "textio/decimal_digits.h"

namespace realbits::textio::binary128 {
namespace {

using digits::digitCount;
using digits::kTens;
using digits::writeDecimal;

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr int kFractionBits = 112;
constexpr int kBias = 16383;
constexpr int kMinExponent = 1 - kBias - kFractionBits;  // weight of the smallest subnormal's bit

// The significant digits of a decimal number beyond which the rest only matters as "more":
// every rounding boundary of binary128, a point halfway between two neighbours, has at most
// 11,564 significant digits (the one next to the smallest subnormal has the most), so a number
// cut after more digits than that, with a nonzero digit appended where the cut dropped one,
// rounds as the whole number does.
constexpr long long kMaxExactDigits = 11600;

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
// |a| <= 256: 10^5120 lies beyond every binary128 value and the exponent of every number the
// conversions are given (those of decimal numbers are at most 4,932 and at least -5,004).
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

// ----- big integers for the exact comparisons -----

class Big {
  public:
    explicit Big(u128 value) {
        limbs_.reserve(8);
        while (value != 0) {
            limbs_.push_back(static_cast<u64>(value));
            value >>= 64;
        }
    }

    // this = this * factor + addend
    void multiplyAdd(u64 factor, u64 addend) {
        u64 carry = addend;
        for (u64& limb : limbs_) {
            u128 t = static_cast<u128>(limb) * factor + carry;
            limb = static_cast<u64>(t);
            carry = static_cast<u64>(t >> 64);
        }
        if (carry != 0) limbs_.push_back(carry);
    }
    void multiplyByPowerOfFive(long long n) {
        constexpr u64 kFive27 = 7450580596923828125u;  // 5^27, the largest power below 2^63
        for (; n >= 27; n -= 27)
            multiplyAdd(kFive27, 0);
        u64 rest = 1;
        for (; n > 0; --n)
            rest *= 5;
        if (rest != 1) multiplyAdd(rest, 0);
    }
    void shiftLeft(long long bits) {
        if (limbs_.empty() || bits == 0) return;
        auto whole = static_cast<std::size_t>(bits / 64);
        int part = static_cast<int>(bits % 64);
        if (part != 0) {
            u64 carry = 0;
            for (u64& limb : limbs_) {
                u64 next = limb >> (64 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        limbs_.insert(limbs_.begin(), whole, 0);
    }

    friend int compare(const Big& a, const Big& b) {
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    std::vector<u64> limbs_;  // no leading zero limb
};

// The sign of N * 10^s - b * 2^t, exactly.
int compareExactly(Big N, long long s, u128 b, long long t) {
    Big R(b);
    if (s >= 0) {
        N.multiplyByPowerOfFive(s);
    } else {
        R.multiplyByPowerOfFive(-s);
    }
    // What is left: N * 2^s against R * 2^t.
    if (s >= t) {
        N.shiftLeft(s - t);
    } else {
        R.shiftLeft(t - s);
    }
    return compare(N, R);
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

// |x| = m * 2^e for a finite nonzero x.
void decompose(real16 x, u128& m, int& e) {
    u128 bits = numeric::bitsOf(x);
    int stored = static_cast<int>((bits >> kFractionBits) & 0x7fff);
    m = bits & ((u128{1} << kFractionBits) - 1);
    if (stored == 0) {
        e = kMinExponent;
    } else {
        m |= u128{1} << kFractionBits;
        e = stored - kBias - kFractionBits;
    }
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
        int side = compareExactly(Big(m), s, 2 * r.value + 1, -1 - static_cast<long long>(e));
        return {Outcome::Decided, roundAgainst(r.value, side)};
    }
    return r;
}

// The significant digits of a decimal number as one integer N with N * 10^s equal to the number,
// or, for more than kMaxExactDigits of them, to a number that rounds as it does: the digits cut
// there with a 1 appended (the last significant digit is never 0, so the cut dropped a nonzero).
Big allDigits(const DecimalDigits& number, long long& s) {
    long long taken = number.significant < kMaxExactDigits ? number.significant : kMaxExactDigits;
    Big N(0);
    u64 chunk = 0;
    int chunkDigits = 0;
    const char* p = number.mantissa.data() + number.first;
    for (long long k = 0; k < taken; ++p) {
        if (*p == '.') continue;
        chunk = chunk * 10 + static_cast<u64>(*p - '0');
        ++k;
        if (++chunkDigits == 19) {
            N.multiplyAdd(kPowers.fine[19], chunk);
            chunk = 0;
            chunkDigits = 0;
        }
    }
    if (chunkDigits > 0) N.multiplyAdd(kPowers.fine[chunkDigits], chunk);
    // The leading digit's weight is 10^(exponent + count - 1).
    s = number.exponent + number.count - taken;
    if (taken < number.significant) {
        N.multiplyAdd(10, 1);
        --s;
    }
    return N;
}

std::uint64_t declinedCount = 0;

}  // namespace

bool significantDigits(real16 x, int n, char* digits, int& q) {
    if (n < 1 || n > 38) return false;
    u128 m;
    int e;
    decompose(x, m, e);
    int b = Fixed<2>::of(m).bitLength() - 1 + e;  // 2^b <= |x| < 2^(b+1)
    // floor(b * log10(2)): the decimal exponent of the leading digit is this or one more.
    int k = static_cast<int>((static_cast<long long>(b) * 1292913986LL) >> 32);
    const u128 low = kTens.value[n - 1];
    const u128 high = kTens.value[n];
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        Rounding r = scaledValue(m, e, n - 1 - k);
        if (r.outcome == Outcome::TooBig || r.value >= high) continue;  // one place higher
        if (r.value < low) return false;
        writeDecimal(r.value, n, digits);
        q = k + 1;
        return true;
    }
    return false;
}

bool fixedDigits(real16 x, int places, std::string& digits, int& integerDigits) {
    constexpr int kMaxPlaces = 40;
    if (places < 0 || places > kMaxPlaces) return false;
    u128 D = 0;
    if (x != 0) {
        u128 m;
        int e;
        decompose(x, m, e);
        Rounding r = scaledValue(m, e, places);
        if (r.outcome != Outcome::Decided || r.value >= kTens.value[38]) return false;
        D = r.value;
    }
    int length = D == 0 ? 0 : digitCount(D);
    integerDigits = length > places ? length - places : 0;
    int total = integerDigits + places;
    char buffer[kMaxPlaces + 40];
    writeDecimal(D, total, buffer);
    digits.assign(buffer, static_cast<std::size_t>(total));
    return true;
}

real16 fromDecimal(const DecimalDigits& number) {
    // The leading digit's exponent decides the far cases: from 10^4933 on every value overflows,
    // and below 10^-4966 (less than half the smallest subnormal, 6.5 * 10^-4966) it is zero.
    long long leadingExponent = number.exponent + number.count - 1;
    if (leadingExponent > 4932) return numeric::infinity16();
    if (leadingExponent < -4967) return numeric::fromBits(0);
    Scaled v = scale(number.leading, number.exponent, !number.exact);
    // The value is about P * 2^E, its leading bit of weight 2^top (or 2^(top + 1) when the
    // interval reaches the next power of two: rounding at the lower weight gives the same).
    int top = v.P.bitLength() - 1 + v.E;
    if (top > kBias) return numeric::infinity16();
    // The weight of the last bit kept: 112 below the leading one, or the smallest subnormal's.
    int last = top - kFractionBits < kMinExponent ? kMinExponent : top - kFractionBits;
    Rounding r = roundScaled(v.P, v.W, last - v.E);
    if (r.outcome == Outcome::Straddle) {
        // The number against the halfway point (2c + 1) * 2^(last - 1).
        long long s = number.exponent;
        Big N = number.exact ? Big(number.leading) : allDigits(number, s);
        r.value = roundAgainst(r.value, compareExactly(std::move(N), s, 2 * r.value + 1, last - 1));
    }
    // Composed from the weight of its last bit, a carry out of the significand moves into the
    // exponent field; at the smallest weight the significand is the encoding itself.
    u128 bits = r.value;
    if (last != kMinExponent) {
        u128 stored = static_cast<u128>(last - kMinExponent) + 1;
        bits = (stored << kFractionBits) + (r.value - (u128{1} << kFractionBits));
    }
    if ((bits >> kFractionBits) >= 0x7fff) return numeric::infinity16();
    return numeric::fromBits(bits);
}

std::uint64_t declined() {
    return declinedCount;
}

void noteDeclined() {
    ++declinedCount;
}

}  // namespace realbits::textio::binary128
