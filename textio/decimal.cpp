#include "textio/decimal.h"

#include "textio/binary128.h"

#include <quadmath.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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

template <class T>
int significantStd(T x, int n, char* digits) {
    Scratch buffer(static_cast<std::size_t>(n) + 16);
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(x),
                                std::chars_format::scientific, n - 1);
    return fromScientific(buffer.data(), result.ptr, n, digits);
}

// Digits of the integer part: at most about (binary exponent + 1) * log10(2) + 1.
template <class T>
std::size_t integerDigitBound(T x) {
    int exponent = 0;
    if constexpr (std::is_same_v<T, real16>) {
        frexpq(x, &exponent);
    } else {
        std::frexp(x, &exponent);
    }
    return exponent > 0 ? static_cast<std::size_t>(exponent) * 30103 / 100000 + 2 : 1;
}

template <class T>
int fixedStd(T x, int places, std::string& digits) {
    T magnitude = std::fabs(x);
    Scratch buffer(integerDigitBound(magnitude) + static_cast<std::size_t>(places) + 8);
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                std::chars_format::fixed, places);
    return fromFixed(buffer.data(), result.ptr, places, digits);
}

}  // namespace

int significantDigits(float x, int n, char* digits) {
    return significantStd(x, n, digits);
}
int significantDigits(double x, int n, char* digits) {
    return significantStd(x, n, digits);
}

// binary128: the fast conversion when it can prove its rounding, libquadmath otherwise.
int significantDigits(real16 x, int n, char* digits) {
    if (int q; binary128::significantDigits(x, n, digits, q)) return q;
    Scratch buffer(static_cast<std::size_t>(n) + 16);
    int length = quadmath_snprintf(buffer.data(), buffer.size(), "%.*Qe", n - 1, fabsq(x));
    return fromScientific(buffer.data(), buffer.data() + length, n, digits);
}

int fixedDigits(float x, int places, std::string& digits) {
    return fixedStd(x, places, digits);
}
int fixedDigits(double x, int places, std::string& digits) {
    return fixedStd(x, places, digits);
}

int fixedDigits(real16 x, int places, std::string& digits) {
    if (int integerDigits; binary128::fixedDigits(x, places, digits, integerDigits)) {
        return integerDigits;
    }
    real16 magnitude = fabsq(x);
    Scratch buffer(integerDigitBound(magnitude) + static_cast<std::size_t>(places) + 8);
    int length = quadmath_snprintf(buffer.data(), buffer.size(), "%.*Qf", places, magnitude);
    return fromFixed(buffer.data(), buffer.data() + length, places, digits);
}

}  // namespace realbits::textio::decimal
