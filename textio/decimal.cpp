#include "textio/decimal.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "textio/binary128.h"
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

}  // namespace

int significantDigits(float x, int n, char* digits) {
    return significantPlatform(x, n, digits);
}
int significantDigits(double x, int n, char* digits) {
    return significantPlatform(x, n, digits);
}

// binary128: the program's own exact conversion; the platform's only beyond its 38 digits.
int significantDigits(real16 x, int n, char* digits) {
    if (int q; binary128::significantDigits(x, n, digits, q)) return q;
    binary128::noteDeclined();
    return significantPlatform(x, n, digits);
}

int fixedDigits(float x, int places, std::string& digits) {
    return fixedPlatform(x, places, digits);
}
int fixedDigits(double x, int places, std::string& digits) {
    return fixedPlatform(x, places, digits);
}

int fixedDigits(real16 x, int places, std::string& digits) {
    if (int integerDigits; binary128::fixedDigits(x, places, digits, integerDigits)) {
        return integerDigits;
    }
    binary128::noteDeclined();
    return fixedPlatform(x, places, digits);
}

}  // namespace realbits::textio::decimal
