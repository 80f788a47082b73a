#include "explain/decimal.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "textio/numeric/decimal_words.h"
#include "textio/numeric/digit_text.h"

namespace realbits::explain {
namespace {

using u64 = std::uint64_t;

// Adds the n digits of `b` to the n digits at `digits` (or takes them from those), both written
// first digit first, with the carry (or borrow) in; returns the carry (or borrow) out. Eight
// digits at a time from the last: byte-swapped, so that the last digit is the lowest byte, the
// carries of the bytes are those of the digits once each digit of one side is raised by 246
// (a digit sum of ten or more carries out of its byte), and a borrow out of a byte is one out of
// its digit; the bytes that did not carry (or did borrow) are then 246 too high.
int addDigits(char* digits, const char* b, std::size_t n, bool subtracting, int carry) {
    constexpr u64 kZeros = 0x3030303030303030u;
    constexpr u64 kRaise = 0xF6F6F6F6F6F6F6F6u;
    constexpr u64 kHigh = 0x8080808080808080u;
    std::size_t i = n;
    for (; i >= 8; i -= 8) {
        const u64 x = __builtin_bswap64(numeric::loadEightBytes(digits + i - 8) ^ kZeros);
        const u64 y = __builtin_bswap64(numeric::loadEightBytes(b + i - 8) ^ kZeros);
        u64 r;
        bool out;
        if (subtracting) {
            out = __builtin_sub_overflow(x, y, &r);
            out = __builtin_sub_overflow(r, static_cast<u64>(carry), &r) || out;
        } else {
            out = __builtin_add_overflow(x + kRaise, y, &r);
            out = __builtin_add_overflow(r, static_cast<u64>(carry), &r) || out;
        }
        r -= ((r & kHigh) >> 7) * 0xF6;
        r = __builtin_bswap64(r) | kZeros;
        std::memcpy(digits + i - 8, &r, sizeof r);
        carry = out ? 1 : 0;
    }
    while (i-- > 0) {
        int v = digits[i] - '0' + (subtracting ? -(b[i] - '0') - carry : b[i] - '0' + carry);
        carry = v >= 10 || v < 0 ? 1 : 0;
        if (v >= 10) v -= 10;
        if (v < 0) v += 10;
        digits[i] = static_cast<char>('0' + v);
    }
    return carry;
}

// |a| + |b| or |a| - |b| (for |a| >= |b|): a's digits laid in place, b's added or taken from them
// from the last place up, the carry or borrow carried on past b's first digit.
std::string combine(const Decimal& a, const Decimal& b, bool subtracting, long long& exponent) {
    const auto length = [](const Decimal& d) { return static_cast<long long>(d.digits.size()); };
    const long long low = std::min(a.exponent - length(a), b.exponent - length(b));
    const long long high = std::max(a.exponent, b.exponent) + 1;
    // buffer[k] is the digit of 10^(high - 1 - k).
    std::string buffer(static_cast<std::size_t>(high - low), '0');
    const auto offset = [&](const Decimal& d) {
        return static_cast<std::size_t>(high - d.exponent);
    };
    buffer.replace(offset(a), a.digits.size(), a.digits);
    const std::size_t from = offset(b);
    int carry = addDigits(buffer.data() + from, b.digits.data(), b.digits.size(), subtracting, 0);
    for (std::size_t k = from; carry != 0 && k-- > 0;) {
        char& digit = buffer[k];
        int v = digit - '0' + (subtracting ? -carry : carry);
        carry = v >= 10 || v < 0 ? 1 : 0;
        if (v >= 10) v -= 10;
        if (v < 0) v += 10;
        digit = static_cast<char>('0' + v);
    }
    assert(carry == 0);
    const std::size_t first = buffer.find_first_not_of('0');
    if (first == std::string::npos) {
        exponent = 0;
        return {};
    }
    const std::size_t last = buffer.find_last_not_of('0');
    exponent = high - static_cast<long long>(first);
    buffer.erase(last + 1);
    buffer.erase(0, first);
    return buffer;
}

Decimal whole(bool negative, std::string digits, long long exponent) {
    Decimal d;
    d.negative = negative;
    d.total = static_cast<long long>(digits.size());
    d.digits = std::move(digits);
    d.exponent = d.digits.empty() ? 0 : exponent;
    return d;
}

int compareMagnitudes(const Decimal& a, const Decimal& b) {
    if (a.isZero() || b.isZero()) return a.isZero() ? (b.isZero() ? 0 : -1) : 1;
    if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
    const int c = a.digits.compare(b.digits);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Decimal digitsOfBinary(bool negative, numeric::uint128 significand, int exponent) {
    if (significand == 0) return whole(negative, "", 0);
    // The powers of two written last are kept: the half of an ulp comes back for every value of a
    // binade, and for every subnormal.
    struct Power {
        int exponent;
        Decimal digits;
    };
    thread_local std::array<Power, 4> powers{};
    thread_local std::size_t next = 0;
    const bool power = (significand & (significand - 1)) == 0;
    if (power) {
        int twos = 0;
        for (; (significand >> twos) != 1; ++twos) {
        }
        significand = 1;
        exponent += twos;
        for (const Power& p : powers) {
            if (!p.digits.digits.empty() && p.exponent == exponent) {
                Decimal d = p.digits;
                d.negative = negative;
                return d;
            }
        }
    }
    std::string digits;
    const int q = numeric::allDigits({significand, exponent}, digits);
    Decimal d = whole(negative, std::move(digits), q);
    if (power) powers[next++ % powers.size()] = {exponent, d};
    return d;
}

Decimal add(const Decimal& a, const Decimal& b) {
    assert(a.complete && b.complete);
    if (b.isZero()) return a;
    if (a.isZero()) return b;
    long long exponent = 0;
    if (a.negative == b.negative) {
        std::string digits = combine(a, b, false, exponent);
        return whole(a.negative, std::move(digits), exponent);
    }
    const int c = compareMagnitudes(a, b);
    if (c == 0) return whole(false, "", 0);
    const Decimal& larger = c > 0 ? a : b;
    const Decimal& smaller = c > 0 ? b : a;
    std::string digits = combine(larger, smaller, true, exponent);
    return whole(larger.negative, std::move(digits), exponent);
}

Decimal negated(Decimal a) {
    a.negative = !a.negative;
    return a;
}

Decimal subtract(const Decimal& a, const Decimal& b) {
    Decimal d = b.isZero() ? a : add(a, negated(b));
    if (d.isZero()) d.negative = false;  // a difference of 0 is 0, whatever the signs
    return d;
}

Decimal times(const Decimal& a, numeric::uint128 factor) {
    assert(a.complete && factor != 0);
    if (a.isZero()) return a;
    // In words of nineteen digits, the last word first, times the factor in one pass.
    const std::size_t n = a.digits.size();
    thread_local std::vector<u64> words;
    thread_local std::vector<u64> product;
    words.clear();
    std::size_t end = n;
    for (; end >= 19; end -= 19)
        words.push_back(numeric::valueOfNineteenDigits(a.digits.data() + end - 19));
    if (end > 0) {
        u64 word = 0;
        for (std::size_t i = 0; i < end; ++i)
            word = word * 10 + static_cast<u64>(a.digits[i] - '0');
        words.push_back(word);
    }
    numeric::multiplyDecimalWords(words, factor, product);
    std::string digits(product.size() * 19, '0');
    const int topDigits = numeric::digitCount(product.back());
    numeric::writeDigits(product.back(), topDigits, digits.data());
    auto at = static_cast<std::size_t>(topDigits);
    for (std::size_t k = product.size() - 1; k-- > 0; at += 19)
        numeric::writeNineteenDigits(product[k], digits.data() + at);
    digits.resize(at);
    // The product's last digit stands where the decimal's did: its exponent grows by the digits it
    // has more.
    const long long exponent = a.exponent + static_cast<long long>(at) - static_cast<long long>(n);
    digits.erase(digits.find_last_not_of('0') + 1);
    return whole(a.negative, std::move(digits), exponent);
}

Decimal half(const Decimal& a) {
    assert(a.complete);
    if (a.isZero()) return a;
    // a / 2 = 5a / 10: the digits times five, one place lower.
    std::string digits(a.digits.size() + 1, '0');
    int carry = 0;
    for (std::size_t i = a.digits.size(); i-- > 0;) {
        const int v = (a.digits[i] - '0') * 5 + carry;
        digits[i + 1] = static_cast<char>('0' + v % 10);
        carry = v / 10;
    }
    digits[0] = static_cast<char>('0' + carry);
    long long exponent = a.exponent;  // 5a < 10 * 10^exponent: one place more, one lower
    if (carry == 0) {
        digits.erase(0, 1);
        --exponent;
    }
    digits.erase(digits.find_last_not_of('0') + 1);
    return whole(a.negative, std::move(digits), exponent);
}

int compare(const Decimal& a, const Decimal& b) {
    const bool negativeA = a.negative && !a.isZero();
    const bool negativeB = b.negative && !b.isZero();
    if (negativeA != negativeB) return negativeA ? -1 : 1;
    const int c = compareMagnitudes(a, b);
    return negativeA ? -c : c;
}

Decimal cut(const Decimal& a, long long count) {
    if (static_cast<long long>(a.digits.size()) <= count) return a;
    Decimal d = a;
    d.digits.resize(static_cast<std::size_t>(count));
    d.complete = false;
    return d;
}

std::string toText(const Decimal& a, long long limit) {
    std::string text;
    if (a.negative) text += '-';
    if (a.digits.empty()) {
        text += '0';
        if (!a.complete) text += "...";
        return text;
    }
    const bool cutHere = limit > 0 && static_cast<long long>(a.digits.size()) > limit;
    const bool complete = a.complete && !cutHere;
    const std::string_view digits = std::string_view(a.digits).substr(
        0, cutHere ? static_cast<std::size_t>(limit) : std::string_view::npos);
    const auto shown = static_cast<long long>(digits.size());
    const long long scientific = a.exponent - 1;  // the power of ten of the first digit
    const bool positional = scientific > -7 && scientific < 21 && (complete || shown >= a.exponent);
    const std::string_view more = complete ? "" : "...";
    if (positional) {
        if (a.exponent <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-a.exponent), '0');
            text += digits;
        } else if (shown <= a.exponent) {
            text += digits;
            text.append(static_cast<std::size_t>(a.exponent - shown), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(a.exponent));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(a.exponent));
        }
        text += more;
        return text;
    }
    text += digits[0];
    if (shown > 1) {
        text += '.';
        text += digits.substr(1);
    }
    text += more;
    text += 'e';
    text += std::to_string(scientific);
    return text;
}

}  // namespace realbits::explain
