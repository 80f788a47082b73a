// The JSON of an explanation: one object on one line, with the fields the manual page lists.
// Exact decimals and integers that may pass 2^53 are strings; counts and exponents are numbers.
#include <string>

#include "explain/layouts.h"

namespace realbits::explain {
namespace {

using numeric::EncodingClass;
using numeric::Format;

// The length of the UTF-8 sequence at text[i], or 0 where the bytes are not one.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    // The cast matters where plain char is signed: a byte such as 0xC3 would be negative there and
    // fail the range tests below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    // The length is checked before a later byte is read, so a sequence cut off by the end of the
    // text gives 0: 0xC3 as the last byte would need i + 2 <= size. Past this line n is at least
    // 2, which also keeps byte(i + 1) below inside the text.
    if (n == 0 || i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        // Continuation bytes have 10 as their top two bits, so 0xC3 followed by '(' (0x28) gives
        // 0.
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    // No overlong forms, surrogates or code points past U+10FFFF.
    const unsigned char c = byte(i + 1);
    // The second byte alone settles these cases: 0xE0 0x9F 0xBF would be U+07FF, which fits in two
    // bytes; 0xED 0xA0 0x80 would be U+D800, a surrogate; 0xF4 0x90 0x80 0x80 would be U+110000.
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0) || (b == 0xF0 && c < 0x90) ||
        (b == 0xF4 && c >= 0x90)) {
        return 0;
    }
    return n;
}

// A JSON string: quotes, backslashes and control characters escaped; bytes that are not UTF-8
// stand as U+FFFD.
std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A run of characters that stand as they are goes in one piece.
        std::size_t end = i;
        // A byte of 0x80 or more ends the run as well, so that it has to pass utf8Length below
        // before it is copied.
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
               static_cast<unsigned char>(text[end]) < 0x7F && text[end] != '"' &&
               text[end] != '\\')
            ++end;
        if (end > i) {
            out.append(text.substr(i, end - i));
            // One short of the end of the run, because the ++i of the for loop makes up the last
            // step.
            i = end - 1;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (std::size_t n = utf8Length(text, i); n > 0) {
            out.append(text.substr(i, n));
            // The loop's own ++i covers the last byte of the sequence.
            i += n - 1;
        } else {
            out += "\\ufffd";
        }
    }
    return out + '"';
}

// Builds one object: members in order, commas between them.
class Object {
  public:
    // The other member functions end up here. Neither the name nor the JSON is escaped or checked:
    // the name must need no escaping, and the JSON must be one complete value, such as the done()
    // of another Object. Text from outside goes through string() instead.
    Object& raw(std::string_view name, std::string_view json) {
        text_ += first_ ? "{" : ",";
        first_ = false;
        text_ += '"';
        text_ += name;
        text_ += "\":";
        text_ += json;
        return *this;
    }
    Object& string(std::string_view name, std::string_view value) {
        return raw(name, quoted(value));
    }
    Object& number(std::string_view name, long long value) {
        return raw(name, std::to_string(value));
    }
    Object& boolean(std::string_view name, bool value) {
        return raw(name, value ? "true" : "false");
    }
    Object& null(std::string_view name) { return raw(name, "null"); }
    std::string done() {
        // With no member added, raw() has not written the opening brace, so it is written here and
        // the result is "{}".
        if (first_) text_ += '{';
        return text_ + '}';
    }

  private:
    std::string text_;
    bool first_ = true;
};

// Turns the facts of an explanation into JSON. Its functions return finished JSON values, to be
// nested with Object::raw, except value(), which adds members to an object the caller has open.
class JsonWriter {
  public:
    explicit JsonWriter(const Options& options) : options_(options) {}

    std::string decimal(const Decimal& d, const End* end = nullptr) const {
        Object o;
        o.string("decimal", toText(d, options_.digits));
        // A decimal that does not end has no count of significant digits, hence null.
        if (d.ends) {
            o.number("significantDigits", d.total);
        } else {
            o.null("significantDigits");
        }
        // Tells a reader whether the "decimal" string is the whole number. A limit of 0 means no
        // limit. With 55 digits held, a limit of 20 gives false, while a limit of 55 gives
        // d.complete, as nothing is cut.
        o.boolean("complete",
                  d.complete && (options_.digits == 0 ||
                                 static_cast<long long>(d.digits.size()) <= options_.digits));
        // Written only for an end of an interval; a plain decimal has no such member.
        if (end != nullptr) o.boolean("included", end->included);
        return o.done();
    }

    std::string end(const End& e) const {
        // An unbounded end has this single member, so a reader must look for it before reading
        // "decimal".
        if (e.unbounded) return Object().boolean("unbounded", true).done();
        return decimal(e.value, &e);
    }

    std::string neighbour(const Format& f, const Neighbour& n) const {
        // The bare JSON null, not a string: the caller passes it to raw() unquoted.
        if (!n.exists) return "null";
        Object o;
        o.string("encoding", hexText(n.encoding, f.encodingBits));
        o.string("class", numeric::className(n.kind));
        if (n.kind == EncodingClass::Infinity) {
            o.null("value");
        } else {
            o.raw("value", decimal(n.value));
        }
        return o.done();
    }

    static std::string flags(const Flags& flags) {
        return Object()
            .boolean("inexact", flags.inexact)
            .boolean("underflow", flags.underflow)
            .boolean("overflow", flags.overflow)
            .boolean("divideByZero", flags.divideByZero)
            .boolean("invalid", flags.invalid)
            .done();
    }

    // Static, needing no options, so that appendJsonError can describe the format without a
    // writer.
    static std::string format(const Format& f) {
        return Object()
            .string("name", f.name)
            .number("bits", f.encodingBits)
            .number("exponentBits", f.exponentBits)
            .string("integerBit", f.explicitIntegerBit ? "stored" : "implicit")
            .number("fractionBits", f.fractionBits)
            .number("bias", f.bias)
            .number("precision", f.precision)
            .number("minExponent", f.minExponent)
            .number("maxExponent", f.maxExponent)
            .done();
    }

    // The members of a value: its encoding taken apart, its value, its surroundings.
    void value(const ValueFacts& v, Object& o) const {
        // Members go into the caller's object because they stand at the top level for a plain
        // value but under "result" for an operation. A member that does not apply is written as
        // null, not left out, so the set of names is the same for every value.
        const Format& f = *v.format;
        o.string("class", numeric::className(v.kind));
        o.string("encoding", hexText(v.encoding, f.encodingBits));
        Object bits;
        bits.string("sign", v.fields.sign ? "1" : "0");
        bits.string("exponent", bitsText(static_cast<unsigned>(v.fields.exponent), f.exponentBits));
        if (f.explicitIntegerBit) {
            bits.string("integer", v.fields.integerBit ? "1" : "0");
        } else {
            bits.null("integer");
        }
        bits.string("fraction", bitsText(v.fields.fraction, f.fractionBits));
        o.raw("bits", bits.done());
        o.raw("sign",
              Object().number("bit", v.fields.sign ? 1 : 0).boolean("negative", v.negative).done());
        Object exponent;
        exponent.number("field", v.fields.exponent).number("bias", f.bias);
        // An exponent field of all ones marks an infinity or a NaN and scales nothing, so it has
        // no unbiased exponent.
        if (v.fields.exponent == f.maxStoredExponent) {
            exponent.null("unbiased");
        } else {
            // A field of 0 is read as 1, the exponent of the smallest normal numbers. In binary64
            // field 1019 gives 1019 - 1023 = -4, and field 0 gives 1 - 1023 = -1022, not -1023.
            exponent.number("unbiased", (v.fields.exponent == 0 ? 1 : v.fields.exponent) - f.bias);
        }
        o.raw("exponent", exponent.done());
        o.raw("fraction", Object().string("integer", integerText(v.fields.fraction)).done());
        if (v.hasValue) {
            // This exponent places the binary point inside the significand, while the one in
            // "exactBinary" gives the value itself. For 0.1 in binary64 the integer is
            // 7205759403792794 in both: times 2^-52 it is the significand, about 1.6, and times
            // 2^-56 the stored value.
            o.raw("significand",
                  Object()
                      .string("binary", std::string(v.fields.integerBit ? "1." : "0.") +
                                            bitsText(v.fields.fraction, f.fractionBits))
                      .string("integer", integerText(v.significand))
                      .number("exponent", -f.fractionBits)
                      .done());
            o.raw("value", decimal(v.value));
            o.raw("exactBinary", Object()
                                     .string("significand", integerText(v.significand))
                                     .number("exponent", v.exponent)
                                     .done());
        } else {
            o.null("significand").null("value").null("exactBinary");
        }
        if (v.hexadecimal.empty()) {
            o.null("hexadecimal");
        } else {
            o.string("hexadecimal", v.hexadecimal);
        }
        if (v.canonical) {
            o.string("shortest", v.shortest);
            o.raw("interval", Object().raw("low", end(v.low)).raw("high", end(v.high)).done());
        } else {
            o.null("shortest").null("interval");
        }
        if (v.hasUlp) {
            o.raw("ulp",
                  Object().number("exponent", v.ulpExponent).raw("value", decimal(v.ulp)).done());
        } else {
            o.null("ulp");
        }
        if (v.canonical) {
            o.raw("nextDown", neighbour(f, v.down)).raw("nextUp", neighbour(f, v.up));
        } else {
            o.null("nextDown").null("nextUp");
        }
        if (v.kind == EncodingClass::QuietNaN || v.kind == EncodingClass::SignallingNaN) {
            // One bit of the fraction tells quiet from signalling, so the payload is a bit
            // narrower: 51 bits in binary64, written as 13 hexadecimal digits.
            o.raw("nan", Object()
                             .boolean("quiet", v.kind == EncodingClass::QuietNaN)
                             .string("payload", hexText(v.payload, f.fractionBits - 1))
                             .done());
        } else {
            o.null("nan");
        }
        // Only a format that stores its integer bit can reach this branch. NaNs are left out
        // whatever their canonical flag says; they have the "nan" member above.
        if (!v.canonical && f.explicitIntegerBit && v.kind != EncodingClass::QuietNaN &&
            v.kind != EncodingClass::SignallingNaN) {
            Object x87;
            if (v.hasCanonicalTwin) {
                x87.string("sameValueAs", hexText(v.canonicalTwin, f.encodingBits));
            } else {
                x87.null("sameValueAs");
            }
            // Of these encodings only the pseudo-denormal is taken by its value as an operand.
            x87.string("asOperand", v.kind == EncodingClass::PseudoDenormal ? "value" : "invalid");
            o.raw("x87", x87.done());
        } else {
            o.null("x87");
        }
    }

    std::string errors(const Decimal& error, bool hasRelative, const Decimal& relative,
                       const Decimal& inUlps) const {
        Object o;
        o.raw("absolute", decimal(error));
        if (hasRelative) {
            o.raw("relative", decimal(relative));
        } else {
            o.null("relative");
        }
        o.raw("ulps", decimal(inUlps));
        return o.done();
    }

    std::string typed(const TypedFacts& t) const {
        Object o;
        // Indexed by the number of t.form, so the order must follow the enumerators of
        // NumberText::Form; a new or moved enumerator needs the same change here.
        static constexpr std::string_view kForms[] = {"decimal", "hexadecimal float", "encoding",
                                                      "infinity", "nan"};
        o.string("form", kForms[static_cast<int>(t.form)]);
        if (t.hasValue) {
            o.raw("value", decimal(t.value));
        } else {
            o.null("value");
        }
        o.raw("exceptions", flags(t.flags));
        if (t.hasError) {
            o.raw("error", errors(t.error, t.hasRelativeError, t.relativeError, t.errorInUlps));
        } else {
            o.null("error");
        }
        return o.done();
    }

  private:
    // A reference, so the options must outlive the writer.
    const Options& options_;
};

}  // namespace

void appendJson(const Explanation& e, const Options& options, std::string_view lineEnd,
                std::string& out) {
    // Text is appended to `out` and what it holds is kept, so several explanations can follow one
    // another in one string.
    const JsonWriter w(options);
    const Format& f = *e.format;
    Object o;
    o.string("input", e.input);
    o.raw("format", JsonWriter::format(f));
    if (!e.isOperation) {
        o.string("kind", "value");
        o.raw("typed", e.isTyped ? w.typed(e.typed) : "null");
        // A plain value's members go straight into the top-level object, beside "input" and
        // "format".
        w.value(e.value, o);
        out += o.done();
        out += lineEnd;
        return;
    }
    const OperationFacts& op = e.operation;
    o.string("kind", "operation");
    o.string("operation", operationName(op.operation));
    std::string operands = "[";
    for (const OperandFacts& operand : op.operands) {
        // The string starts as "[", so a size above 1 means an operand is already there and a
        // comma is due.
        if (operands.size() > 1) operands += ',';
        Object a;
        a.string("input", operand.typed.text);
        a.raw("typed", w.typed(operand.typed));
        a.string("encoding", hexText(operand.encoding, f.encodingBits));
        a.string("class", numeric::className(operand.kind));
        if (numeric::hasValue(operand.kind)) {
            a.raw("value", w.decimal(operand.value));
        } else {
            a.null("value");
        }
        operands += a.done();
    }
    o.raw("operands", operands + "]");
    Object exact;
    // Indexed by the number of op.exactKind: the order must follow the enumerators of
    // OperationFacts::Exact.
    static constexpr std::string_view kExact[] = {"finite", "infinity", "nan"};
    exact.string("class", kExact[static_cast<int>(op.exactKind)]);
    exact.boolean("negative", op.exactNegative);
    if (op.exactKind == OperationFacts::Exact::Finite) {
        exact.raw("value", w.decimal(op.exact));
    } else {
        exact.null("value");
    }
    o.raw("exact", exact.done());
    Object result;
    // The rounded result has the same members as a plain value, one level down.
    w.value(e.value, result);
    o.raw("result", result.done());
    if (op.hasError) {
        o.raw("error", w.errors(op.error, op.hasRelativeError, op.relativeError, op.errorInUlps));
    } else {
        o.null("error");
    }
    o.raw("exceptions", JsonWriter::flags(op.flags));
    out += o.done();
    out += lineEnd;
}

void appendJsonError(std::string_view input, const Format* format, std::string_view message,
                     std::string_view lineEnd, std::string& out) {
    Object o;
    o.string("input", input);
    // A null format is an accepted input and is written as null.
    if (format != nullptr) {
        o.raw("format", JsonWriter::format(*format));
    } else {
        o.null("format");
    }
    // A reader should look at "kind" first: here "error" is a message string, while for an
    // operation it is an object or null.
    o.string("kind", "error");
    o.string("error", message);
    out += o.done();
    out += lineEnd;
}

}  // namespace realbits::explain
