#include "textio/decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "textio/binary128.h"
#include "textio/decimal_digits.h"
#include "textio/numeric/numeric.h"

namespace realbits::textio::decimal {
namespace {

// Scratch space for one conversion: on the stack for the widths the program uses, on the heap
// for anything longer.
class Scratch {
  public:
    explicit Scratch(std::size_t size) {
        if (size > sizeof(local_)) {
            heap_.resize(size);
            data_ = heap_.data();
        }
        size_ = size > sizeof(local_) ? size : sizeof(local_);
    }
    char* data() { return data_; }
    std::size_t size() const { return size_; }

  private:
    char local_[160];
    std::vector<char> heap_;
    char* data_ = local_;
    std::size_t size_;
};

// Takes apart the scientific text "d.ddde[+-]xx" (no point when n is 1).
int fromScientific(const char* text, const char* end, int n, char* digits) {
    *digits++ = *text++;
    if (n > 1) {
        ++text;  // the point
        std::memcpy(digits, text, static_cast<std::size_t>(n - 1));
        text += n - 1;
    }
    ++text;  // the 'e'
    int exponent = 0;
    std::from_chars(*text == '+' ? text + 1 : text, end, exponent);
    return exponent + 1;
}

// Takes apart the fixed text "iii.fff" (no point when places is 0).
int fromFixed(const char* text, const char* end, int places, std::string& digits) {
    const char* point = places > 0 ? end - places - 1 : end;
    int integerDigits = static_cast<int>(point - text);
    if (integerDigits == 1 && *text == '0') {
        integerDigits = 0;
        ++text;
    }
    digits.assign(text, point);
    if (places > 0) digits.append(point + 1, end);
    return integerDigits;
}

// The platform's exact conversion, through the numeric module.
template <class T>
int significantPlatform(T x, int n, char* digits) {
    Scratch buffer(static_cast<std::size_t>(n) + 16);
    std::size_t length = numeric::scientific(x, n - 1, buffer.data(), buffer.size());
    return fromScientific(buffer.data(), buffer.data() + length, n, digits);
}

// Digits of the integer part: at most about (binary exponent + 1) * log10(2) + 1.
template <class T>
std::size_t integerDigitBound(T x) {
    int exponent = 0;
    numeric::fractionAndExponent(x, exponent);
    return exponent > 0 ? static_cast<std::size_t>(exponent) * 30103 / 100000 + 2 : 1;
}

template <class T>
int fixedPlatform(T x, int places, std::string& digits) {
    Scratch buffer(integerDigitBound(x) + static_cast<std::size_t>(places) + 8);
    std::size_t length = numeric::fixed(x, places, buffer.data(), buffer.size());
    return fromFixed(buffer.data(), buffer.data() + length, places, digits);
}

// ----- binary32 and binary64 in exact integer arithmetic -----
//
// Where a value's decimal digits need no more than 127 bits (the significands and fractions of
// the model below 2, and the values of moderate size), they are worked out in integers, exactly;
// the platform's conversion takes the rest.

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// |x| = m * 2^e for a finite x.
template <class T>
void decompose(T x, u64& m, int& e) {
    constexpr int kFractionBits = sizeof(T) == 4 ? 23 : 52;
    constexpr int kBias = sizeof(T) == 4 ? 127 : 1023;
    constexpr int kExponentMask = sizeof(T) == 4 ? 0xff : 0x7ff;
    u64 bits;
    if constexpr (sizeof(T) == 4) {
        bits = std::bit_cast<std::uint32_t>(x);
    } else {
        bits = std::bit_cast<std::uint64_t>(x);
    }
    int stored = static_cast<int>(bits >> kFractionBits) & kExponentMask;
    m = bits & ((u64{1} << kFractionBits) - 1);
    if (stored == 0) {
        e = 1 - kBias - kFractionBits;
    } else {
        m |= u64{1} << kFractionBits;
        e = stored - kBias - kFractionBits;
    }
}

int bitLength(u128 v) {
    auto high = static_cast<u64>(v >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<u64>(v));
}

// round(m * 2^e * 10^s), to nearest with ties to even, into `result`: false when the numerator
// or the divisor of that quotient would need more than 126 bits.
bool scaledExactly(u64 m, int e, int s, u128& result) {
    if (m == 0) {
        result = 0;
        return true;
    }
    int tenUp = s > 0 ? s : 0;
    int tenDown = s < 0 ? -s : 0;
    int twoUp = e > 0 ? e : 0;
    int twoDown = e < 0 ? -e : 0;
    if (tenUp > 38 || tenDown > 38) return false;
    if (64 - std::countl_zero(m) + twoUp + bitLength(digits::kTens.value[tenUp]) > 126) {
        return false;
    }
    u128 N = (static_cast<u128>(m) << twoUp) * digits::kTens.value[tenUp];
    u128 quotient;
    u128 rest;
    u128 divisor;
    if (tenDown == 0) {
        if (twoDown == 0) {
            result = N;
            return true;
        }
        if (twoDown > 126) return false;
        quotient = N >> twoDown;
        divisor = static_cast<u128>(1) << twoDown;
        rest = N & (divisor - 1);
    } else {
        if (twoDown + bitLength(digits::kTens.value[tenDown]) > 126) return false;
        divisor = digits::kTens.value[tenDown] << twoDown;
        quotient = N / divisor;
        rest = N % divisor;
    }
    u128 twice = rest << 1;
    bool up = twice > divisor || (twice == divisor && (quotient & 1) != 0);
    result = quotient + (up ? 1 : 0);
    return true;
}

// The first n significant digits and q as significantDigits gives them; false where the exact
// integers would not fit.
template <class T>
bool significantExactly(T x, int n, char* digits, int& q) {
    if (n > 19) return false;
    u64 m;
    int e;
    decompose(x, m, e);
    int b = 63 - std::countl_zero(m) + e;  // 2^b <= |x| < 2^(b+1)
    // floor(b * log10(2)): the decimal exponent of the leading digit is this or one more.
    int k = static_cast<int>((static_cast<long long>(b) * 1292913986LL) >> 32);
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        u128 D;
        if (!scaledExactly(m, e, n - 1 - k, D)) return false;
        if (D >= digits::kTens.value[n]) continue;  // the leading digit is one place higher
        digits::writeDigits(static_cast<u64>(D), n, digits);
        q = k + 1;
        return true;
    }
    return false;
}

// |x| at `places` digits after the point as fixedDigits gives it; false where the exact integers
// would not fit.
template <class T>
bool fixedExactly(T x, int places, std::string& digits, int& integerDigits) {
    u64 m;
    int e;
    decompose(x, m, e);
    u128 D;
    if (places > 38 || !scaledExactly(m, e, places, D) || D >= digits::kTens.value[38]) {
        return false;
    }
    int length = D == 0 ? 0 : digits::digitCount(D);
    integerDigits = length > places ? length - places : 0;
    int total = integerDigits + places;
    char buffer[80];
    digits::writeDecimal(D, total, buffer);
    digits.assign(buffer, static_cast<std::size_t>(total));
    return true;
}

template <class T>
int significantBinary(T x, int n, char* digits) {
    if (int q; significantExactly(x, n, digits, q)) return q;
    return significantPlatform(x, n, digits);
}

template <class T>
int fixedBinary(T x, int places, std::string& digits) {
    if (int integerDigits; fixedExactly(x, places, digits, integerDigits)) return integerDigits;
    return fixedPlatform(x, places, digits);
}

}  // namespace

int significantDigits(float x, int n, char* digits) {
    return significantBinary(x, n, digits);
}
int significantDigits(double x, int n, char* digits) {
    return significantBinary(x, n, digits);
}

// binary128: the program's own exact conversion; the platform's only beyond its 38 digits.
int significantDigits(real16 x, int n, char* digits) {
    if (int q; binary128::significantDigits(x, n, digits, q)) return q;
    binary128::noteDeclined();
    return significantPlatform(x, n, digits);
}

int fixedDigits(float x, int places, std::string& digits) {
    return fixedBinary(x, places, digits);
}
int fixedDigits(double x, int places, std::string& digits) {
    return fixedBinary(x, places, digits);
}

int fixedDigits(real16 x, int places, std::string& digits) {
    if (int integerDigits; binary128::fixedDigits(x, places, digits, integerDigits)) {
        return integerDigits;
    }
    binary128::noteDeclined();
    return fixedPlatform(x, places, digits);
}

}  // namespace realbits::textio::decimal
