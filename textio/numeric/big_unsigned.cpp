#include "textio/numeric/big_unsigned.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "textio/numeric/digit_text.h"

namespace realbits::numeric {
namespace {

using u64 = std::uint64_t;

// 5^k for k up to 27, the largest power below 2^63.
constexpr u64 kFives[28] = {1,
                            5,
                            25,
                            125,
                            625,
                            3125,
                            15625,
                            78125,
                            390625,
                            1953125,
                            9765625,
                            48828125,
                            244140625,
                            1220703125,
                            6103515625,
                            30517578125,
                            152587890625,
                            762939453125,
                            3814697265625,
                            19073486328125,
                            95367431640625,
                            476837158203125,
                            2384185791015625,
                            11920928955078125,
                            59604644775390625,
                            298023223876953125,
                            1490116119384765625,
                            7450580596923828125};

// The big powers 5^(256 j), built once as far as they are asked for: a power of five is one of
// them times at most ten one-limb factors.
constexpr long long kFiveStep = 256;

const BigUnsigned& bigPowerOfFive(long long j) {
    thread_local std::vector<BigUnsigned> table;
    if (table.empty()) {
        BigUnsigned one(1);
        table.push_back(one);
    }
    while (static_cast<long long>(table.size()) <= j) {
        BigUnsigned next = table.back();
        for (long long k = kFiveStep; k > 0; k -= 27)
            next.multiplyAdd(kFives[k < 27 ? k : 27], 0);
        table.push_back(std::move(next));
    }
    return table[static_cast<std::size_t>(j)];
}

}  // namespace

void BigUnsigned::assign(uint128 value) {
    limbs_.clear();
    while (value != 0) {
        limbs_.push_back(static_cast<u64>(value));
        value >>= 64;
    }
}

void BigUnsigned::trim() {
    while (!limbs_.empty() && limbs_.back() == 0)
        limbs_.pop_back();
}

long long BigUnsigned::bitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<long long>(limbs_.size()) * 64 - std::countl_zero(limbs_.back());
}

bool BigUnsigned::bit(long long index) const {
    auto limb = static_cast<std::size_t>(index / 64);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 64)) & 1) != 0;
}

u64 BigUnsigned::bitsFrom(long long shift) const {
    auto limb = static_cast<std::size_t>(shift / 64);
    int part = static_cast<int>(shift % 64);
    u64 low = limb < limbs_.size() ? limbs_[limb] : 0;
    if (part == 0) return low;
    u64 high = limb + 1 < limbs_.size() ? limbs_[limb + 1] : 0;
    return (low >> part) | (high << (64 - part));
}

uint128 BigUnsigned::low128() const {
    uint128 value = limbs_.empty() ? 0 : limbs_[0];
    if (limbs_.size() > 1) value |= static_cast<uint128>(limbs_[1]) << 64;
    return value;
}

// Each limb: the product's low word plus the carry, whose overflow goes into the high word (an
// add and an add of the carry flag, no more).
void BigUnsigned::multiplyAdd(u64 factor, u64 addend) {
    u64 carry = addend;
    for (u64& limb : limbs_) {
        const uint128 product = static_cast<uint128>(limb) * factor;
        u64 sum;
        const bool over = __builtin_add_overflow(static_cast<u64>(product), carry, &sum);
        limb = sum;
        carry = static_cast<u64>(product >> 64) + (over ? 1 : 0);
    }
    if (carry != 0) limbs_.push_back(carry);
    if (factor == 0) trim();
}

void BigUnsigned::multiplyByPowerOfFive(long long n) {
    assert(n >= 0);
    if (limbs_.empty() || n == 0) return;
    long long rest = n % kFiveStep;
    for (; rest >= 27; rest -= 27)
        multiplyAdd(kFives[27], 0);
    if (rest > 0) multiplyAdd(kFives[rest], 0);
    if (n >= kFiveStep) *this = *this * bigPowerOfFive(n / kFiveStep);
}

void BigUnsigned::multiplyByPowerOfTen(long long n) {
    multiplyByPowerOfFive(n);
    *this <<= n;
}

BigUnsigned& BigUnsigned::operator<<=(long long bits) {
    assert(bits >= 0);
    if (limbs_.empty() || bits == 0) return *this;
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
    return *this;
}

BigUnsigned& BigUnsigned::operator>>=(long long bits) {
    assert(bits >= 0);
    auto whole = static_cast<std::size_t>(bits / 64);
    if (whole >= limbs_.size()) {
        limbs_.clear();
        return *this;
    }
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    int part = static_cast<int>(bits % 64);
    if (part != 0) {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            u64 high = i + 1 < limbs_.size() ? limbs_[i + 1] : 0;
            limbs_[i] = (limbs_[i] >> part) | (high << (64 - part));
        }
    }
    trim();
    return *this;
}

void BigUnsigned::keepLowBits(long long count) {
    auto whole = static_cast<std::size_t>(count / 64);
    int part = static_cast<int>(count % 64);
    if (whole >= limbs_.size()) return;
    limbs_.resize(whole + (part != 0 ? 1 : 0));
    if (part != 0) limbs_.back() &= (u64{1} << part) - 1;
    trim();
}

BigUnsigned& BigUnsigned::operator+=(const BigUnsigned& other) {
    if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
    u64 carry = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        uint128 sum = static_cast<uint128>(limbs_[i]) + carry +
                      (i < other.limbs_.size() ? other.limbs_[i] : 0);
        limbs_[i] = static_cast<u64>(sum);
        carry = static_cast<u64>(sum >> 64);
        if (carry == 0 && i >= other.limbs_.size()) break;
    }
    if (carry != 0) limbs_.push_back(carry);
    return *this;
}

BigUnsigned& BigUnsigned::operator-=(const BigUnsigned& other) {
    assert(compare(other, *this) <= 0);
    u64 borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        u64 subtrahend = i < other.limbs_.size() ? other.limbs_[i] : 0;
        if (subtrahend == 0 && borrow == 0 && i >= other.limbs_.size()) break;
        u64 before = limbs_[i];
        limbs_[i] = before - subtrahend - borrow;
        borrow = (before < subtrahend || (before == subtrahend && borrow != 0)) ? 1 : 0;
    }
    trim();
    return *this;
}

std::uint32_t BigUnsigned::divideSmall(std::uint32_t divisor) {
    assert(divisor != 0);
    u64 rest = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
        // A limb as two halves, so that every step divides 64 bits by 32.
        u64 high = (rest << 32) | (limbs_[i] >> 32);
        u64 q1 = high / divisor;
        rest = high % divisor;
        u64 low = (rest << 32) | (limbs_[i] & 0xFFFFFFFFu);
        u64 q0 = low / divisor;
        rest = low % divisor;
        limbs_[i] = (q1 << 32) | q0;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
}

namespace {

// out[0, n) += factor * x[0, n) (or -= for Subtracting); returns the carry out of the top (or what
// is left to take from out[n]). The carry or borrow of each limb goes on with the product's high
// word, which stays below 2^64 - 1 where its low word can carry.
template <bool Subtracting>
u64 accumulateProduct(u64* __restrict out, const u64* __restrict x, std::size_t n, u64 factor) {
    u64 carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint128 product = static_cast<uint128>(factor) * x[i];
        auto low = static_cast<u64>(product);
        auto high = static_cast<u64>(product >> 64);
        high += __builtin_add_overflow(low, carry, &low) ? 1 : 0;
        const bool over = Subtracting ? __builtin_sub_overflow(out[i], low, &out[i])
                                      : __builtin_add_overflow(out[i], low, &out[i]);
        high += over ? 1 : 0;
        carry = high;
    }
    return carry;
}

}  // namespace

BigUnsigned operator*(const BigUnsigned& a, const BigUnsigned& b) {
    BigUnsigned r;
    if (a.isZero() || b.isZero()) return r;
    const std::vector<u64>& x = a.limbs_.size() >= b.limbs_.size() ? a.limbs_ : b.limbs_;
    const std::vector<u64>& y = a.limbs_.size() >= b.limbs_.size() ? b.limbs_ : a.limbs_;
    r.limbs_.assign(x.size() + y.size(), 0);
    for (std::size_t j = 0; j < y.size(); ++j)
        r.limbs_[j + x.size()] =
            accumulateProduct<false>(r.limbs_.data() + j, x.data(), x.size(), y[j]);
    r.trim();
    return r;
}

int compare(const BigUnsigned& a, const BigUnsigned& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
}

int compareShifted(const BigUnsigned& a, long long shiftA, const BigUnsigned& b, long long shiftB) {
    if (a.isZero() || b.isZero()) return a.isZero() ? (b.isZero() ? 0 : -1) : 1;
    // Compared 64 bits at a time from the top, each number read at its own shift.
    const long long lengthA = a.bitLength() + shiftA;
    const long long lengthB = b.bitLength() + shiftB;
    if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
    const long long low = std::min(shiftA, shiftB);
    // Bit i of a * 2^shiftA is bit i - shiftA of a; compare 64-bit windows from the top (below
    // `low` both numbers are zeros).
    auto window = [](const BigUnsigned& v, long long shift, long long at) -> u64 {
        long long from = at - shift;  // the window's lowest bit in v
        if (from >= 0) return v.bitsFrom(from);
        if (from <= -64) return 0;
        return v.limbs_[0] << (-from);
    };
    for (long long at = lengthA - 64; at > low - 64; at -= 64) {
        u64 x = window(a, shiftA, at);
        u64 y = window(b, shiftB, at);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void divide(const BigUnsigned& a, const BigUnsigned& b, BigUnsigned& quotient,
            BigUnsigned& remainder) {
    assert(!b.isZero());
    if (compare(a, b) < 0) {
        remainder = a;
        quotient = BigUnsigned();
        return;
    }
    if (b.limbs_.size() == 1 && b.limbs_[0] <= 0xFFFFFFFFu) {
        const auto divisor = static_cast<std::uint32_t>(b.limbs_[0]);
        quotient = a;
        remainder = BigUnsigned(quotient.divideSmall(divisor));
        return;
    }
    // Long division a 64-bit digit at a time, in place (Knuth's algorithm D): both numbers shifted
    // so that the divisor's top bit is set; each digit of the quotient estimated from the top two
    // limbs of the rest and the top limb of the divisor, corrected with its next limb, so that it
    // is at most one too large, and the divisor times it taken from the rest.
    const std::size_t n = b.limbs_.size();
    const int shift = std::countl_zero(b.limbs_.back());
    thread_local std::vector<u64> u;
    thread_local std::vector<u64> v;
    auto shifted = [shift](const std::vector<u64>& from, std::vector<u64>& to, std::size_t size) {
        to.assign(size, 0);
        for (std::size_t i = 0; i < from.size(); ++i) {
            to[i] |= from[i] << shift;
            if (shift != 0 && i + 1 < size) to[i + 1] = from[i] >> (64 - shift);
        }
    };
    shifted(a.limbs_, u, a.limbs_.size() + 1);
    shifted(b.limbs_, v, n);
    const u64 top = v[n - 1];
    const u64 next = n > 1 ? v[n - 2] : 0;
    const u64 reciprocal = reciprocalOf(top);
    const std::size_t m = u.size() - n - 1;
    std::vector<u64> q(m + 1, 0);
    for (std::size_t j = m + 1; j-- > 0;) {
        u64* rest = u.data() + j;
        u64 estimate;
        u64 left;            // the remainder of the estimate's division
        bool large = false;  // the remainder beyond 64 bits: no correction needed
        if (rest[n] >= top) {
            estimate = ~u64{0};
            large = __builtin_add_overflow(rest[n - 1], top, &left);
        } else {
            left = rest[n];
            estimate = divideByWord(left, rest[n - 1], top, reciprocal);
        }
        while (!large && n > 1 &&
               static_cast<uint128>(estimate) * next >
                   ((static_cast<uint128>(left) << 64) | rest[n - 2])) {
            --estimate;
            large = __builtin_add_overflow(left, top, &left);
        }
        const u64 carry = accumulateProduct<true>(rest, v.data(), n, estimate);
        const bool borrow = rest[n] < carry;
        rest[n] -= carry;
        if (borrow) {
            // One too large: the divisor added back.
            --estimate;
            bool up = false;
            for (std::size_t i = 0; i < n; ++i) {
                const bool c1 = __builtin_add_overflow(rest[i], v[i], &rest[i]);
                const bool c2 = __builtin_add_overflow(rest[i], u64{up}, &rest[i]);
                up = c1 || c2;
            }
            rest[n] += u64{up};
        }
        q[j] = estimate;
    }
    quotient.limbs_ = std::move(q);
    quotient.trim();
    remainder.limbs_.assign(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(n));
    remainder.trim();
    remainder >>= shift;
}

BigUnsigned BigUnsigned::powerOfTwo(long long n) {
    return BigUnsigned(1) << n;
}

BigUnsigned BigUnsigned::powerOfFive(long long n) {
    BigUnsigned r(1);
    r.multiplyByPowerOfFive(n);
    return r;
}

BigUnsigned BigUnsigned::powerOfTen(long long n) {
    BigUnsigned r(1);
    r.multiplyByPowerOfTen(n);
    return r;
}

namespace {

// The digits of n (below 10^width) into out[0, width), zeros in front, nineteen at a time from
// the last: a division of the rest by 10^19, a limb at a time, through its precomputed inverse.
// Four such divisions go down the limbs together, each taking the quotient limb of the one before
// as it comes: their remainders are four chains of steps that do not wait for one another.
void writeLimbsByTen19(const std::vector<u64>& limbs, std::size_t width, char* out) {
    constexpr int kChains = 4;
    thread_local std::vector<u64> rest;
    thread_local std::string text;
    rest = limbs;
    std::size_t size = rest.size();
    // At most 20 digits a limb (2^64 < 10^20), written from the end.
    text.assign(std::max(size * 20 + 19 * kChains, width), '0');
    std::size_t at = text.size();
    while (size > 0) {
        u64 r[kChains] = {};
        for (std::size_t i = size; i-- > 0;) {
            u64 limb = rest[i];
            for (u64& remainder : r)
                limb = divideByTen19(remainder, limb);
            rest[i] = limb;
        }
        while (size > 0 && rest[size - 1] == 0)
            --size;
        for (const u64 chunk : r) {
            at -= 19;
            writeNineteenDigits(chunk, text.data() + at);
        }
    }
    std::memcpy(out, text.data() + text.size() - width, width);
}

// 10^(19 * 2^i), each the square of the one before, built once as far as they are asked for.
const BigUnsigned& tenToNineteenTimes(int i) {
    thread_local std::vector<BigUnsigned> powers;
    while (static_cast<int>(powers.size()) <= i) {
        powers.push_back(powers.empty() ? BigUnsigned(kTen19) : powers.back() * powers.back());
    }
    return powers[static_cast<std::size_t>(i)];
}

// Numbers of more limbs than this are written in two halves.
constexpr std::size_t kHalvedLimbs = 64;

// The digits of n (below 10^width) into out[0, width), zeros in front: a long number as its
// quotient and remainder by a power 10^(19 * 2^i) of about half its digits, each written the same
// way, so that the work is long divisions (a multiplication and a subtraction a limb) rather than
// a division by 10^19 for every limb and every nineteen digits.
void writeDigitsOf(const BigUnsigned& n, std::size_t width, char* out) {
    if (n.limbs().size() <= kHalvedLimbs) {
        writeLimbsByTen19(n.limbs(), width, out);
        return;
    }
    int i = 0;
    while (19 * (std::size_t{4} << i) <= width)
        ++i;
    const std::size_t low = 19 * (std::size_t{1} << i);
    BigUnsigned quotient;
    BigUnsigned remainder;
    divide(n, tenToNineteenTimes(i), quotient, remainder);
    writeDigitsOf(quotient, width - low, out);
    writeDigitsOf(remainder, low, out + width - low);
}

}  // namespace

std::string BigUnsigned::toDecimal() const {
    if (isZero()) return "0";
    // Below 2^bits <= 10^(bits * log10 2): at most floor(bits * log10 2) + 1 digits (log10 2
    // taken a little high).
    const auto width = static_cast<std::size_t>((bitLength() * 1292913987LL >> 32) + 1);
    std::string text(width, '0');
    writeDigitsOf(*this, width, text.data());
    text.erase(0, text.find_first_not_of('0'));
    return text;
}

}  // namespace realbits::numeric

namespace realbits::numeric {

BigUnsigned BigUnsigned::fromDecimal(std::string_view digits) {
    BigUnsigned r;
    // Nineteen digits at a time (10^19 < 2^64), the first group shorter.
    std::size_t i = 0;
    std::size_t group = digits.size() % 19 == 0 ? 19 : digits.size() % 19;
    while (i < digits.size()) {
        u64 value = 0;
        u64 scale = 1;
        for (std::size_t j = 0; j < group; ++j) {
            value = value * 10 + static_cast<u64>(digits[i + j] - '0');
            scale *= 10;
        }
        r.multiplyAdd(scale, value);
        i += group;
        group = 19;
    }
    return r;
}

BigUnsigned squareRoot(const BigUnsigned& n) {
    if (n.isZero()) return n;
    // Newton's steps from above: x -> (x + n / x) / 2 decreases to floor(sqrt(n)). The start is
    // the root of the top 64 bits (an even number of bits cut off), rounded up by 2 so that it is
    // above the true root: then about 50 bits are right and each step doubles them.
    const long long length = n.bitLength();
    const long long cut = length > 64 ? ((length - 63) / 2) * 2 : 0;
    const double top = static_cast<double>(n.bitsFrom(cut));
    BigUnsigned x(static_cast<uint128>(std::sqrt(top)) + 2);
    x <<= cut / 2;
    BigUnsigned quotient;
    BigUnsigned remainder;
    for (;;) {
        divide(n, x, quotient, remainder);
        BigUnsigned next = x + quotient;
        next >>= 1;
        if (compare(next, x) >= 0) return x;
        x = std::move(next);
    }
}

}  // namespace realbits::numeric
