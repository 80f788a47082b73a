#include "textio/field_editor.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <memory>

#include "textio/failure.h"
#include "textio/numeric/numeric.h"

namespace realbits::textio {
namespace {

using numeric::isInfinite;
using numeric::isNaN;
using numeric::signBit;

using numeric::uint128;

// A scratch text for a fixed-point field's digits; its buffer serves field after field.
std::string& digitScratch() {
    thread_local std::string digits;
    digits.clear();
    return digits;
}

void asterisks(int w, std::string& out) {
    out.append(static_cast<std::size_t>(w), '*');
}

// Right-aligns `text` in w columns, or w asterisks when it does not fit.
void rightAligned(std::string_view text, int w, std::string& out) {
    if (static_cast<int>(text.size()) > w) return asterisks(w, out);
    // The field's blanks and its text in one step: the field grows once.
    std::size_t end = out.size() + static_cast<std::size_t>(w);
    out.resize(end, ' ');
    std::memcpy(out.data() + end - text.size(), text.data(), text.size());
}

// The text of a real field before it is aligned, on the stack (on the heap only for texts
// longer than any the program's layouts give). The caller gives a bound of its length: the
// appends need no checks of their own, as a field is built of a few short pieces.
class FieldText {
  public:
    explicit FieldText(std::size_t bound) {
        if (bound > sizeof local_) {
            heap_ = std::make_unique<char[]>(bound);
            data_ = heap_.get();
        }
    }
    FieldText(const FieldText&) = delete;
    FieldText& operator=(const FieldText&) = delete;

    void push(char c) { data_[size_++] = c; }
    void append(const char* text, std::size_t n) {
        std::memcpy(data_ + size_, text, n);
        size_ += n;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void fill(std::size_t n, char c) {
        std::memset(data_ + size_, c, n);
        size_ += n;
    }
    void insert(std::size_t at, char c) {
        std::memmove(data_ + at + 1, data_ + at, size_ - at);
        data_[at] = c;
        ++size_;
    }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }

  private:
    char local_[96];
    std::unique_ptr<char[]> heap_;
    char* data_ = local_;
    std::size_t size_ = 0;
};

// ----- I -----

void editInteger(const Descriptor& desc, std::int64_t value, std::string& out) {
    char buffer[48];
    char* p = buffer;
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    if (value < 0) *p++ = '-';
    char digits[24];
    char* digitsEnd = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    int count = static_cast<int>(digitsEnd - digits);
    int m = desc.m < 0 ? 0 : desc.m;
    if (m > 40) return asterisks(desc.w, out);
    for (int i = count; i < m; ++i)
        *p++ = '0';
    if (!(magnitude == 0 && m == 0)) p = std::copy(digits, digitsEnd, p);
    std::string_view text(buffer, static_cast<std::size_t>(p - buffer));
    if (desc.w == 0) {
        out.append(text);
    } else {
        rightAligned(text, desc.w, out);
    }
}

// ----- B -----

uint128 storedBits(const Item& item) {
    switch (item.type) {
        case Item::Type::Int4:
            return std::bit_cast<std::uint32_t>(item.int4);
        case Item::Type::Int8:
            return std::bit_cast<std::uint64_t>(item.int8);
        case Item::Type::Real4:
            return std::bit_cast<std::uint32_t>(item.real4);
        case Item::Type::Real8:
            return std::bit_cast<std::uint64_t>(item.real8);
        case Item::Type::Real16:
            return numeric::bitsOf(item.realq);
        case Item::Type::Text:
            break;
    }
    return 0;
}

// The eight characters of each byte's bits, the highest first.
struct ByteDigits {
    char text[256][8];
};
constexpr ByteDigits makeByteDigits() {
    ByteDigits d{};
    for (int byte = 0; byte < 256; ++byte) {
        for (int bit = 0; bit < 8; ++bit)
            d.text[byte][7 - bit] = static_cast<char>('0' + ((byte >> bit) & 1));
    }
    return d;
}
constexpr ByteDigits kByteDigits = makeByteDigits();

void editBinary(const Descriptor& desc, uint128 bits, std::string& out) {
    auto high = static_cast<std::uint64_t>(bits >> 64);
    auto low = static_cast<std::uint64_t>(bits);
    int significant = high != 0  ? 128 - std::countl_zero(high)
                      : low != 0 ? 64 - std::countl_zero(low)
                                 : 0;
    int count = significant > desc.m ? significant : desc.m;
    int w = desc.w == 0 ? count : desc.w;
    if (count > w) return asterisks(w, out);
    // Blanks, then the digits written from the last one backwards, a byte at a time.
    std::size_t end = out.size() + static_cast<std::size_t>(w);
    out.resize(end, ' ');
    char* digit = out.data() + end;
    int i = 0;
    for (; i + 8 <= count && i < 128; i += 8) {
        digit -= 8;
        std::memcpy(digit, kByteDigits.text[static_cast<unsigned>(bits >> i) & 0xff], 8);
    }
    for (; i < count; ++i)
        *--digit = static_cast<char>('0' + (i < 128 ? static_cast<unsigned>(bits >> i) & 1 : 0));
}

// ----- real values -----

// Whether x is zero of either sign (for binary128 from its encoding: a comparison would be a
// call into the compiler's support library).
using numeric::isZero;

// Infinity or NaN in an E, D or G field: a sign column (blank, or "-" for a negative infinity),
// then the text, then blanks.
void specialInExponentField(bool nan, bool negative, int w, std::string& out) {
    std::string_view text = nan ? "NaN" : w >= 9 ? "Infinity" : "Inf";
    if (static_cast<int>(text.size()) + 1 > w) return asterisks(w, out);
    out += !nan && negative ? '-' : ' ';
    out.append(text);
    out.append(static_cast<std::size_t>(w) - text.size() - 1, ' ');
}

// Infinity or NaN in an F field: right-aligned, "Inf" when fewer than 8 columns are left
// besides the sign.
void specialInFixedField(bool nan, bool negative, int w, std::string& out) {
    if (nan) return rightAligned("NaN", w, out);
    int sign = negative ? 1 : 0;
    std::string text = negative ? "-" : "";
    text += w - sign >= 8 ? "Infinity" : "Inf";
    rightAligned(text, w, out);
}

// The most characters appendExponent writes for e.
std::size_t exponentBound(int e) {
    return 2 + static_cast<std::size_t>(e > 4 ? e : 4);
}

// The exponent part of an E or D field: with the letter for up to two digits, without it for
// three and four; with e given, the letter and exactly e digits. False when it cannot be shown.
bool appendExponent(char letter, int exponent, int e, FieldText& text) {
    int magnitude = exponent < 0 ? -exponent : exponent;
    int digits;
    if (e > 0) {
        digits = e;
        long limit = 1;
        for (int i = 0; i < e && i < 9; ++i)
            limit *= 10;
        if (magnitude >= limit) return false;
        text.push(letter);
    } else if (magnitude <= 99) {
        digits = 2;
        text.push(letter);
    } else if (magnitude <= 999) {
        digits = 3;
    } else if (magnitude <= 9999) {
        digits = 4;
    } else {
        return false;
    }
    text.push(exponent < 0 ? '-' : '+');
    char buffer[12];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
    text.fill(static_cast<std::size_t>(digits) - static_cast<std::size_t>(end - buffer), '0');
    text.append(buffer, static_cast<std::size_t>(end - buffer));
    return true;
}

// Exponent form Ew.d (or Dw.d, or Ew.dEe) with scale factor k.
template <class T>
void editExponentForm(char letter, int w, int d, int e, int k, T x, std::string& out) {
    if (isNaN(x) || isInfinite(x)) {
        return specialInExponentField(isNaN(x), signBit(x), w, out);
    }
    // Significant digits: k digits before the point and d - k + 1 after it for k > 0; for
    // k <= 0, -k zeros after the point, then d + k digits.
    int n = k > 0 ? d + 1 : d + k;
    if (n <= 0 || k > d + 1) return asterisks(w, out);
    char digits[64];
    std::string longDigits;
    char* p = digits;
    if (n > static_cast<int>(sizeof digits)) {
        longDigits.resize(static_cast<std::size_t>(n));
        p = longDigits.data();
    }
    int exponent = 0;
    if (isZero(x)) {
        std::fill(p, p + n, '0');
    } else {
        exponent = numeric::significantDigits(x, n, p) - k;
    }

    // A sign, a zero before the point, the point, the zeros after it, the digits, the exponent.
    FieldText text(3 + static_cast<std::size_t>(k < 0 ? -k : 0) + static_cast<std::size_t>(n) +
                   exponentBound(e));
    bool negative = signBit(x);
    if (negative) text.push('-');
    std::size_t leadingZeroAt = text.size();
    if (k > 0) {
        text.append(p, static_cast<std::size_t>(k));
        text.push('.');
        text.append(p + k, static_cast<std::size_t>(n - k));
    } else {
        text.push('.');
        text.fill(static_cast<std::size_t>(-k), '0');
        text.append(p, static_cast<std::size_t>(n));
    }
    if (!appendExponent(letter, exponent, e, text)) return asterisks(w, out);
    if (k <= 0 && static_cast<int>(text.size()) < w) text.insert(leadingZeroAt, '0');
    rightAligned(text.view(), w, out);
}

// The mantissa of a fixed-point field from its integer digits and places, right-aligned in
// `width`: "0" before the point only when it fits with the sign.
void fixedText(bool negative, std::string_view digits, int integerDigits, int width,
               std::string& out) {
    FieldText text(digits.size() + 3);  // a sign, a zero, the point
    if (negative) text.push('-');
    std::size_t places = digits.size() - static_cast<std::size_t>(integerDigits);
    if (integerDigits == 0 && static_cast<int>(text.size() + places) + 2 <= width) text.push('0');
    text.append(digits.substr(0, static_cast<std::size_t>(integerDigits)));
    text.push('.');
    text.append(digits.substr(static_cast<std::size_t>(integerDigits)));
    rightAligned(text.view(), width, out);
}

template <class T>
void editFixedForm(int w, int d, T x, std::string& out) {
    if (isNaN(x) || isInfinite(x)) return specialInFixedField(isNaN(x), signBit(x), w, out);
    std::string& digits = digitScratch();
    int integerDigits = numeric::fixedDigits(x, d, digits);
    fixedText(signBit(x), digits, integerDigits, w, out);
}

// floor(log10(|x|)) or one less, from the binary exponent alone, for a finite nonzero x.
template <class T>
int decimalExponentEstimate(T x) {
    int binary = 0;
    numeric::fractionAndExponent(x, binary);
    // 2^(binary-1) <= |x| < 2^binary.
    return numeric::floorLog10OfPowerOfTwo(binary - 1) - 1;
}

// The general form of list-directed records, Gw.dEe: fixed point when the value rounded to d
// digits lies in [0.1, 10^d), followed by e + 2 blanks; the exponent form with scale factor 1
// otherwise, and for zero.
template <class T>
void editGeneralForm(int w, int d, int e, T x, std::string& out) {
    if (isNaN(x) || isInfinite(x)) {
        return specialInExponentField(isNaN(x), signBit(x), w, out);
    }
    // The rounded value's exponent q is the leading digit's exponent plus one or two; where the
    // binary exponent alone puts q outside [0, d], the exponent form needs no first rounding.
    int estimate = !isZero(x) ? decimalExponentEstimate(x) : 0;
    if (!isZero(x) && d > 0 && estimate + 4 >= 0 && estimate <= d) {
        char digits[64];
        std::string longDigits;
        char* p = digits;
        if (d > static_cast<int>(sizeof digits)) {
            longDigits.resize(static_cast<std::size_t>(d));
            p = longDigits.data();
        }
        int q = numeric::significantDigits(x, d, p);
        if (q >= 0 && q <= d) {
            int width = w - (e + 2);
            fixedText(signBit(x), std::string_view(p, static_cast<std::size_t>(d)), q, width, out);
            out.append(static_cast<std::size_t>(e) + 2, ' ');
            return;
        }
    }
    editExponentForm('E', w, d, e, 1, x, out);
}

template <class T>
void editReal(const Descriptor& desc, int scale, T x, std::string& out) {
    switch (desc.letter) {
        case 'E':
        case 'D':
            return editExponentForm(desc.letter, desc.w, desc.d, desc.e, scale, x, out);
        case 'F':
            return editFixedForm(desc.w, desc.d, x, out);
        default:
            return editGeneralForm(desc.w, desc.d, desc.e > 0 ? desc.e : 2, x, out);
    }
}

// The bits of eight characters '0' and '1' gathered into one byte, the first the highest (the
// first character is the lowest byte); false when any of them is another character.
bool eightBits(std::uint64_t chunk, unsigned& byte) {
    if ((chunk & 0xFEFEFEFEFEFEFEFEu) != 0x3030303030303030u) return false;
    byte = static_cast<unsigned>(((chunk & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
    return true;
}

template <class Int>
int readBinary(std::string_view text, Int& target, std::size_t fieldLimit) {
    using Unsigned = std::make_unsigned_t<Int>;
    if (text.size() > fieldLimit) text = text.substr(0, fieldLimit);
    Unsigned value = 0;
    int digits = 0;  // significant digits, from the first "1" on
    std::size_t i = 0;
    while (i < text.size()) {
        // Eight digits at once; the last one to seven of a field of eight or more as the field's
        // last eight characters, those already read taken as leading zeros.
        std::size_t left = text.size() - i;
        if (left >= 8 || text.size() >= 8) {
            std::size_t take = left < 8 ? left : 8;
            std::uint64_t chunk = numeric::loadEightBytes(text.data() + i + take - 8);
            if (take < 8) {
                std::uint64_t read = ~std::uint64_t{0} >> (8 * take);
                chunk = (chunk & ~read) | (0x3030303030303030u & read);
            }
            if (unsigned byte; eightBits(chunk, byte)) {
                value = static_cast<Unsigned>((value << take) | byte);
                digits = digits > 0 ? digits + static_cast<int>(take) : std::bit_width(byte);
                i += take;
                continue;
            }
        }
        char c = text[i++];
        unsigned bit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
        if (bit > 1) {
            if (c == ' ') continue;  // blanks in the field are not digits
            if (c == ',') break;     // a comma ends the field
            return failure::kConversionError;
        }
        value = static_cast<Unsigned>((value << 1) | bit);
        digits += digits > 0 || bit != 0 ? 1 : 0;
    }
    if (digits > static_cast<int>(sizeof(Int) * 8)) return failure::kConversionError;
    target = static_cast<Int>(value);
    return 0;
}

}  // namespace

int editField(const Descriptor& desc, int scale, const Item& item, std::string& out) {
    switch (desc.letter) {
        case 'I':
            if (!item.isInteger()) return failure::kTypeMismatch;
            editInteger(desc, item.type == Item::Type::Int4 ? item.int4 : item.int8, out);
            return 0;
        case 'B':
            if (item.isText()) return failure::kTypeMismatch;
            editBinary(desc, storedBits(item), out);
            return 0;
        case 'E':
        case 'D':
        case 'F':
        case 'G':
            switch (item.type) {
                case Item::Type::Real4:
                    editReal(desc, scale, item.real4, out);
                    return 0;
                case Item::Type::Real8:
                    editReal(desc, scale, item.real8, out);
                    return 0;
                case Item::Type::Real16:
                    editReal(desc, scale, item.realq, out);
                    return 0;
                default:
                    return failure::kTypeMismatch;
            }
        default:
            return failure::kTypeMismatch;
    }
}

std::string editField(const Descriptor& descriptor, int scale, const Item& item) {
    std::string out;
    if (editField(descriptor, scale, item, out) != 0) out.clear();
    return out;
}

Descriptor listDirectedDescriptor(Item::Type type) {
    switch (type) {
        case Item::Type::Int4:
            return {'I', 12};
        case Item::Type::Int8:
            return {'I', 22};
        case Item::Type::Real4:
            return {'G', 15, 7, 1, 2};
        case Item::Type::Real8:
            return {'G', 24, 15, 1, 3};
        case Item::Type::Real16:
            return {'G', 43, 33, 1, 4};
        case Item::Type::Text:
            break;
    }
    // A text has no numeric field: editing it with this descriptor fails (61).
    return {'I', 0};
}

int readBinaryField(std::string_view text, std::int32_t& target) {
    return readBinary(text, target, 33);
}

int readBinaryField(std::string_view text, std::int64_t& target) {
    return readBinary(text, target, 65);
}

}  // namespace realbits::textio
