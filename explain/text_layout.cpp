// The English text of an explanation. A value's lines, in this order:
//
//   0.1 in binary64
//     format:           binary64: 1 sign bit, 11 exponent bits, 52 fraction bits; bias 1023, ...
//     class:            normal
//     bits:             0 | 01111111011 | 1001100110011001100110011001100110011001100110011010
//     encoding:         0x3FB999999999999A
//     sign:             0: positive
//     exponent field:   01111111011 = 1019; unbiased 1019 - 1023 = -4
//     fraction field:   1001100110011001100110011001100110011001100110011010 = 2702159776422298
//     significand:      1.1001100110011001100110011001100110011001100110011010 in binary (...)
//     stored value:     7205759403792794 * 2^-56 = 0.1000000000000000055511151231257827... (55 ...)
//     hexadecimal:      0x1.999999999999ap-4
//     shortest decimal: 0.1
//     interval:         [0.0999999999999999916733273153113259468227624893188476562..., ...]
//     typed value:      0.1
//     rounding:         inexact
//     error:            stored - typed = 5.5511151231257827021181583404541015625e-18
//     relative error:   5.5511151231257827021181583404541015625e-17
//     error in ulps:    0.4
//     ulp:              2^-56 = 1.387778780781445675529539585113525390625e-17
//     next down:        0x3FB9999999999999 =
//     0.09999999999999999167332731531132594682276248931884765625 next up: 0x3FB999999999999B =
//     0.10000000000000001942890293094023945741355419158935546875
//
// An operation's lines give its operands, exact and rounded results, error and exceptions, and
// then the rounded result's own lines under "result:".
#include <algorithm>
#include <string>

#include "explain/layouts.h"

namespace realbits::explain {
namespace {

using numeric::EncodingClass;
using numeric::Format;

// Counts the label, its colon and the padding. The longest label, "shortest decimal", takes 17
// with its colon and so keeps one space before its value.
constexpr std::size_t kLabelWidth = 18;

std::string_view classText(EncodingClass c) {
    return numeric::className(c);
}

// A pseudo-NaN does not count as a NaN here, so writeValue goes on to describe it as an x87
// encoding that no operation makes.
bool isNaN(EncodingClass c) {
    return c == EncodingClass::QuietNaN || c == EncodingClass::SignallingNaN;
}

// Writes labelled lines to the caller's string and holds what the layout needs to cut decimals. It
// keeps references to the options and the output and a view of the line end, so all three must
// outlive it.
class TextWriter {
  public:
    TextWriter(const Options& options, std::string_view lineEnd, std::string& out)
        : options_(options), lineEnd_(lineEnd), out_(out) {}

    void line(std::string_view text) {
        out_ += indent_;
        out_ += text;
        out_ += lineEnd_;
    }
    void field(std::string_view label, std::string_view value) {
        out_ += indent_;
        out_ += "  ";
        out_ += label;
        out_ += ':';
        // Pads up to the value column: "ulp" gets 18 - 3 - 1 = 14 spaces. A label of 17 characters
        // or more still gets one space, so the subtraction cannot wrap below zero.
        out_.append(label.size() + 1 < kLabelWidth ? kLabelWidth - label.size() - 1 : 1, ' ');
        out_ += value;
        out_ += lineEnd_;
    }
    // A line that goes on with the value of the field above it.
    void more(std::string_view value) {
        out_ += indent_;
        // Two more than the label width, for the two spaces that field() puts before a label; the
        // text then lines up with the value above.
        out_.append(kLabelWidth + 2, ' ');
        out_ += value;
        out_ += lineEnd_;
    }
    // Replaces the indent instead of adding to it, and holds for every line written afterwards.
    void indent(std::string text) { indent_ = std::move(text); }
    const Options& options() const { return options_; }

    // The number of digits of a decimal written, cut after --digits N of them.
    long long shown(const Decimal& d) const {
        // A limit of 0 means that all digits held are written. The result is never more than the
        // digits held: with 12 digits, a limit of 3 gives 3 and a limit of 20 gives 12.
        const auto length = static_cast<long long>(d.digits.size());
        return options_.digits > 0 ? std::min(length, options_.digits) : length;
    }
    // "3 of 12" for an ending decimal cut after 3 of its 12 significant digits; empty when it is
    // written whole.
    std::string cutCount(const Decimal& d) const {
        // Compared with d.total, not with the number of digits held, so a decimal that holds fewer
        // digits than its total also counts as cut, even with no limit set.
        if (!d.ends || shown(d) >= d.total) return {};
        return grouped(shown(d)) + " of " + grouped(d.total);
    }

    // A decimal as written, cut after --digits N of them, with a word on what is not shown.
    std::string decimal(const Decimal& d, bool countAlways = false) const {
        std::string text = toText(d, options_.digits);
        // The decimals that do not end are taken first because cutCount() returns nothing for
        // them, as it does for a decimal written whole; the two would otherwise look alike below.
        if (!d.ends) {
            text += " (the first " + grouped(shown(d)) + " digits: it does not end)";
        } else if (const std::string count = cutCount(d); !count.empty()) {
            // Reached for a decimal that ends but is cut: with 55 significant digits and a limit
            // of 20 the words are "(20 of 55 significant digits)".
            text += " (" + count + " significant digits)";
        } else if (countAlways && !d.digits.empty()) {
            // Written whole, a decimal gets its count only on request, and none if it has no
            // digits.
            text += " (" + grouped(d.total) +
                    (d.total == 1 ? " significant digit)" : " significant digits)");
        }
        return text;
    }

  private:
    const Options& options_;
    std::string_view lineEnd_;
    std::string& out_;
    std::string indent_;
};

std::string formatLine(const Format& f) {
    std::string text = std::string(f.name) + ": 1 sign bit, " + std::to_string(f.exponentBits) +
                       " exponent bits, ";
    // Named only where the format stores the bit; elsewhere it is implied by the exponent field
    // and takes no room in the encoding.
    if (f.explicitIntegerBit) text += "1 integer bit (stored), ";
    text += std::to_string(f.fractionBits) + " fraction bits; bias " + std::to_string(f.bias) +
            ", precision " + std::to_string(f.precision) + " bits";
    return text;
}

std::string encodingText(const Format& f, uint128 encoding) {
    return hexText(encoding, f.encodingBits);
}

// A neighbour or rounded result: its encoding and what it is.
std::string encodingAndValue(const Format& f, uint128 encoding, EncodingClass kind,
                             const Decimal& value, const TextWriter& w) {
    // Every return below must begin with the encoding exactly as encodingText() writes it:
    // operandText() cuts that many characters off the front.
    std::string text = encodingText(f, encoding) + " = ";
    // The sign comes from the encoding itself, as the decimal given with an infinity is not used.
    const bool negative = (encoding & f.signMask) != 0;
    if (kind == EncodingClass::Infinity) return text + (negative ? "-infinity" : "+infinity");
    if (kind == EncodingClass::QuietNaN || kind == EncodingClass::SignallingNaN) {
        return encodingText(f, encoding) + ": a " + std::string(classText(kind)) + ", payload " +
               hexText(numeric::nanPayload(f, encoding), f.fractionBits - 1);
    }
    // Encodings with no value get a colon and their class in place of " = " and a number.
    if (!numeric::hasValue(kind))
        return encodingText(f, encoding) + ": " + std::string(classText(kind));
    return text + w.decimal(value);
}

std::string flagsText(const Flags& flags) {
    std::string text;
    // Appends a name only if its flag is raised, with a comma if another stands before it. The
    // order of the calls below is the order in the text: underflow and inexact together read
    // "underflow, inexact".
    auto add = [&](bool raised, std::string_view name) {
        if (!raised) return;
        if (!text.empty()) text += ", ";
        text += name;
    };
    add(flags.invalid, "invalid");
    add(flags.divideByZero, "divide-by-zero");
    add(flags.overflow, "overflow");
    add(flags.underflow, "underflow");
    add(flags.inexact, "inexact");
    return text.empty() ? "none" : text;
}

std::string endText(const End& end, const Options& options) {
    // Leaves out the count of digits that TextWriter::decimal() would add: the interval has two
    // ends on one line, and writeSurroundings() puts both counts after the closing bracket.
    return toText(end.value, options.digits);
}

void writeValue(const ValueFacts& v, TextWriter& w, bool withFormat) {
    const Format& f = *v.format;
    // Left out for the result of an operation, whose format line has already been written above
    // the operands.
    if (withFormat) w.field("format", formatLine(f));
    std::string kind(classText(v.kind));
    // A pseudo-NaN is listed too: it has payload bits to show, although isNaN() does not count it.
    if (v.kind == EncodingClass::QuietNaN || v.kind == EncodingClass::SignallingNaN ||
        v.kind == EncodingClass::PseudoNaN) {
        kind += ", payload " + hexText(v.payload, f.fractionBits - 1) + " (" +
                integerText(v.payload) + ")";
    }
    // Picks out the encodings that get the x87 remarks here and at the end of the function. NaNs
    // are kept out whatever their canonical flag says.
    const bool unmade = !v.canonical && !isNaN(v.kind);
    if (unmade) kind += ": an x87 encoding that no operation makes";
    w.field("class", kind);
    const std::string exponent = bitsText(static_cast<unsigned>(v.fields.exponent), f.exponentBits);
    const std::string fraction = bitsText(v.fields.fraction, f.fractionBits);
    std::string bits = (v.fields.sign ? "1 | " : "0 | ") + exponent + " | ";
    // The stored integer bit gets a column of its own between exponent and fraction; without it
    // the line has three columns.
    if (f.explicitIntegerBit) bits += (v.fields.integerBit ? "1 | " : "0 | ");
    w.field("bits", bits + fraction);
    w.field("encoding", encodingText(f, v.encoding));
    w.field("sign", v.fields.sign ? "1: negative" : "0: positive");
    const std::string stored = std::to_string(v.fields.exponent);
    const std::string bias = std::to_string(f.bias);
    // All ones must be tested before the general case, which would work out an unbiased exponent
    // that has no meaning for an infinity or a NaN.
    if (v.fields.exponent == f.maxStoredExponent) {
        w.field("exponent field", exponent + " = " + stored + ", all ones: an infinity or a NaN");
    } else if (v.fields.exponent == 0) {
        // The words show why the result is not 0 - bias: in binary64 a field of 0 gives 1 - 1023 =
        // -1022, the same scale as field 1.
        w.field("exponent field", exponent + " = 0; bias " + bias +
                                      "; read as 1, as for the smallest normal: unbiased 1 - " +
                                      bias + " = " + std::to_string(1 - f.bias));
    } else {
        w.field("exponent field", exponent + " = " + stored + "; bias " + bias + "; unbiased " +
                                      stored + " - " + bias + " = " +
                                      std::to_string(v.fields.exponent - f.bias));
    }
    if (f.explicitIntegerBit) {
        w.field("integer bit", v.fields.integerBit ? "1 (stored)" : "0 (stored)");
    }
    w.field("fraction field", fraction + " = " + integerText(v.fields.fraction));
    if (v.hasValue) {
        std::string significand = (v.fields.integerBit ? "1." : "0.") + fraction + " in binary";
        if (f.explicitIntegerBit) {
            significand += " (the stored integer bit, then the fraction)";
        } else {
            // Without a stored bit the digit before the point follows from the exponent field: 0
            // for field 0, and 1 for a normal number.
            significand += v.fields.integerBit ? " (the leading 1 implied by the exponent field)"
                                               : " (the leading 0 implied by the exponent field 0)";
        }
        w.field("significand", significand);
    }
    if (v.hasValue) {
        std::string value;
        // A zero skips the product form and goes straight to its decimal.
        if (v.significand != 0) {
            value = v.negative ? "-" : "";
            value += integerText(v.significand) + " * 2^" + std::to_string(v.exponent) + " = ";
        }
        // The count is asked for even when nothing is cut, so that 0.1 in binary64 ends with "(55
        // significant digits)".
        w.field("stored value", value + w.decimal(v.value, true));
        w.field("hexadecimal", v.hexadecimal);
    } else if (v.kind == EncodingClass::Infinity) {
        w.field("stored value", v.negative ? "-infinity" : "+infinity");
    } else if (v.kind == EncodingClass::QuietNaN || v.kind == EncodingClass::SignallingNaN) {
        w.field("stored value", "not a number");
    } else {
        // Left for encodings that are neither a number, an infinity nor a NaN.
        w.field("stored value", "none: the bits stand for no value");
    }
    if (unmade) {
        // The twin is another encoding of the same value; its class is worked out afresh from its
        // bits, since it can differ from the class of v.
        if (v.hasCanonicalTwin) {
            w.field("same value as",
                    encodingText(f, v.canonicalTwin) + " (" +
                        std::string(classText(numeric::classify(f, v.canonicalTwin))) + ")");
        }
        w.field("as an operand", v.kind == EncodingClass::PseudoDenormal
                                     ? "taken by its value"
                                     : "refused: an invalid operation, whose result is a NaN");
    }
}

// The lines after the stored value's, for the classes with neighbours: shortest decimal and
// interval (then the typed number's lines, given by `between`), ulp and neighbours.
template <class Between>
void writeSurroundings(const ValueFacts& v, TextWriter& w, Between between) {
    if (!v.canonical) {
        // These encodings have no shortest decimal, interval or neighbours to write, but the lines
        // of the typed number must still appear, so `between` runs on this path too.
        between();
        return;
    }
    const Format& f = *v.format;
    w.field("shortest decimal", v.shortest);
    // An unbounded low end brings its own text along with the bracket, which is why the next line
    // adds an end only for a bounded one.
    std::string interval = v.low.unbounded ? "(-infinity" : v.low.included ? "[" : "(";
    if (!v.low.unbounded) interval += endText(v.low, w.options());
    interval += ", ";
    interval += v.high.unbounded ? "+infinity" : endText(v.high, w.options());
    // An infinite end is always open; a finite one is closed only if the end itself rounds to this
    // value.
    interval += v.high.unbounded || !v.high.included ? ")" : "]";
    // Ends cut after --digits N digits: their counts, as for any decimal.
    const std::string lowCount = v.low.unbounded ? "" : w.cutCount(v.low.value);
    const std::string highCount = v.high.unbounded ? "" : w.cutCount(v.high.value);
    // With both ends cut, the counts stand in the order of the ends.
    if (!lowCount.empty() && !highCount.empty()) {
        interval += " (" + lowCount + " and " + highCount + " significant digits)";
    } else if (!lowCount.empty() || !highCount.empty()) {
        const bool oneEnd = v.low.unbounded || v.high.unbounded;
        // Exactly one count is not empty here, so joining the two gives that one. The words name
        // the end it belongs to, unless the other end is infinite and there is nothing to confuse.
        interval += std::string(" (") +
                    (oneEnd             ? ""
                     : lowCount.empty() ? "the high end: "
                                        : "the low end: ") +
                    lowCount + highCount + " significant digits)";
    }
    w.field("interval", interval);
    // The end is on the line above: the words do not repeat it (in binary64 it has 309 digits).
    if (v.kind == EncodingClass::Infinity) {
        // The infinity is tested before the zero significand, so the words for a zero cannot be
        // chosen for it whatever significand it carries.
        w.more(
            v.negative
                ? "every decimal from its upper end down rounds to this infinity; that end, halfway"
                : "every decimal from its lower end up rounds to this infinity; that end, halfway");
        w.more("past the largest finite value, is a tie, which goes to the infinity");
    } else if (v.significand == 0) {
        w.more("every decimal in it rounds to this zero; its end away from 0 is halfway to the");
        w.more("smallest subnormal, a tie, which goes to the even significand, this one");
    } else if (v.low.included) {
        // One end is enough to test: both ends are ties, and ties go to the even significand, so
        // an even one takes both and an odd one neither. In binary64 0.1 has 7205759403792794,
        // which is even; its neighbours are odd and their ends are left out.
        w.more("every decimal in it rounds to this value, its ends too: they are ties, which go");
        w.more("to the even significand, this one");
    } else if (v.up.kind == EncodingClass::Infinity || v.down.kind == EncodingClass::Infinity) {
        // The largest finite magnitude: the end away from 0 is where the infinity's interval
        // starts.
        w.more("every decimal inside it rounds to this value, its ends not: they are ties, which");
        // The largest finite significand is all ones and so odd, 2^53 - 1 in binary64, which is
        // why it loses both ties. Which side the infinity lies on depends on the sign.
        w.more(
            v.negative
                ? "go to the infinity below and to the even significand above, the neighbour's"
                : "go to the even significand below, the neighbour's, and to the infinity above");
    } else {
        w.more("every decimal inside it rounds to this value, its ends not: they are ties, which");
        w.more("go to the even significand, the neighbour's");
    }
    // Called after the interval and before the ulp, so that the typed number and its errors stand
    // between them.
    between();
    if (v.hasUlp) w.field("ulp", "2^" + std::to_string(v.ulpExponent) + " = " + w.decimal(v.ulp));
    // A missing neighbour is written as "none", and its other members are not read.
    auto neighbourText = [&](const Neighbour& n) {
        if (!n.exists) return std::string("none");
        return encodingAndValue(f, n.encoding, n.kind, n.value, w);
    };
    w.field("next down", neighbourText(v.down));
    w.field("next up", neighbourText(v.up));
}

void writeErrors(TextWriter& w, std::string_view difference, const Decimal& error, bool hasRelative,
                 const Decimal& relative, const Decimal& inUlps) {
    w.field("error", std::string(difference) + " = " + w.decimal(error));
    // The line is left out when there is no relative error, where the JSON has a null.
    if (hasRelative) w.field("relative error", w.decimal(relative));
    w.field("error in ulps", w.decimal(inUlps));
}

std::string typedValueText(const TypedFacts& t, const TextWriter& w) {
    switch (t.form) {
        case NumberText::Form::Infinity:
            // Reads the sign from the text as typed, which must not be empty; anything but a
            // leading minus, such as no sign at all, counts as positive.
            return t.text.front() == '-' ? "-infinity" : "+infinity";
        case NumberText::Form::NaN:
            return "not a number";
        default:
            return w.decimal(t.value);
    }
}

std::string operandText(const Format& f, const OperandFacts& o, const TextWriter& w) {
    std::string text = o.typed.text;
    const std::string encoding = encodingText(f, o.encoding);
    // An operand typed as an encoding already shows its bits, so they are not given a second time.
    if (o.typed.form != NumberText::Form::Encoding) text += ", stored as " + encoding;
    // The encoding is cut off the front because it is already in the text, which leaves " = " and
    // the value, or a colon and the class. In binary64 an operand 0.1 reads "0.1, stored as
    // 0x3FB999999999999A = 0.1000000000000000055...".
    return text + encodingAndValue(f, o.encoding, o.kind, o.value, w).substr(encoding.size());
}

}  // namespace

void appendText(const Explanation& e, const Options& options, std::string_view lineEnd,
                std::string& out) {
    TextWriter w(options, lineEnd, out);
    const Format& f = *e.format;
    w.line(e.input + " in " + std::string(f.name));
    if (!e.isOperation) {
        writeValue(e.value, w, true);
        // The lambda captures by reference, which holds because writeSurroundings() calls it
        // before returning and does not keep it.
        writeSurroundings(e.value, w, [&] {
            if (!e.isTyped) return;
            w.field("typed value", typedValueText(e.typed, w));
            // Only the inexact flag decides: without it the line says "exact" and no other flag is
            // named.
            w.field("rounding", e.typed.flags.inexact ? flagsText(e.typed.flags) : "exact");
            if (e.typed.hasError) {
                writeErrors(w, "stored - typed", e.typed.error, e.typed.hasRelativeError,
                            e.typed.relativeError, e.typed.errorInUlps);
            }
        });
        return;
    }
    const OperationFacts& op = e.operation;
    w.field("format", formatLine(f));
    w.field("operation", std::string(operationName(op.operation)) +
                             ", of the exact values, rounded to nearest, ties to even");
    // One name for each operand by position, so an operation may have at most three.
    const char* names[] = {"a", "b", "c"};
    for (std::size_t i = 0; i < op.operands.size(); ++i)
        w.field(names[i], operandText(f, op.operands[i], w));
    switch (op.exactKind) {
        case OperationFacts::Exact::Finite:
            w.field("exact result", w.decimal(op.exact));
            break;
        case OperationFacts::Exact::Infinity:
            w.field("exact result", op.exactNegative ? "-infinity" : "+infinity");
            break;
        case OperationFacts::Exact::NaN:
            // A NaN result has two causes, and the invalid flag tells them apart: raised, the
            // operation itself was refused; otherwise a NaN came in as an operand.
            w.field("exact result",
                    op.flags.invalid ? "none: an invalid operation" : "none: a NaN operand");
            break;
    }
    w.field("rounded result",
            encodingAndValue(f, e.value.encoding, e.value.kind, e.value.value, w));
    if (op.hasError) {
        writeErrors(w, "rounded - exact", op.error, op.hasRelativeError, op.relativeError,
                    op.errorInUlps);
    }
    w.field("exceptions", flagsText(op.flags));
    w.line("  result:");
    // Set after the "result:" line, so only the lines of the rounded result move in by two more
    // spaces.
    w.indent("  ");
    writeValue(e.value, w, false);
    // The result of an operation was not typed, so there is nothing to write between interval and
    // ulp.
    writeSurroundings(e.value, w, [] {});
}

std::string bitsText(uint128 value, int width) {
    // Starts as all zeros, so only the set bits need writing. Leading zeros stay and bits above
    // the width are dropped: 5 in a width of 4 gives "0101".
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = 0; i < width; ++i) {
        if (((value >> i) & 1) != 0) text[static_cast<std::size_t>(width - 1 - i)] = '1';
    }
    return text;
}

std::string hexText(uint128 value, int width) {
    std::string text = "0x";
    // The width is rounded up to whole hexadecimal digits, and the loop starts at the highest: 80
    // bits give 20 digits and a first shift of 76; 51 bits give 13 digits and a first shift of 48.
    // Leading zeros are kept, so encodings of one format have equal length.
    for (int shift = ((width + 3) / 4 - 1) * 4; shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[static_cast<int>(value >> shift) & 15];
    return text;
}

std::string integerText(uint128 value) {
    // Handled apart because the loop below writes nothing for 0.
    if (value == 0) return "0";
    std::string text;
    for (; value != 0; value /= 10)
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    return text;
}

std::string grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 11520 at i =
        // 2, with three left, giving "11,520". The test on i keeps a number such as 520 from
        // starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return n < 0 ? "-" + text : text;
}

}  // namespace realbits::explain
