// The values that `realbits explain` reads: a number or one operation on numbers.
//
//   0.1  -1.5e-7  .5  1E+300     a decimal, any number of digits
//   inf  -Infinity  nan  +NaN    an infinity or the quiet NaN, any case, with a sign
//   0x1.99999ap-4  -0x1p-1074    a hexadecimal float (a point or a p exponent makes it one)
//   0x3DCCCCCD  0x3dcc_cccd      an encoding: exactly the format's width in hexadecimal digits
//   0b0 01111 0000000000         an encoding in bits: exactly the width, blanks or _ between them
//   0.1 + 0.2   1 / 3   2 * -3   one operation of two numbers (+, -, *, /),
//   sqrt(2)  fma(a, b, c)        or of one or three
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "textio/numeric/word.h"

namespace realbits::explain {

// One number as written.
struct NumberText {
    enum class Form { Decimal, HexadecimalFloat, Encoding, Infinity, NaN };
    Form form = Form::Decimal;
    std::string_view text;  // as written, without the blanks around it
    bool negative = false;  // a sign written in front (never for an encoding)
    // A decimal: digits * 10^exponent, the significant digits without leading or trailing zeros
    // ("" for zero). A hexadecimal float: digits * 2^exponent, its hexadecimal digits so.
    std::string digits;
    long long exponent = 0;
    // An encoding: its bits and how many were written.
    numeric::uint128 bits = 0;
    int width = 0;
};

enum class Operation { None, Add, Subtract, Multiply, Divide, SquareRoot, FusedMultiplyAdd };

struct ValueText {
    Operation operation = Operation::None;
    std::vector<NumberText> operands;  // one, two or three
};

// Reads a value; on failure returns false with the reason, a few words that complete "cannot
// read it: ...".
bool readValue(std::string_view text, ValueText& value, std::string& reason);

}  // namespace realbits::explain
