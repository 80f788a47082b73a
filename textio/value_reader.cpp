#include "textio/value_reader.h"

#include <bit>
#include <cmath>
#include <limits>

#include "textio/failure.h"
#include "textio/numeric/digit_text.h"
#include "textio/numeric/numeric.h"

namespace realbits::textio {
namespace {

// ----- finding the value -----

// The records a free-form read draws from: the console, or a text that is one record.
class Source {
  public:
    explicit Source(ConsoleInput* console, std::string_view text = {})
        : console_(console), text_(text) {}

    // The next record: 0, or the read's status (-1 at the end; a text has only one record).
    int next() {
        if (console_ == nullptr) {
            if (usedText_) return -1;
            usedText_ = true;
            record = text_;
            return 0;
        }
        int status = console_->nextRecord();
        record = console_->record();
        return status;
    }
    bool isConsole() const { return console_ != nullptr; }

    std::string_view record;

  private:
    ConsoleInput* console_;
    std::string_view text_;
    bool usedText_ = false;
};

struct FreeValue {
    enum class Kind { Null, Quoted, Unquoted };
    Kind kind = Kind::Null;
    std::string_view text;  // the value: in the record (unquoted) or in `quoted`
    std::string quoted;     // a quoted value, its doubled quotes made single
};

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 'a' - 'A') : c;
}
bool isSign(char c) {
    return c == '+' || c == '-';
}

using numeric::eightDigits;
using numeric::nonDigits;
using numeric::valueOfEightDigits;

// Sixteen digits tested at once, for the longest answers: one test for two words.
bool sixteenDigits(const char* p) {
    return (nonDigits(p) | nonDigits(p + 8)) == 0;
}

// The end of the run of digits that starts at `pos`: long numbers pass sixteen digits at a
// time, then eight.
std::size_t afterDigits(std::string_view r, std::size_t pos) {
    while (r.size() - pos >= 16 && sixteenDigits(r.data() + pos))
        pos += 16;
    while (r.size() - pos >= 8 && eightDigits(r.data() + pos))
        pos += 8;
    while (pos < r.size() && isDigit(r[pos]))
        ++pos;
    return pos;
}

// Finds one free-form value. For a numeric target a value also ends at ")", unless it starts
// with I or N (Inf, NaN(...)); one that starts with "(" is a pair of numbers and runs to its
// closing parenthesis, blanks and comma included, or to the end of the record.
int scanFreeValue(Source& source, bool numericTarget, FreeValue& value) {
    int status = source.next();
    if (status != 0) return status;
    std::size_t pos = 0;
    // Blanks, tabs, line ends and empty records before the value; on the console also carriage
    // returns.
    for (;;) {
        std::string_view r = source.record;
        while (pos < r.size() &&
               (isBlankOrTab(r[pos]) || r[pos] == '\n' || (r[pos] == '\r' && source.isConsole()))) {
            ++pos;
        }
        if (pos < r.size()) break;
        status = source.next();
        if (status != 0) return status;
        pos = 0;
    }
    std::string_view r = source.record;
    for (;;) {
        char c = r[pos];
        if (c == ',' || c == '/') {
            value.kind = FreeValue::Kind::Null;
            return 0;
        }
        if (c == '\'' || c == '"') {
            value.kind = FreeValue::Kind::Quoted;
            ++pos;
            for (;;) {
                if (pos == source.record.size()) {
                    // The value goes on at the start of the next record.
                    status = source.next();
                    if (status != 0) return status;
                    pos = 0;
                    continue;
                }
                char v = source.record[pos];
                if (v == c) {
                    if (pos + 1 < source.record.size() && source.record[pos + 1] == c) {
                        ++pos;
                    } else {
                        value.text = value.quoted;
                        return 0;
                    }
                }
                if (value.quoted.size() == kMaxFreeValueLength) return failure::kSyntaxError;
                value.quoted += v;
                ++pos;
            }
        }
        if (isDigit(c)) {
            // A repeat count: digits directly followed by an asterisk. The count is dropped.
            std::size_t j = pos;
            while (j < r.size() && isDigit(r[j]))
                ++j;
            if (j < r.size() && r[j] == '*') {
                pos = j + 1;
                if (pos == r.size() || isBlankOrTab(r[pos]) || r[pos] == ',' || r[pos] == '/') {
                    value.kind = FreeValue::Kind::Null;
                    return 0;
                }
                continue;
            }
        }
        break;
    }
    value.kind = FreeValue::Kind::Unquoted;
    std::size_t start = pos;
    bool special = false;
    bool pair = false;
    if (numericTarget) {
        std::size_t first = isSign(r[pos]) && pos + 1 < r.size() ? pos + 1 : pos;
        char f = lower(r[first]);
        special = f == 'i' || f == 'n';
        pair = r[pos] == '(';
    }
    while (pos < r.size()) {
        char c = r[pos];
        if (pair) {
            ++pos;
            if (c == ')') break;
            continue;
        }
        if (isDigit(c)) {  // digits never end a value
            pos = afterDigits(r, pos + 1);
            continue;
        }
        if (isBlankOrTab(c) || c == ',' || c == '/') break;
        if (numericTarget ? (c == ')' && !special) : c == '\0') break;
        ++pos;
    }
    // The length limit is that of a text value: a number may have any length.
    if (!numericTarget && pos - start > kMaxFreeValueLength) return failure::kSyntaxError;
    value.text = r.substr(start, pos - start);
    return 0;
}

// ----- numeric values -----

// A word that starts with T or F, or with a point and T or F: a truth value. Returns -1 when the
// value is not one, otherwise 1 for true and 0 for false.
int truthValue(std::string_view v) {
    std::size_t i = !v.empty() && v[0] == '.' ? 1 : 0;
    if (i >= v.size()) return -1;
    char c = lower(v[i]);
    return c == 't' ? 1 : c == 'f' ? 0 : -1;
}

bool isExponentLetter(char c) {
    c = lower(c);
    return c == 'e' || c == 'd' || c == 'q';
}

// The character-by-character check of a numeric value; 0 or failure 59. `integerForm` tells
// whether the value has neither a point nor an exponent letter.
int checkNumberSyntax(std::string_view v, bool& integerForm) {
    bool point = false;
    bool exponentLetter = false;
    bool signSeen = false;
    bool digitSinceSign = false;  // a digit since the start or since the last sign
    for (std::size_t i = 0; i < v.size(); ++i) {
        char c = v[i];
        if (isDigit(c)) {
            digitSinceSign = true;
        } else if (isSign(c)) {
            if (signSeen && !digitSinceSign) return failure::kSyntaxError;
            signSeen = true;
            digitSinceSign = false;
        } else if (c == '.') {
            if (point) return failure::kSyntaxError;
            point = true;
        } else if (isExponentLetter(c)) {
            if (exponentLetter || !digitSinceSign) return failure::kSyntaxError;
            exponentLetter = true;
        } else if ((lower(c) == 'i' || lower(c) == 'n') && (i == 0 || (i == 1 && isSign(v[0])))) {
            // Inf, Infinity, NaN(...): the conversion judges the rest.
            integerForm = true;
            return 0;
        } else {
            return failure::kSyntaxError;
        }
    }
    if (!digitSinceSign) return failure::kSyntaxError;
    integerForm = !point && !exponentLetter;
    return 0;
}

// The digits of a mantissa from `p` on, with at most one point: their first 38 significant
// digits and whether a nonzero digit follows those, where the first significant digit stands and
// how many significant digits there are up to the last nonzero one, and the position of the first
// significant digit (the number of digits from it to the point, or minus the zeros between the
// point and it). Returns where the mantissa ends; `anyDigit` tells whether it had a digit at all.
const char* scanMantissa(const char* p, const char* end, numeric::DecimalDigits& digits,
                         long long& position, bool& anyDigit) {
    const char* start = p;
    bool point = false;
    position = 0;
    anyDigit = false;
    for (; p < end; ++p) {  // zeros before the first significant digit
        if (*p == '.' && !point) {
            point = true;
        } else if (*p == '0') {
            anyDigit = true;
            if (point) --position;
        } else {
            break;
        }
    }
    digits.first = static_cast<std::size_t>(p - start);
    long long significant = 0;
    // The first 38 significant digits, gathered as one number.
    numeric::uint128 leading = 0;
    int count = 0;
    for (; p < end; ++p) {
        // Eight digits at once while they fit among the 38.
        if (count <= 30 && end - p >= 8 && eightDigits(p)) {
            // The digits' values, the first in the lowest byte.
            const std::uint64_t chunk = numeric::loadEightBytes(p) ^ 0x3030303030303030u;
            if (chunk != 0) digits.significant = significant + 8 - std::countl_zero(chunk) / 8;
            significant += 8;
            if (!point) position += 8;
            anyDigit = true;
            leading = leading * 100000000u + valueOfEightDigits(chunk);
            count += 8;
            p += 7;
            continue;
        }
        char c = *p;
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c)) break;
        anyDigit = true;
        if (!point) ++position;
        ++significant;
        if (c != '0') digits.significant = significant;
        if (count < 38) {
            leading = leading * 10 + static_cast<unsigned>(c - '0');
            ++count;
            continue;
        }
        if (c != '0') digits.exact = false;
        // The digits after the first 38 only count, sixteen or eight at a time where they can;
        // of the last eight with a nonzero digit among them, the last nonzero one is the
        // highest nonzero byte (the characters' order is the bytes' order from the lowest).
        const char* run = p + 1;
        const char* lastNonzeroAt = nullptr;
        std::uint64_t lastNonzero = 0;
        while (end - p > 16 && sixteenDigits(p + 1)) {
            // The digits' values.
            const std::uint64_t first = numeric::loadEightBytes(p + 1) ^ 0x3030303030303030u;
            const std::uint64_t second = numeric::loadEightBytes(p + 9) ^ 0x3030303030303030u;
            if (second != 0) {
                lastNonzero = second;
                lastNonzeroAt = p + 9;
            } else if (first != 0) {
                lastNonzero = first;
                lastNonzeroAt = p + 1;
            }
            p += 16;
        }
        while (end - p > 8 && eightDigits(p + 1)) {
            // The digits' values.
            const std::uint64_t chunk = numeric::loadEightBytes(p + 1) ^ 0x3030303030303030u;
            if (chunk != 0) {
                lastNonzero = chunk;
                lastNonzeroAt = p + 1;
            }
            p += 8;
        }
        if (lastNonzeroAt != nullptr) {
            digits.exact = false;
            digits.significant =
                significant + (lastNonzeroAt - run) + 8 - std::countl_zero(lastNonzero) / 8;
        }
        if (!point) position += (p + 1) - run;
        significant += (p + 1) - run;
    }
    digits.count = count;
    digits.leading = leading;
    return p;
}

// A decimal number taken apart: sign, the digits of the mantissa with the point where it stood,
// and the exponent.
struct DecimalNumber {
    bool negative = false;
    bool explicitPlus = false;
    std::string_view mantissa;  // digits, at most one point
    long exponent = 0;
    bool exponentTooLong = false;  // more than six significant exponent digits
    bool exponentNegative = false;
    numeric::DecimalDigits digits;  // the mantissa's digits for the conversion
};

enum class Parsed { Number, Infinity, NaN, Invalid };

// Takes a numeric value apart in one pass. A value taken as a Number has passed every check of
// checkNumberSyntax on the way.
Parsed parseDecimal(std::string_view v, DecimalNumber& number) {
    std::size_t i = 0;
    if (i < v.size() && isSign(v[i])) {
        number.negative = v[i] == '-';
        number.explicitPlus = v[i] == '+';
        ++i;
    }
    std::string_view rest = v.substr(i);
    if (!rest.empty() && (lower(rest[0]) == 'i' || lower(rest[0]) == 'n')) {
        auto equalsIgnoringCase = [](std::string_view a, std::string_view b) {
            if (a.size() != b.size()) return false;
            for (std::size_t k = 0; k < a.size(); ++k) {
                if (lower(a[k]) != b[k]) return false;
            }
            return true;
        };
        if (equalsIgnoringCase(rest, "inf") || equalsIgnoringCase(rest, "infinity")) {
            return Parsed::Infinity;
        }
        if (rest.size() < 3 || !equalsIgnoringCase(rest.substr(0, 3), "nan")) {
            return Parsed::Invalid;
        }
        std::string_view group = rest.substr(3);
        if (group.empty()) return Parsed::NaN;
        if (group.size() < 2 || group.front() != '(' || group.back() != ')') {
            return Parsed::Invalid;
        }
        for (char c : group.substr(1, group.size() - 2)) {
            bool ok = isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_';
            if (!ok) return Parsed::Invalid;
        }
        return Parsed::NaN;
    }
    long long position = 0;
    bool digits = false;
    const char* mantissaEnd =
        scanMantissa(v.data() + i, v.data() + v.size(), number.digits, position, digits);
    if (!digits) return Parsed::Invalid;
    number.mantissa = v.substr(i, static_cast<std::size_t>(mantissaEnd - (v.data() + i)));
    i += number.mantissa.size();
    // Written as the platform reads numbers too: with no exponent or one after E.
    if (i == v.size() || lower(v[i]) == 'e') number.digits.platformText = rest;
    if (i < v.size()) {
        bool letter = isExponentLetter(v[i]);
        if (letter) ++i;
        if (i < v.size() && isSign(v[i])) {
            number.exponentNegative = v[i] == '-';
            ++i;
        } else if (!letter) {
            return Parsed::Invalid;
        }
        std::size_t exponentStart = i;
        while (i < v.size() && v[i] == '0')
            ++i;
        std::size_t significantStart = i;
        while (i < v.size() && isDigit(v[i]))
            ++i;
        if (i == exponentStart && (!letter || i < v.size() || isSign(v[i - 1]))) {
            return Parsed::Invalid;  // a sign without digits
        }
        if (i - significantStart > 6) {
            number.exponentTooLong = true;
        } else {
            for (std::size_t k = significantStart; k < i; ++k) {
                number.exponent = number.exponent * 10 + (v[k] - '0');
            }
        }
        if (number.exponentNegative) number.exponent = -number.exponent;
    }
    if (i != v.size()) return Parsed::Invalid;  // characters left over
    number.digits.mantissa = number.mantissa;
    number.digits.exponent = number.exponent + position - number.digits.count;
    return Parsed::Number;
}

template <class T>
T infinity(bool negative) {
    // The binary64 infinity converts exactly into every kind (and needs no binary128 builtin).
    T inf = static_cast<T>(std::numeric_limits<double>::infinity());
    return negative ? -inf : inf;
}

// The quiet NaN whose fraction has only its highest bit set.
template <class T>
T quietNaN(bool negative) {
    constexpr const numeric::Format& f = numeric::TraitsOf<T>::format;
    using Bits = numeric::UnsignedOfSize<sizeof(T)>;
    const numeric::uint128 sign = negative ? f.signMask : 0;
    return std::bit_cast<T>(static_cast<Bits>(numeric::quietNaNEncoding(f) | sign));
}

// The magnitude in the target kind, through the numeric module; false when it overflows the
// kind.
template <class T>
bool convertMagnitude(const DecimalNumber& number, T& result) {
    numeric::fromDecimal(number.digits, result);
    return !numeric::isInfinite(result);
}

// Converts a decimal number into the target; 0 or failure 64.
template <class T>
ReadStatus convertNumber(const DecimalNumber& number, T& target) {
    bool zeroMantissa = number.digits.count == 0;
    if (zeroMantissa || (number.exponentTooLong && number.exponentNegative)) {
        target = number.negative ? -T(0) : T(0);
        return 0;
    }
    if (number.exponentTooLong) {
        target = infinity<T>(number.negative);
        return failure::kConversionError;
    }
    T magnitude{};
    if (!convertMagnitude(number, magnitude)) {
        // The decimal exponent of the leading digit tells an overflow from an underflow.
        if (number.digits.exponent + number.digits.count - 1 >= 0) {
            target = infinity<T>(number.negative);
            return failure::kConversionError;
        }
        magnitude = T(0);  // below half the smallest subnormal
    }
    target = number.negative ? -magnitude : magnitude;
    return 0;
}

// One unquoted numeric value into a real target: a truth value, Inf, NaN or a decimal number.
template <class T>
ReadStatus convertRealValue(std::string_view v, T& target) {
    if (int truth = truthValue(v); truth >= 0) {
        target = truth == 1 ? T(-1) : T(0);
        return 0;
    }
    DecimalNumber number;
    switch (parseDecimal(v, number)) {
        case Parsed::Infinity:
            target = infinity<T>(number.negative);
            return 0;
        case Parsed::NaN:
            // Its sign bit is set unless the text starts with "+".
            target = quietNaN<T>(!number.explicitPlus);
            return 0;
        case Parsed::Invalid: {
            // A breach of the syntax is failure 59; a value that keeps to it but is no number
            // (1-2-3, Infinityx) failure 64.
            bool integerForm = false;
            int syntax = checkNumberSyntax(v, integerForm);
            return syntax != 0 ? syntax : failure::kConversionError;
        }
        case Parsed::Number:
            break;
    }
    return convertNumber(number, target);
}

std::string_view withoutBlanks(std::string_view v) {
    std::size_t first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return v.substr(first, v.find_last_not_of(" \t") - first + 1);
}

// A pair of numbers "(a,b)", with blanks allowed around either: a real target takes the first.
// A pair without its comma, a number or the closing parenthesis breaks the syntax; the second
// number is only checked, not converted.
template <class T>
ReadStatus convertPair(std::string_view v, T& target) {
    if (v.size() < 2 || v.back() != ')') return failure::kSyntaxError;
    std::string_view inner = v.substr(1, v.size() - 2);
    std::size_t comma = inner.find(',');
    if (comma == std::string_view::npos) return failure::kSyntaxError;
    std::string_view first = withoutBlanks(inner.substr(0, comma));
    std::string_view second = withoutBlanks(inner.substr(comma + 1));
    bool integerForm = false;
    if (first.empty() || checkNumberSyntax(second, integerForm) != 0) {
        return failure::kSyntaxError;
    }
    return convertRealValue(first, target);
}

template <class T>
ReadStatus parseReal(std::string_view source, T& target) {
    Source text(nullptr, source);
    FreeValue value;
    int status = scanFreeValue(text, true, value);
    if (status != 0) return status;
    if (value.kind == FreeValue::Kind::Null) return 0;
    if (value.kind == FreeValue::Kind::Quoted) return failure::kConversionError;
    if (!value.text.empty() && value.text.front() == '(') return convertPair(value.text, target);
    return convertRealValue(value.text, target);
}

}  // namespace

ReadStatus parseFreeReal(std::string_view source, float& target) {
    return parseReal(source, target);
}
ReadStatus parseFreeReal(std::string_view source, double& target) {
    return parseReal(source, target);
}
ReadStatus parseFreeReal(std::string_view source, real16& target) {
    return parseReal(source, target);
}

ReadStatus ValueReader::readFreeInteger(std::int32_t& target) {
    Source console(&input_);
    FreeValue value;
    int status = scanFreeValue(console, true, value);
    if (status != 0) return status;
    if (value.kind == FreeValue::Kind::Null) return 0;
    if (value.kind == FreeValue::Kind::Quoted) return failure::kConversionError;
    if (int truth = truthValue(value.text); truth >= 0) {
        target = truth == 1 ? -1 : 0;
        return 0;
    }
    bool integerForm = false;
    if (int syntax = checkNumberSyntax(value.text, integerForm); syntax != 0) return syntax;
    std::string_view v = value.text;
    if (integerForm) {
        // An optional sign and decimal digits in the 32-bit range; anything else sets 0.
        std::size_t i = isSign(v[0]) ? 1 : 0;
        long long result = 0;
        bool ok = i < v.size();
        for (std::size_t k = i; k < v.size() && ok; ++k) {
            if (!isDigit(v[k])) {
                ok = false;
            } else {
                result = result * 10 + (v[k] - '0');
                if (result > 2147483648LL) ok = false;
            }
        }
        if (v[0] == '-') result = -result;
        if (!ok || result > std::numeric_limits<std::int32_t>::max() ||
            result < std::numeric_limits<std::int32_t>::min()) {
            target = 0;
            return failure::kConversionError;
        }
        target = static_cast<std::int32_t>(result);
        return 0;
    }
    // Real form: converted as binary64, then cut toward zero.
    DecimalNumber number;
    if (parseDecimal(v, number) != Parsed::Number) return failure::kConversionError;
    double real = 0;
    if (int converted = convertNumber(number, real); converted != 0) return converted;
    double whole = std::trunc(real);
    if (whole >= -2147483648.0 && whole <= 2147483647.0) {
        target = static_cast<std::int32_t>(whole);
    } else {
        target = std::numeric_limits<std::int32_t>::min();
    }
    return 0;
}

void ValueReader::readFixedText(std::size_t w, std::string& target) {
    int status = input_.nextRecord();
    if (status == -1) fatal(failure::kEndOfFile);
    if (status != 0) fatal(status);
    std::string_view record = input_.record();
    target.assign(record.substr(0, w));
    target.resize(w, ' ');
}

void ValueReader::readFreeText(std::string& target) {
    Source console(&input_);
    FreeValue value;
    int status = scanFreeValue(console, false, value);
    if (status == -1) fatal(failure::kEndOfFile);
    if (status != 0) fatal(status);
    if (value.kind != FreeValue::Kind::Null) target.assign(value.text);
}

}  // namespace realbits::textio
