// The decimal digits of binary32, binary64 and binary128 values and the values of decimal numbers:
// REAL(4) and REAL(8) through the platform's exact conversions where they read or write the form
// asked for, everything else through the exact conversions of every format.
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#include "textio/numeric/numeric.h"
#include "textio/numeric/platform.h"

namespace realbits::numeric {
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
    const bool negative = *text == '-';
    int exponent = 0;
    for (++text; text < end; ++text)  // past the sign, which is always there
        exponent = exponent * 10 + (*text - '0');
    return (negative ? -exponent : exponent) + 1;
}

// Takes apart the fixed text "iii.fff" (no point when places is 0).
int fromFixed(char* text, char* end, int places, std::string& digits) {
    char* point = places > 0 ? end - places - 1 : end;
    int integerDigits = static_cast<int>(point - text);
    if (integerDigits == 1 && *text == '0') {
        integerDigits = 0;
        ++text;
    }
    // The point goes: the places move up over it, and the digits are taken in one piece.
    if (places > 0) std::memmove(point, point + 1, static_cast<std::size_t>(places));
    digits.assign(text, static_cast<std::size_t>(integerDigits) + static_cast<std::size_t>(places));
    return integerDigits;
}

// The platform's exact conversion.
template <class T>
int significantPlatform(T x, int n, char* digits) {
    Scratch buffer(static_cast<std::size_t>(n) + 16);
    std::size_t length = scientific(x, n - 1, buffer.data(), buffer.size());
    // The digits, the point (for more than one), "e", the sign and at least two exponent digits.
    assert(length >= static_cast<std::size_t>(n) + (n > 1 ? 1 : 0) + 4);
    return fromScientific(buffer.data(), buffer.data() + length, n, digits);
}

// The encoding of a value of a platform type.
template <class T>
auto encodingOf(T x) {
    return std::bit_cast<UnsignedOfSize<sizeof(T)>>(x);
}

// The value of a finite nonzero x, without its sign.
template <class T>
BinaryValue binaryValueOf(T x) {
    const ExactValue v = exactValue(TraitsOf<T>::format, encodingOf(x));
    return {v.significand, v.exponent};
}

// Digits of the integer part: |x| < 2^exponent has at most floor(exponent * log10(2)) + 1.
template <class T>
std::size_t integerDigitBound(T x) {
    constexpr const Format& f = TraitsOf<T>::format;
    const int stored = fieldsOf(f, encodingOf(x)).exponent;
    const int exponent = (stored > 0 ? stored : 1) - f.bias + 1;
    return exponent > 0 ? static_cast<std::size_t>(floorLog10OfPowerOfTwo(exponent)) + 2 : 1;
}

template <class T>
int fixedPlatform(T x, int places, std::string& digits) {
    Scratch buffer(integerDigitBound(x) + static_cast<std::size_t>(places) + 8);
    std::size_t length = fixed(x, places, buffer.data(), buffer.size());
    // At least one integer digit, and the point with the places.
    assert(length >= 1 + static_cast<std::size_t>(places) + (places > 0 ? 1 : 0));
    return fromFixed(buffer.data(), buffer.data() + length, places, digits);
}

// binary128: the program's own exact conversion, at any number of digits.
int significantConverted(real16 x, int n, char* digits) {
    return significantDigits(binaryValueOf(x), n, digits);
}
int significantConverted(float x, int n, char* digits) {
    return significantPlatform(x, n, digits);
}
int significantConverted(double x, int n, char* digits) {
    return significantPlatform(x, n, digits);
}

// The last conversion of a value to significant digits. A report shows one value in several
// fields (its list-directed echo on the console, its echo in the result file), and the
// conversion is most of a field's cost: the same digits again are copied, and fewer digits are
// rounded from these where that is exact (see `fewerDigits`).
template <class T>
struct LastDigits {
    using Encoding = UnsignedOfSize<sizeof(T)>;
    static constexpr int kMaxDigits = 48;
    Encoding value{};  // the value's encoding
    int count = 0;     // 0: none kept
    int q = 0;
    char digits[kMaxDigits];
};

template <class T>
LastDigits<T>& lastDigits() {
    thread_local LastDigits<T> last;
    return last;
}

// The first n of the m > n correctly rounded digits `kept` (rounded at n, to nearest), when that
// is the rounding of the exact value at n: always, except where the digits dropped are exactly 5
// followed by zeros. Otherwise the n-digit midpoint is an m-digit number other than the kept
// one, at least one unit of the m-th digit from it, while the exact value lies within half that
// unit of the kept digits: the exact value and the kept digits are on the same side of every
// n-digit midpoint, and round alike. A carry out of the first digit gives "100..." and q + 1,
// as the conversion itself does. Returns false where the dropped digits are a tie.
bool fewerDigits(const char* kept, int m, int keptQ, int n, char* digits, int& q) {
    const bool five = kept[n] == '5';
    bool beyondFive = false;
    for (int i = n + 1; five && !beyondFive && i < m; ++i)
        beyondFive = kept[i] != '0';
    if (five && !beyondFive) return false;
    std::memcpy(digits, kept, static_cast<std::size_t>(n));
    q = keptQ;
    if (kept[n] < '5') return true;
    int i = n - 1;
    for (; i >= 0 && digits[i] == '9'; --i)
        digits[i] = '0';
    if (i >= 0) {
        ++digits[i];
    } else {
        digits[0] = '1';
        ++q;
    }
    return true;
}

template <class T>
int significantKept(T x, int n, char* digits) {
    LastDigits<T>& last = lastDigits<T>();
    if (n > LastDigits<T>::kMaxDigits) return significantConverted(x, n, digits);
    const auto encoding = std::bit_cast<typename LastDigits<T>::Encoding>(x);
    if (last.count > 0 && encoding == last.value) {
        if (n == last.count) {
            std::memcpy(digits, last.digits, static_cast<std::size_t>(n));
            return last.q;
        }
        if (int q; n < last.count && fewerDigits(last.digits, last.count, last.q, n, digits, q)) {
            return q;
        }
    }
    int q = significantConverted(x, n, digits);
    last.value = encoding;
    last.count = n;
    last.q = q;
    std::memcpy(last.digits, digits, static_cast<std::size_t>(n));
    return q;
}

// binary32 and binary64 from decimal: a number written as the platform reads it, of no more digits
// than a rounding boundary of the kind has, goes to the platform's conversion as it stands; any
// other to the exact conversion.
template <class T>
void fromDecimalKept(const DecimalDigits& number, T& result) {
    constexpr const Format& f = TraitsOf<T>::format;
    if (!number.platformText.empty() && number.significant <= maxExactDigits(f)) {
        decimalToBinary(number.platformText, result);
        return;
    }
    result = std::bit_cast<T>(static_cast<UnsignedOfSize<sizeof(T)>>(nearestEncoding(f, number)));
}

}  // namespace

int significantDigits(float x, int n, char* digits) {
    return significantKept(x, n, digits);
}
int significantDigits(double x, int n, char* digits) {
    return significantKept(x, n, digits);
}
int significantDigits(real16 x, int n, char* digits) {
    return significantKept(x, n, digits);
}

int fixedDigits(float x, int places, std::string& digits) {
    return fixedPlatform(x, places, digits);
}
int fixedDigits(double x, int places, std::string& digits) {
    return fixedPlatform(x, places, digits);
}

int fixedDigits(real16 x, int places, std::string& digits) {
    return fixedDigits(binaryValueOf(x), places, digits);
}

void fromDecimal(const DecimalDigits& number, float& result) {
    fromDecimalKept(number, result);
}
void fromDecimal(const DecimalDigits& number, double& result) {
    fromDecimalKept(number, result);
}
void fromDecimal(const DecimalDigits& number, real16& result) {
    result = std::bit_cast<real16>(nearestEncoding(Binary128::format, number));
}

}  // namespace realbits::numeric
