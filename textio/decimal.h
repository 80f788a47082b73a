// Exact decimal digits of binary32, binary64 and binary128 values, rounded half to even on the
// exact binary value. The digits come from the platform's correctly rounded conversions (the
// numeric module) for binary32 and binary64, and from the program's own exact conversion for
// binary128 (the platform's beyond 38 digits); the field editor builds its layouts on them.
#pragma once

#include <string>

#include "textio/item.h"

namespace realbits::textio::decimal {

// For a finite nonzero x: writes the first n >= 1 significant digits of |x|, rounded, to `digits`
// and returns q such that |x| is about 0.d1 d2 ... dn * 10^q (a carry out of the first digit,
// as 9.9995 to four digits, gives 1000 and a q one larger).
int significantDigits(float x, int n, char* digits);
int significantDigits(double x, int n, char* digits);
int significantDigits(real16 x, int n, char* digits);

// For a finite x: |x| rounded at `places` digits after the point. `digits` receives the integer
// part without leading zeros (nothing for an integer part of 0) followed by the `places` digits
// after the point; the result is the number of integer digits.
int fixedDigits(float x, int places, std::string& digits);
int fixedDigits(double x, int places, std::string& digits);
int fixedDigits(real16 x, int places, std::string& digits);

}  // namespace realbits::textio::decimal
