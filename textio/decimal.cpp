#include "textio/decimal.h"

#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>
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
    int exponent = 0;  // |x| < 2^exponent
    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        // From the stored exponent, without a call: for a subnormal it is that of the smallest
        // normal magnitude.
        using Bits = numeric::UnsignedOfSize<sizeof(T)>;
        constexpr int kFractionBits = std::numeric_limits<T>::digits - 1;
        const Bits stored = (std::bit_cast<Bits>(x) << 1) >> (kFractionBits + 1);
        exponent = static_cast<int>(stored) - std::numeric_limits<T>::max_exponent + 2;
    } else {
        numeric::fractionAndExponent(x, exponent);
    }
    return exponent > 0 ? static_cast<std::size_t>(exponent) * 30103 / 100000 + 2 : 1;
}

template <class T>
int fixedPlatform(T x, int places, std::string& digits) {
    Scratch buffer(integerDigitBound(x) + static_cast<std::size_t>(places) + 8);
    std::size_t length = numeric::fixed(x, places, buffer.data(), buffer.size());
    return fromFixed(buffer.data(), buffer.data() + length, places, digits);
}

// binary128: the program's own exact conversion; the platform's only beyond its 38 digits.
int significantConverted(real16 x, int n, char* digits) {
    if (int q; binary128::significantDigits(x, n, digits, q)) return q;
    binary128::noteDeclined();
    return significantPlatform(x, n, digits);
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
    using Encoding = numeric::UnsignedOfSize<sizeof(T)>;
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
    if (int integerDigits; binary128::fixedDigits(x, places, digits, integerDigits)) {
        return integerDigits;
    }
    binary128::noteDeclined();
    return fixedPlatform(x, places, digits);
}

}  // namespace realbits::textio::decimal
