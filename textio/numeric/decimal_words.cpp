#include "textio/numeric/decimal_words.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "textio/numeric/digit_text.h"

namespace realbits::numeric {
namespace {

using u64 = std::uint64_t;

// A power on its way: its words, their scale and the number of cuts it took. Each cut left the
// number at its limit of words, so it dropped less than one part in 10^(19 * (limit - 1)) of it.
struct Cut {
    std::vector<u64> words;
    long long scale = 0;
    long long cuts = 0;
};

// x *= factor (below 2^63) a word at a time, the carry of each word into the next.
void multiplyWords(std::vector<u64>& x, u64 factor) {
    u64 carry = 0;
    u64* word = x.data();
    u64* const end = word + x.size();
    for (; word != end; ++word) {
        // Below 10^19 * 2^63 + 10^19: the high word is below 10^19.
        const uint128 t = static_cast<uint128>(*word) * factor + carry;
        auto high = static_cast<u64>(t >> 64);
        carry = divideByTen19(high, static_cast<u64>(t));
        *word = high;
    }
    if (carry != 0) x.push_back(carry);
}

// Keeps the top `limit` words, counting a cut where any was dropped.
void keepTopWords(Cut& x, std::size_t limit) {
    if (x.words.size() <= limit) return;
    const std::size_t dropped = x.words.size() - limit;
    x.words.erase(x.words.begin(), x.words.begin() + static_cast<std::ptrdiff_t>(dropped));
    x.scale += static_cast<long long>(dropped);
    ++x.cuts;
}

// x *= base^n, in factors of at most 63 bits, cut to `limit` words after each.
void multiplyByPower(Cut& x, int base, long long n, std::size_t limit) {
    // 5^27 and 2^63: the largest powers below 2^63 (and below 10^19).
    const int most = base == 5 ? 27 : 63;
    for (; n > 0; n -= most) {
        const int k = n < most ? static_cast<int>(n) : most;
        u64 factor = 1;
        for (int i = 0; i < k; ++i)
            factor *= static_cast<u64>(base);
        multiplyWords(x.words, factor);
        keepTopWords(x, limit);
    }
}

// The powers base^(256 j), cut to the most words, built once as far as they are asked for.
constexpr long long kStep = 256;

const Cut& tablePower(int base, long long j) {
    thread_local std::array<std::vector<Cut>, 2> tables;
    std::vector<Cut>& table = tables[base == 5 ? 0 : 1];
    if (table.empty()) table.push_back({{1}, 0, 0});
    while (static_cast<long long>(table.size()) <= j) {
        Cut next = table.back();
        multiplyByPower(next, base, kStep, kMaxDecimalPowerWords);
        table.push_back(std::move(next));
    }
    return table[static_cast<std::size_t>(j)];
}

}  // namespace

const DecimalPower& decimalPower(int base, long long n, int words) {
    assert((base == 2 || base == 5) && n >= 0 && n <= 20000);
    // Whole eights of words, so that nearby requests share one power.
    const int limit = std::min(kMaxDecimalPowerWords, std::max(8, (words + 7) / 8 * 8));
    struct Kept {
        int base = 0;
        long long n = -1;
        int limit = 0;
        DecimalPower power;
    };
    thread_local std::array<Kept, 4> kept;
    thread_local std::size_t next = 0;
    for (const Kept& k : kept) {
        if (k.base == base && k.n == n && k.limit >= limit) return k.power;
    }
    Cut x = tablePower(base, n / kStep);
    keepTopWords(x, static_cast<std::size_t>(limit));
    multiplyByPower(x, base, n % kStep, static_cast<std::size_t>(limit));
    Kept& k = kept[next++ % kept.size()];
    k.base = base;
    k.n = n;
    k.limit = limit;
    k.power.words = std::move(x.words);
    k.power.scale = x.scale;
    // Each cut dropped less than one part in 10^(19 * (limit - 1)) of the number, so that together
    // they dropped less than 2 * cuts such parts: less than 2 * cuts * (top + 1) units of the last
    // word.
    k.power.slack = x.cuts == 0 ? 0
                                : 2 * static_cast<uint128>(x.cuts) *
                                      (static_cast<uint128>(k.power.words.back()) + 1);
    return k.power;
}

void multiplyDecimalWords(const std::vector<u64>& words, uint128 factor,
                          std::vector<u64>& product) {
    assert(factor >> 127 == 0);
    product.resize(words.size() + 3);
    const auto low = static_cast<u64>(factor);
    const auto high = static_cast<u64>(factor >> 64);
    // Each word times the factor plus the carry, 192 bits, divided by 10^19 in two steps: the
    // remainder is the word of the product, the quotient (below the factor) the next carry.
    // (In 64-bit halves with the carry flags spelled out, which the compiler keeps in registers.)
    u64 carryLow = 0;
    u64 carryHigh = 0;
    u64* out = product.data();
    for (const u64 word : words) {
        const uint128 a = static_cast<uint128>(word) * low;
        const uint128 b = static_cast<uint128>(word) * high;
        u64 p0;
        u64 p1;
        u64 p1b;
        const bool c0 = __builtin_add_overflow(static_cast<u64>(a), carryLow, &p0);
        // The high half of a product of two words is below 2^64 - 1: adding a carry fits.
        const bool c1 =
            __builtin_add_overflow(static_cast<u64>(a >> 64) + c0, static_cast<u64>(b), &p1);
        const bool c2 = __builtin_add_overflow(p1, carryHigh, &p1b);
        // Below 10^19 * 2^127 + 2^127 in all: the top word is below 10^19.
        u64 rest = static_cast<u64>(b >> 64) + c1 + c2;
        carryHigh = divideByTen19(rest, p1b);
        carryLow = divideByTen19(rest, p0);
        *out++ = rest;
    }
    for (uint128 carry = (static_cast<uint128>(carryHigh) << 64) | carryLow; carry != 0;
         carry /= kTen19)
        *out++ = static_cast<u64>(carry % kTen19);
    product.resize(static_cast<std::size_t>(out - product.data()));
    while (!product.empty() && product.back() == 0)
        product.pop_back();
}

}  // namespace realbits::numeric
