// The two ways an explanation is written: English text for a person, read from top to bottom,
// and one JSON object on one line for a script or the page's explorer.
#pragma once

#include <string>
#include <string_view>

#include "explain/explanation.h"

namespace realbits::explain {

// Appends the text of an explanation, each line ended with `lineEnd`.
void appendText(const Explanation& e, const Options& options, std::string_view lineEnd,
                std::string& out);

// Appends the JSON object of an explanation and `lineEnd`.
void appendJson(const Explanation& e, const Options& options, std::string_view lineEnd,
                std::string& out);

// Appends the JSON object of a value that could not be explained (format null when the value
// could not be read at all) and `lineEnd`.
void appendJsonError(std::string_view input, const numeric::Format* format,
                     std::string_view message, std::string_view lineEnd, std::string& out);

// The digits of an integer in groups of three: 11,520.
std::string grouped(long long n);

// The `width` low bits of a value, the highest first.
std::string bitsText(uint128 value, int width);
// "0x" and the value in the hexadecimal digits of `width` bits, upper case.
std::string hexText(uint128 value, int width);
// The decimal digits of an integer.
std::string integerText(uint128 value);

}  // namespace realbits::explain
