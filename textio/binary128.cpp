#include "textio/binary128.h"

#include <array>
#include <bit>
#include <cstdint>

namespace realbits::textio::binary128 {
namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

constexpr int kFractionBits = 112;
constexpr int kBias = 16383;
constexpr int kMinExponent = 1 - kBias - kFractionBits;  // weight of the smallest subnormal's bit

// An unsigned number of N 64-bit limbs, least significant first.
template <int N>
struct Limbs {
    std::array<u64, N> w{};

    static Limbs of(u128 v) {
        Limbs r;
        r.w[0] = static_cast<u64>(v);
        if constexpr (N > 1) r.w[1] = static_cast<u64>(v >> 64);
        return r;
    }
    static Limbs powerOfTwo(int exponent) {
        Limbs r;
        if (exponent >= 0 && exponent < N * 64) r.w[exponent / 64] = u64{1} << (exponent % 64);
        return r;
    }
    int bitLength() const {
        for (int i = N - 1; i >= 0; --i) {
            if (w[i] != 0) return i * 64 + 64 - std::countl_zero(w[i]);
        }
        return 0;
    }
    // (this >> shift) cut to its low 128 bits.
    u128 shiftedDown(int shift) const {
        int limb = shift / 64;
        int bit = shift % 64;
        auto at = [&](int i) { return i < N ? w[i] : u64{0}; };
        u64 parts[3] = {at(limb), at(limb + 1), at(limb + 2)};
        u64 low = bit == 0 ? parts[0] : (parts[0] >> bit) | (parts[1] << (64 - bit));
        u64 high = bit == 0 ? parts[1] : (parts[1] >> bit) | (parts[2] << (64 - bit));
        return (static_cast<u128>(high) << 64) | low;
    }
    // The bits below `count`.
    Limbs lowBits(int count) const {
        Limbs r = *this;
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
    bool anyBitBelow(int count) const { return lowBits(count).bitLength() != 0; }
};

template <int N>
int compare(const Limbs<N>& a, const Limbs<N>& b) {
    for (int i = N - 1; i >= 0; --i) {
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    }
    return 0;
}

template <int N>
Limbs<N> operator+(const Limbs<N>& a, const Limbs<N>& b) {
    Limbs<N> r;
    u128 carry = 0;
    for (int i = 0; i < N; ++i) {
        carry += static_cast<u128>(a.w[i]) + b.w[i];
        r.w[i] = static_cast<u64>(carry);
        carry >>= 64;
    }
    return r;
}

template <int N>
Limbs<N> operator-(const Limbs<N>& a, const Limbs<N>& b) {  // a >= b
    Limbs<N> r;
    u64 borrow = 0;
    for (int i = 0; i < N; ++i) {
        u128 v = static_cast<u128>(a.w[i]) - b.w[i] - borrow;
        r.w[i] = static_cast<u64>(v);
        borrow = static_cast<u64>(v >> 64) != 0 ? 1 : 0;
    }
    return r;
}

// The full product of an A-limb and a B-limb number.
template <int A, int B>
Limbs<A + B> multiply(const Limbs<A>& a, const Limbs<B>& b) {
    Limbs<A + B> r;
    for (int i = 0; i < A; ++i) {
        u128 carry = 0;
        for (int j = 0; j < B; ++j) {
            carry += static_cast<u128>(a.w[i]) * b.w[j] + r.w[i + j];
            r.w[i + j] = static_cast<u64>(carry);
            carry >>= 64;
        }
        r.w[i + B] = static_cast<u64>(carry);
    }
    return r;
}

// A power of ten as M * 2^E with 2^255 <= M < 2^256. The true power lies in [M, M * (1 + r))
// with r below error * 2^-255 (error 0: exact).
struct Power {
    Limbs<4> M;
    int E = 0;
    u64 error = 0;
};

// The product's top 256 bits; the relative errors add, and the truncation adds one more unit.
Power operator*(const Power& a, const Power& b) {
    Limbs<8> product = multiply(a.M, b.M);
    int shift = product.bitLength() - 256;  // 255 or 256
    Power r;
    for (int k = 0; k < 4; ++k)
        r.M.w[k] = static_cast<u64>(product.shiftedDown(shift + 64 * k));
    r.E = a.E + b.E + shift;
    r.error = a.error + b.error + (product.anyBitBelow(shift) ? 1 : 0);
    return r;
}

constexpr u128 pow10(int n) {
    u128 r = 1;
    for (int i = 0; i < n; ++i)
        r *= 10;
    return r;
}

Power exactPower(u128 value) {
    Limbs<4> v = Limbs<4>::of(value);
    int shift = 256 - v.bitLength();
    Power p;
    // value << shift, with shift >= 128
    Limbs<4> high = Limbs<4>::of(value << (shift - 128));
    p.M.w[2] = high.w[0];
    p.M.w[3] = high.w[1];
    p.E = -shift;
    return p;
}

constexpr int kStep = 32;    // 10^32 < 2^107
constexpr int kSteps = 160;  // 10^(32 * 160) lies beyond every binary128 value and digit count
constexpr int kMinPower = -kStep * kSteps;
constexpr int kMaxPower = kStep * kSteps;

// 10^s = 10^(32a) * 10^b with 0 <= b < 32: 161 coarse powers each way, 32 exact fine ones.
class PowerTable {
  public:
    PowerTable() {
        for (int b = 0; b < kStep; ++b)
            fine_[b] = exactPower(pow10(b));
        Power ten32 = exactPower(pow10(kStep));
        // 10^-32 = 2^-362 * 2^362 / 10^32: the quotient by long division, truncated.
        Power tenth32;
        u128 divisor = pow10(kStep);
        u128 rest = 1;
        for (int bit = 361; bit >= 0; --bit) {
            rest <<= 1;
            if (rest >= divisor) {
                rest -= divisor;
                if (bit < 256) tenth32.M.w[bit / 64] |= u64{1} << (bit % 64);
            }
        }
        tenth32.E = -362;
        tenth32.error = 1;
        up_[0] = exactPower(1);
        down_[0] = up_[0];
        for (int a = 1; a <= kSteps; ++a) {
            up_[a] = up_[a - 1] * ten32;
            down_[a] = down_[a - 1] * tenth32;
        }
    }

    Power power(int s) const {
        int a = s >= 0 ? s / kStep : -((-s + kStep - 1) / kStep);
        int b = s - a * kStep;
        const Power& coarse = a >= 0 ? up_[a] : down_[-a];
        return b == 0 ? coarse : coarse * fine_[b];
    }

  private:
    Power up_[kSteps + 1];
    Power down_[kSteps + 1];
    Power fine_[kStep];
};

const PowerTable& powers() {
    static const PowerTable table;
    return table;
}

int bitLength(u128 v) {
    return Limbs<2>::of(v).bitLength();
}

// Rounds V = P * 2^-shift to an integer, to nearest with ties to even, where the true value lies
// in [P, P + width) in units of P (exactly P when `exact`). False when that interval holds a
// rounding boundary or the result needs more than 127 bits.
bool roundScaled(const Limbs<7>& P, const Limbs<7>& width, bool exact, int shift, u128& result) {
    constexpr int kBits = 7 * 64;
    if (shift <= 0) return false;
    if (shift >= kBits - 1) {
        // Far below one half: 0 with certainty.
        if ((P + width).bitLength() >= kBits - 1) return false;
        result = 0;
        return true;
    }
    if (P.bitLength() - shift > 126) return false;
    u128 integer = P.shiftedDown(shift);
    Limbs<7> fraction = P.lowBits(shift);
    Limbs<7> half = Limbs<7>::powerOfTwo(shift - 1);
    int side = compare(fraction, half);
    if (exact) {
        if (side > 0 || (side == 0 && (integer & 1) != 0)) ++integer;
        result = integer;
        return true;
    }
    if (side == 0) return false;
    // The distance from P to the next rounding boundary above it.
    Limbs<7> distance = side < 0 ? half - fraction : half + Limbs<7>::powerOfTwo(shift) - fraction;
    if (compare(distance, width) < 0) return false;
    result = side > 0 ? integer + 1 : integer;
    return true;
}

// value * 10^s rounded to an integer, for value = m * 2^e.
bool scaleAndRound(u128 m, int e, int s, u128& result) {
    if (s < kMinPower || s > kMaxPower) return false;
    Power p = powers().power(s);
    Limbs<7> P = Limbs<7>::of(0);
    Limbs<6> product = multiply(Limbs<2>::of(m), p.M);
    for (int i = 0; i < 6; ++i)
        P.w[i] = product.w[i];
    // M is at least 2^255, so the power's error is below 2 * error units of M.
    Limbs<7> width;
    if (p.error != 0) {
        Limbs<4> w = multiply(Limbs<2>::of(m), Limbs<2>::of(u128{2} * p.error));
        for (int i = 0; i < 4; ++i)
            width.w[i] = w.w[i];
    }
    return roundScaled(P, width, p.error == 0, -(e + p.E), result);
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

void writeDecimal(u128 value, int count, char* out) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + static_cast<int>(value % 10));
        value /= 10;
    }
}

}  // namespace

bool significantDigits(real16 x, int n, char* digits, int& q) {
    if (n < 1 || n > 38) return false;
    u128 m;
    int e;
    decompose(x, m, e);
    int b = bitLength(m) - 1 + e;  // 2^b <= |x| < 2^(b+1)
    // floor(b * log10(2)): the decimal exponent of the leading digit is this or one more.
    int k = static_cast<int>((static_cast<long long>(b) * 1292913986LL) >> 32);
    const u128 low = pow10(n - 1);
    const u128 high = pow10(n);
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        u128 D;
        if (!scaleAndRound(m, e, n - 1 - k, D)) return false;
        if (D >= high) continue;  // the leading digit is one place higher
        if (D < low) return false;
        writeDecimal(D, n, digits);
        q = k + 1;
        return true;
    }
    return false;
}

bool fixedDigits(real16 x, int places, std::string& digits, int& integerDigits) {
    constexpr int kMaxDigits = 40;
    if (places < 0 || places > kMaxDigits) return false;
    u128 D = 0;
    if (x != 0) {
        u128 m;
        int e;
        decompose(x, m, e);
        if (!scaleAndRound(m, e, places, D)) return false;
    }
    int length = 0;
    for (u128 rest = D; rest != 0; rest /= 10)
        ++length;
    integerDigits = length > places ? length - places : 0;
    int total = integerDigits + places;
    char buffer[kMaxDigits + 40];
    writeDecimal(D, total, buffer);
    digits.assign(buffer, static_cast<std::size_t>(total));
    return true;
}

bool fromDecimal(std::string_view digits, int exponent, real16& result) {
    if (digits.empty() || digits.size() > 38 || digits[0] == '0') return false;
    u128 D = 0;
    for (char c : digits)
        D = D * 10 + static_cast<unsigned>(c - '0');
    if (exponent < kMinPower || exponent > kMaxPower) return false;
    Power p = powers().power(exponent);
    Limbs<7> P;
    Limbs<6> product = multiply(Limbs<2>::of(D), p.M);
    for (int i = 0; i < 6; ++i)
        P.w[i] = product.w[i];
    Limbs<7> width;
    if (p.error != 0) {
        Limbs<4> w = multiply(Limbs<2>::of(D), Limbs<2>::of(u128{2} * p.error));
        for (int i = 0; i < 4; ++i)
            width.w[i] = w.w[i];
    }
    // The value is about P * 2^E, its leading bit of weight 2^top.
    int top = P.bitLength() - 1 + p.E;
    if (top > kBias) {
        result = numeric::infinity16();
        return true;
    }
    // The weight of the last bit kept: 112 below the leading one, or the smallest subnormal's.
    int last = top - kFractionBits < kMinExponent ? kMinExponent : top - kFractionBits;
    u128 significand;
    if (!roundScaled(P, width, p.error == 0, last - p.E, significand)) return false;
    // Composed from the weight of its last bit, a carry out of the significand moves into the
    // exponent field; at the smallest weight the significand is the encoding itself.
    u128 bits = significand;
    if (last != kMinExponent) {
        u128 stored = static_cast<u128>(last - kMinExponent) + 1;
        bits = (stored << kFractionBits) + (significand - (u128{1} << kFractionBits));
    }
    if ((bits >> kFractionBits) >= 0x7fff) {
        result = numeric::infinity16();
        return true;
    }
    result = numeric::fromBits(bits);
    return true;
}

}  // namespace realbits::textio::binary128
