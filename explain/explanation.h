// The facts of one value in one format, as `realbits explain` tells them: the encoding taken
// apart, its exact value, its shortest decimal and the interval of the decimals that round to it,
// its neighbours and its ulp; for a number that was typed, the error of its rounding; for an
// operation, its operands, exact result, rounded result, error and exceptions. The text and the
// JSON are written from these facts alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "explain/decimal.h"
#include "explain/exact_real.h"
#include "explain/value_syntax.h"
#include "textio/numeric/format.h"

namespace realbits::explain {

struct Options {
    // Decimals with more significant digits are cut after this many (0: none is cut).
    long long digits = 0;
    // The digits shown of an expansion that does not end, when `digits` is 0.
    static constexpr long long kUnendingDigits = 40;

    long long unendingDigits() const { return digits > 0 ? digits : kUnendingDigits; }
    // Whether an operation's operands typed as numbers get the errors of their rounding, as a
    // single value does (the JSON tells them, the text does not).
    bool operandErrors = false;
};

// A neighbouring encoding.
struct Neighbour {
    bool exists = false;
    uint128 encoding = 0;
    numeric::EncodingClass kind = numeric::EncodingClass::Zero;
    Decimal value;  // of a finite neighbour
};

// An end of the interval of decimals that round to the value.
struct End {
    bool unbounded = false;  // the interval goes on to infinity
    Decimal value;
    bool included = false;
};

struct ValueFacts {
    const numeric::Format* format = nullptr;
    uint128 encoding = 0;
    numeric::EncodingClass kind = numeric::EncodingClass::Zero;
    numeric::Fields fields{};
    bool negative = false;

    // The classes with a value: significand * 2^exponent exactly (the integer bit counted).
    bool hasValue = false;
    uint128 significand = 0;
    int exponent = 0;
    Decimal value;
    std::string hexadecimal;  // the value as a hexadecimal float ("inf", "nan" otherwise)

    // Zeros, subnormals, normals and infinities (not NaNs, nor the x87 encodings that no
    // operation makes): the shortest decimal, the interval, the ulp and the neighbours.
    bool canonical = false;
    std::string shortest;
    End low;
    End high;
    bool hasUlp = false;
    int ulpExponent = 0;
    Decimal ulp;
    Neighbour down;
    Neighbour up;

    uint128 payload = 0;  // of a NaN
    // An x87 encoding that no operation makes: the canonical encoding of the same value, where
    // there is one (not for pseudo-infinities and pseudo-NaNs).
    bool hasCanonicalTwin = false;
    uint128 canonicalTwin = 0;
};

// A number as typed, and its rounding to the format.
struct TypedFacts {
    NumberText::Form form = NumberText::Form::Decimal;
    std::string text;
    bool hasValue = false;  // a decimal or hexadecimal float: its exact value
    Decimal value;
    Flags flags;  // of the conversion
    // stored - typed, and its ratios to the typed value and to the ulp, where both are finite.
    bool hasError = false;
    Decimal error;
    Decimal relativeError;  // not where the typed value is 0
    bool hasRelativeError = false;
    Decimal errorInUlps;
};

struct OperandFacts {
    TypedFacts typed;
    uint128 encoding = 0;
    numeric::EncodingClass kind = numeric::EncodingClass::Zero;
    Decimal value;  // of a finite operand
};

struct OperationFacts {
    Operation operation = Operation::None;
    std::vector<OperandFacts> operands;
    // The exact result: finite, infinite or none (a NaN).
    enum class Exact { Finite, Infinity, NaN } exactKind = Exact::Finite;
    bool exactNegative = false;
    Decimal exact;
    Flags flags;
    // rounded - exact, relative to the exact result and in ulps of the rounded one, where both
    // are finite.
    bool hasError = false;
    Decimal error;
    bool hasRelativeError = false;
    Decimal relativeError;
    Decimal errorInUlps;
};

struct Explanation {
    std::string input;
    const numeric::Format* format = nullptr;
    bool isOperation = false;
    bool isTyped = false;  // a number typed (not an encoding), whose rounding is told
    TypedFacts typed;
    OperationFacts operation;
    ValueFacts value;  // the value, or the operation's rounded result
};

// The facts of an encoding of format f.
ValueFacts factsOf(const numeric::Format& f, uint128 encoding);

// Whether a value can be explained in format f: every encoding in it has f's width.
bool fitsFormat(const ValueText& value, const numeric::Format& f);

// Explains a value in format f (one that fits it).
Explanation explain(std::string_view input, const ValueText& value, const numeric::Format& f,
                    const Options& options);

std::string_view operationName(Operation operation);

}  // namespace realbits::explain
