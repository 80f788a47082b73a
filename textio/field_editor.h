// Numeric fields: integers in decimal (I), the stored bits of an item in base 2 (B), reals in
// exponent form (E, D), in fixed-point form (F) and in the general form of list-directed records
// (G); and the "(B)" read of a binary number from a text.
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
