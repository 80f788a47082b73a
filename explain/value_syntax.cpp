/*
 * Turns one line of text into an operation and its numbers, reading left to right with a single
 * cursor that never moves back. The reading first tries the function forms, then a number with an
 * optional operator and second number; the prefix or first character of a number picks its reader.
 * A number reader stops at the first character it cannot use and leaves it to the caller, which
 * accepts it as an operator, comma or parenthesis or names it in an error. A failing step writes
 * the reason and returns false, and its callers return at once. The numbers keep views into the
 * caller's text, so that text must outlive the result.
 */
#include "explain/value_syntax.h"

#include <cctype>

namespace realbits::explain {
namespace {

// A line break is not a blank here, so one inside the text is refused as an unexpected character.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The cast is needed because the <cctype> functions are undefined for negative values, which a
// plain char may hold for bytes from 0x80 up.
bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}
// The character must have passed isHexDigit: 'b' and 'B' both give 1 + 10 = 11, but other letters
// would give a number too.
int hexValue(char c) {
    return isDigit(c) ? c - '0' : (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
}
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Exponents beyond this many places are refused: every format is far behind them.
constexpr long long kExponentLimit = 1'000'000'000'000'000LL;
// The binary exponent written after a hexadecimal float's p, either side: its exact value is
// written in decimal, every digit, and a power of two far beyond every format (whose values lie
// within 2^-16500 and 2^16400) would take millions of them.
constexpr long long kBinaryLimit = 100'000;
// The binary place of a hexadecimal float's leading digit, either side: the exponent and many
// digits before the point or zeros after it together.
constexpr long long kLeadingLimit = 2 * kBinaryLimit;

// Serves for one reading: the cursor starts at 0 and is not reset. The text is viewed, not copied.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // On failure the value may already hold an operation and the operands read before the error,
    // so it must not be used then.
    bool read(ValueText& value, std::string& reason) {
        skipBlanks();
        if (atEnd()) return fail("there is nothing to read", reason);
        for (auto [name, operation, count] : {Function{"sqrt", Operation::SquareRoot, 1},
                                              Function{"fma", Operation::FusedMultiplyAdd, 3}}) {
            // A matching name settles the form: every path below returns, so the text is not tried
            // again as a plain number.
            if (!startsWithWord(name)) continue;
            pos_ += name.size();
            skipBlanks();
            if (!take('('))
                return fail(std::string(name) + " needs its operands in parentheses", reason);
            // Set before the operands are read, because operand() looks at it to word its error:
            // "sqrt(" must report a missing operand, not an empty text.
            value.operation = operation;
            for (int i = 0; i < count; ++i) {
                if (i > 0 && !take(',')) {
                    return fail(std::string(name) + " takes " + std::to_string(count) +
                                    " operands, separated by commas",
                                reason);
                }
                if (!operand(value, reason)) return false;
            }
            // take() has skipped the blanks even when it fails, so peek() sees the character that
            // stands in place of the parenthesis. A comma there means too many operands, as in
            // "sqrt(1, 2)".
            if (!take(')')) {
                return fail(peek(',')
                                ? std::string(name) + " takes " + std::to_string(count) +
                                      (count == 1 ? " operand" : " operands")
                                : "a ')' is missing after the operands of " + std::string(name),
                            reason);
            }
            skipBlanks();
            // unexpected() returns false and needs a character at the cursor, hence the test for
            // the end first.
            return atEnd() || unexpected(reason);
        }
        if (!operand(value, reason)) return false;
        if (atEnd()) return true;
        // operand() has skipped the blanks after the number, so this character is the operator or
        // an error. A sign right after a number is thus an operator: "1-3" subtracts, while in "2
        // * -3" the minus belongs to the second operand.
        const char symbol = text_[pos_];
        const Operation operation = symbol == '+'   ? Operation::Add
                                    : symbol == '-' ? Operation::Subtract
                                    : symbol == '*' ? Operation::Multiply
                                    : symbol == '/' ? Operation::Divide
                                                    : Operation::None;
        if (operation == Operation::None) return unexpected(reason);
        ++pos_;
        // As with the functions, this precedes the second operand so that "1 +" is reported as
        // lacking one.
        value.operation = operation;
        if (!operand(value, reason)) return false;
        if (atEnd()) return true;
        if (std::string_view("+-*/").find(text_[pos_]) != std::string_view::npos) {
            return fail("one operation at a time: A + B, A - B, A * B or A / B", reason);
        }
        return unexpected(reason);
    }

  private:
    // The name must be in lower case, since startsWithWord folds the text but not the word.
    struct Function {
        std::string_view name;
        Operation operation;
        int count;
    };

    bool atEnd() const { return pos_ >= text_.size(); }
    bool peek(char c) const { return !atEnd() && text_[pos_] == c; }
    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_]))
            ++pos_;
    }
    // Blanks before the character are consumed even when it is absent.
    bool take(char c) {
        skipBlanks();
        if (!peek(c)) return false;
        ++pos_;
        return true;
    }
    // The word at the current place, in any case, not followed by a letter.
    bool startsWithWord(std::string_view word) const {
        // The cursor never passes the end of the text, so this subtraction cannot wrap around.
        if (text_.size() - pos_ < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (lower(text_[pos_ + i]) != word[i]) return false;
        }
        const std::size_t after = pos_ + word.size();
        // A digit after the word also spoils the match: "nan1" is not a NaN followed by 1. An
        // operator does not, so "inf+1" reads as an addition.
        return after == text_.size() || !std::isalnum(static_cast<unsigned char>(text_[after]));
    }

    // Returns false so that a caller can set the reason and leave in one statement.
    static bool fail(std::string why, std::string& reason) {
        reason = std::move(why);
        return false;
    }
    // The character at the current place named: a UTF-8 character whole, its lead byte with the
    // continuation bytes after it.
    bool unexpected(std::string& reason) const {
        std::size_t end = pos_ + 1;
        // Bytes from 0xC0 up can lead a longer character; at most 4 bytes are taken, so a damaged
        // sequence cannot swallow the rest of the text.
        if (static_cast<unsigned char>(text_[pos_]) >= 0xC0) {
            while (end < text_.size() && end - pos_ < 4 &&
                   (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
                ++end;
        }
        std::string why = "unexpected '" + std::string(text_.substr(pos_, end - pos_)) + "'";
        if (pos_ == 0) return fail(why + " at its start", reason);
        return fail(why + " after '" + std::string(text_.substr(0, pos_)) + "'", reason);
    }

    // One number, the blanks around it skipped.
    bool operand(ValueText& value, std::string& reason) {
        skipBlanks();
        NumberText number;
        // Taken after the blanks and before the sign, so the text kept for the number includes its
        // sign.
        const std::size_t start = pos_;
        if (atEnd()) {
            return fail(value.operands.empty() && value.operation == Operation::None
                            ? "there is nothing to read"
                            : "an operand is missing after '" + std::string(text_) + "'",
                        reason);
        }
        if (peek('+') || peek('-')) {
            number.negative = peek('-');
            ++pos_;
        }
        bool ok = false;
        // The prefixes come before the decimal test, which would otherwise read the 0 of "0x1p3"
        // as a complete number and stop at the x.
        if (startsWithPrefix('x')) {
            ok = hexadecimal(number, reason);
        } else if (startsWithPrefix('b')) {
            ok = binary(number, reason);
        } else if (startsWithWord("infinity") || startsWithWord("inf")) {
            // The two words cannot be confused: "inf" does not match inside "infinity", because a
            // letter follows it.
            pos_ += startsWithWord("infinity") ? 8 : 3;
            number.form = NumberText::Form::Infinity;
            ok = true;
        } else if (startsWithWord("nan")) {
            pos_ += 3;
            number.form = NumberText::Form::NaN;
            ok = true;
        } else if (!atEnd() && (isDigit(text_[pos_]) || text_[pos_] == '.')) {
            ok = decimal(number, reason);
        } else {
            // No blank may follow a sign: "- 5" ends here with the blank as the unexpected
            // character.
            return atEnd() ? fail("a sign must be followed by a number", reason)
                           : unexpected(reason);
        }
        if (!ok) return false;
        // Checked after the reading because 0x alone does not tell an encoding from a hexadecimal
        // float: "-0x1p3" is accepted, "-0x3DCC" is not.
        if (number.form == NumberText::Form::Encoding && pos_ > start &&
            (text_[start] == '+' || text_[start] == '-')) {
            return fail("an encoding has no sign: its first bit is the sign", reason);
        }
        number.text = text_.substr(start, pos_ - start);
        value.operands.push_back(std::move(number));
        skipBlanks();
        return true;
    }

    bool startsWithPrefix(char letter) const {
        return text_.size() - pos_ >= 2 && text_[pos_] == '0' && lower(text_[pos_ + 1]) == letter;
    }

    // Digits of a run, as an integer; beyond the limit either side it is refused as too large.
    bool exponentValue(long long& exponent, std::string& reason, long long limit = kExponentLimit,
                       std::string_view tooLarge = "its exponent is too large") {
        bool negative = false;
        if (peek('+') || peek('-')) {
            negative = peek('-');
            ++pos_;
        }
        if (atEnd() || !isDigit(text_[pos_])) {
            return fail(
                "an exponent needs digits after '" + std::string(text_.substr(0, pos_)) + "'",
                reason);
        }
        long long e = 0;
        for (; !atEnd() && isDigit(text_[pos_]); ++pos_) {
            // Past the limit the digits are still consumed but no longer added, so e stays below
            // about ten times the limit and cannot overflow, however long the run is.
            if (e > limit) continue;
            e = e * 10 + (text_[pos_] - '0');
        }
        // The written exponent is judged before the digits are looked at, so a zero with an
        // exponent beyond the limit is refused too.
        if (e > limit) return fail(std::string(tooLarge), reason);
        exponent = negative ? -e : e;
        return true;
    }

    // The exponent of the last digit, once the digits after the point and any trailing zeros
    // are counted in.
    static bool adjust(long long& exponent, long long by, std::string& reason) {
        const long long sum = exponent + by;
        // The bound is twice the limit because the written exponent alone may reach the limit
        // before the digits shift it. The exponent is changed only on success.
        if (sum > 2 * kExponentLimit || sum < -2 * kExponentLimit) {
            return fail("its exponent is too large", reason);
        }
        exponent = sum;
        return true;
    }

    // Significant digits without leading or trailing zeros; the trailing ones counted.
    static void trim(std::string& digits, long long& trailing) {
        // "00120" has its first nonzero digit at 2 and its last at 3, so one trailing zero is
        // counted and "12" remains. All zeros leave an empty string and a count of 0.
        const std::size_t first = digits.find_first_not_of('0');
        if (first == std::string::npos) {
            digits.clear();
            trailing = 0;
            return;
        }
        const std::size_t last = digits.find_last_not_of('0');
        trailing = static_cast<long long>(digits.size() - 1 - last);
        digits = digits.substr(first, last + 1 - first);
    }

    // The number's significant digits and the exponent of its last one: the exponent written,
    // less the digits after the point, plus the trailing zeros dropped, each worth `place`
    // binary or decimal places.
    static bool settle(NumberText& number, std::string digits, long long exponent,
                       long long afterPoint, long long place, std::string& reason) {
        long long trailing = 0;
        trim(digits, trailing);
        number.digits = std::move(digits);
        number.exponent = 0;
        // Zero keeps exponent 0 whatever was written, so "0e500" and "0.000" come out alike.
        if (number.digits.empty()) return true;
        number.exponent = exponent;
        // For "12.50e3" the digits 1250 become 125 with one zero dropped and two digits after the
        // point: 3 + (1 - 2) = 2, and 125 * 10^2 is 12500.
        return adjust(number.exponent, place * (trailing - afterPoint), reason);
    }

    bool decimal(NumberText& number, std::string& reason) {
        number.form = NumberText::Form::Decimal;
        std::string digits;
        long long afterPoint = 0;
        bool point = false;
        bool any = false;
        for (; !atEnd(); ++pos_) {
            const char c = text_[pos_];
            if (isDigit(c)) {
                digits += c;
                any = true;
                if (point) ++afterPoint;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        // "5." and ".5" both pass; a lone "." does not.
        if (!any) return fail("a point must stand next to a digit", reason);
        long long exponent = 0;
        if (!atEnd() && lower(text_[pos_]) == 'e') {
            ++pos_;
            if (!exponentValue(exponent, reason)) return false;
        }
        return settle(number, std::move(digits), exponent, afterPoint, 1, reason);
    }

    // The form is known only after the digits: a point or a p makes a float, anything else an
    // encoding. An e is a digit here, so "0x1e5" is an encoding.
    bool hexadecimal(NumberText& number, std::string& reason) {
        pos_ += 2;
        const std::size_t start = pos_;
        std::string digits;
        long long afterPoint = 0;
        bool point = false;
        bool underscore = false;
        for (; !atEnd(); ++pos_) {
            const char c = text_[pos_];
            if (isHexDigit(c)) {
                digits += c;
                if (point) ++afterPoint;
            } else if (c == '.' && !point) {
                point = true;
            } else if (c == '_' && pos_ > start && isHexDigit(text_[pos_ - 1]) &&
                       pos_ + 1 < text_.size() && isHexDigit(text_[pos_ + 1])) {
                // Only noted for now, since a point or p further on may still turn the digits into
                // a float, where the separator is refused.
                underscore = true;
            } else {
                break;
            }
        }
        const bool exponentFollows = !atEnd() && lower(text_[pos_]) == 'p';
        if (digits.empty()) return fail("0x must be followed by hexadecimal digits", reason);
        if (!point && !exponentFollows) {
            number.form = NumberText::Form::Encoding;
            // 32 digits fill the 128 bits exactly; one more would shift the first out of the top.
            if (digits.size() > 32) {
                return fail("it has more hexadecimal digits than any encoding (at most 32)",
                            reason);
            }
            for (char c : digits)
                number.bits = (number.bits << 4) | static_cast<unsigned>(hexValue(c));
            // Leading zeros count towards the width: "0x00FF" is 16 bits wide, not 8.
            number.width = static_cast<int>(4 * digits.size());
            return true;
        }
        if (underscore) return fail("a hexadecimal float has no '_' between its digits", reason);
        number.form = NumberText::Form::HexadecimalFloat;
        long long exponent = 0;
        if (exponentFollows) {
            ++pos_;
            if (!exponentValue(
                    exponent, reason, kBinaryLimit,
                    "its exponent is too large for a hexadecimal float (p-100000 to p100000)")) {
                return false;
            }
        }
        // Each hexadecimal digit is 4 binary places.
        if (!settle(number, std::move(digits), exponent, afterPoint, 4, reason)) return false;
        // The value lies below 2^leading and not below 2^(leading - 4). "0x1.8p3" settles to
        // digits 18 and exponent 3 - 4 = -1, so leading is -1 + 8 = 7 for the value 12. Limiting
        // the exponent alone would not bound this, because a long run of digits moves it too.
        const long long leading =
            number.exponent + 4 * static_cast<long long>(number.digits.size());
        if (!number.digits.empty() && (leading > kLeadingLimit || leading < -kLeadingLimit)) {
            return fail(
                "its value is too large or too small for a hexadecimal float (2^-200000 "
                "to 2^200000)",
                reason);
        }
        return true;
    }

    bool binary(NumberText& number, std::string& reason) {
        pos_ += 2;
        number.form = NumberText::Form::Encoding;
        int count = 0;
        for (; !atEnd(); ++pos_) {
            const char c = text_[pos_];
            if (c == '0' || c == '1') {
                // Tested before the shift, so a 129th bit is refused instead of pushing out the
                // first.
                if (count == 128) {
                    return fail("it has more bits than any encoding (at most 128)", reason);
                }
                number.bits = (number.bits << 1) | static_cast<unsigned>(c - '0');
                ++count;
                continue;
            }
            // A separator is accepted only after a first bit, so "0b 1" fails for want of bits.
            if (count == 0 || (c != '_' && !isBlank(c))) break;
            // Blanks and _ between two bits.
            std::size_t next = pos_;
            // Looks past the whole run of separators without moving the cursor. In "0b01 + 0b10" a
            // plus follows the blank, so the number ends before the blank and its text has none at
            // its end.
            while (next < text_.size() && (text_[next] == '_' || isBlank(text_[next])))
                ++next;
            if (next == text_.size() || (text_[next] != '0' && text_[next] != '1')) break;
            // One short of the next bit, because the loop's own step then lands on it.
            pos_ = next - 1;
        }
        if (count == 0) return fail("0b must be followed by bits", reason);
        number.width = count;
        return true;
    }

    std::string_view text_;
    // Never greater than the length of the text; the bounds tests and subtractions above rely on
    // it.
    std::size_t pos_ = 0;
};

}  // namespace

// The value is cleared first, so operands from an earlier call do not mix with the new ones.
bool readValue(std::string_view text, ValueText& value, std::string& reason) {
    value = ValueText{};
    return Reader(text).read(value, reason);
}

}  // namespace realbits::explain
