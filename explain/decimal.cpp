#include "explain/decimal.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace realbits::explain {
namespace {

// |a| + |b| or |a| - |b| (for |a| >= |b|), digit by digit on the places both cover.
std::string combine(const Decimal& a, const Decimal& b, bool subtracting, long long& exponent) {
    const auto length = [](const Decimal& d) { return static_cast<long long>(d.digits.size()); };
    const long long low = std::min(a.exponent - length(a), b.exponent - length(b));
    const long long high = std::max(a.exponent, b.exponent) + 1;
    // place[j] is the digit of 10^(low + j).
    std::vector<int> place(static_cast<std::size_t>(high - low), 0);
    auto lay = [&](const Decimal& d, int sign) {
        const long long first = d.exponent - 1 - low;
        for (std::size_t i = 0; i < d.digits.size(); ++i)
            place[static_cast<std::size_t>(first - static_cast<long long>(i))] +=
                sign * (d.digits[i] - '0');
    };
    lay(a, 1);
    lay(b, subtracting ? -1 : 1);
    int carry = 0;
    for (int& digit : place) {
        digit += carry;
        carry = 0;
        if (digit >= 10) {
            digit -= 10;
            carry = 1;
        } else if (digit < 0) {
            digit += 10;
            carry = -1;
        }
    }
    assert(carry == 0);
    std::size_t top = place.size();
    while (top > 0 && place[top - 1] == 0)
        --top;
    std::size_t bottom = 0;
    while (bottom < top && place[bottom] == 0)
        ++bottom;
    std::string digits;
    digits.reserve(top - bottom);
    for (std::size_t j = top; j-- > bottom;)
        digits += static_cast<char>('0' + place[j]);
    exponent = low + static_cast<long long>(top);
    return digits;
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
    std::string digits;
    const int q = numeric::allDigits({significand, exponent}, digits);
    return whole(negative, std::move(digits), q);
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

std::string toText(const Decimal& a) {
    std::string text;
    if (a.negative) text += '-';
    if (a.digits.empty()) {
        text += '0';
        if (!a.complete) text += "...";
        return text;
    }
    const long long shown = static_cast<long long>(a.digits.size());
    const long long scientific = a.exponent - 1;  // the power of ten of the first digit
    const bool positional =
        scientific > -7 && scientific < 21 && (a.complete || shown >= a.exponent);
    const std::string_view more = a.complete ? "" : "...";
    if (positional) {
        if (a.exponent <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-a.exponent), '0');
            text += a.digits;
        } else if (shown <= a.exponent) {
            text += a.digits;
            text.append(static_cast<std::size_t>(a.exponent - shown), '0');
        } else {
            text.append(a.digits, 0, static_cast<std::size_t>(a.exponent));
            text += '.';
            text.append(a.digits, static_cast<std::size_t>(a.exponent));
        }
        text += more;
        return text;
    }
    text += a.digits[0];
    if (shown > 1) {
        text += '.';
        text.append(a.digits, 1);
    }
    text += more;
    text += 'e';
    text += std::to_string(scientific);
    return text;
}

}  // namespace realbits::explain
