// Numeric fields: integers in decimal (I), the stored bits of an item in base 2 (B), reals in
// exponent form (E, D), in fixed-point form (F) and in the general form of list-directed records
// (G); and the "(B)" read of a binary number from a text. The digits of a real are those of its
// exact binary value, rounded to nearest, ties to even.
//
// Worked examples (the descriptor with the scale factor k in front, the item, the field between
// quotes):
//   I4         127                          " 127"
//   I4         -1234                        "****"           (does not fit: w asterisks)
//   I6.4       -7                           " -0007"         (at least m digits)
//   I, w = 0   -126                         "-126"           (the shortest field)
//   B8         5                            "     101"
//   B8.8       5                            "00000101"
//   1P E11.3   the largest REAL(4)          "  3.403E+38"
//   1P D13.3   the largest REAL(8)          "    1.798+308"   (three exponent digits: no letter)
//   1P D11.3   the least REAL(16)           " 6.475-4966"    (2^-16494, a subnormal)
//   1P E11.3   99995.0                      "  1.000E+05"    (a tie, the odd 9 rounded up)
//   1P E13.6   -0.0                         "-0.000000E+00"
//   0P E23.16  0.5                          " 0.5000000000000000E+00"
//   F10.7      1.00390625                   " 1.0039062"     (a tie, the even 2 kept)
//   F9.7       -0.75                        "-.7500000"      (no room for the 0 beside the sign)
//   G15.7E2    1.5                          "   1.500000    "
//   G15.7E2    0.0                          "  0.0000000E+00"
//   1P E13.6   REAL(4) infinity             " Infinity    "
// and the "(B)" read of "101" gives 5, of "11,01" 3 (the comma ends the field), and of a 1 and
// 31 zeros into an INTEGER(4) its lowest value, -2147483648.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/item.h"

namespace realbits::textio {

struct Descriptor {
    char letter;  // 'I', 'B', 'E', 'D', 'F' or 'G' (upper case)
    int w;        // field width; 0 for I and B gives the shortest field
    int d = 0;    // digits after the decimal point (E, D, F, G)
    int m = 1;    // minimum digits (I, B)
    int e = 0;    // exponent digits (E, G); 0 when not given
};

// Appends the field of `item` to `out`: exactly w characters (for I and B with w = 0, the
// shortest text of the value). A value that does not fit gives w asterisks. Returns 0, or the
// failure number 61 when the descriptor cannot edit the item's type (nothing is appended then).
int editField(const Descriptor& descriptor, int scale, const Item& item, std::string& out);

// The same, as a text of its own (empty after a failure).
std::string editField(const Descriptor& descriptor, int scale, const Item& item);

// The list-directed field of a numeric item: I12, I22, G15.7E2, G24.15E3 or G43.33E4 (scale
// factor 1 for the exponent form).
Descriptor listDirectedDescriptor(Item::Type type);

// Reads the text with the layout "(B)": an unsigned binary number, stored as the target's bit
// pattern. Returns 0, or 64 for a character other than "0", "1" and blank or for more digits than
// the target has bits.
int readBinaryField(std::string_view text, std::int32_t& target);
int readBinaryField(std::string_view text, std::int64_t& target);

}  // namespace realbits::textio
