// Reading the answers: free-form reads (values separated by blanks, commas or line ends) of an
// integer, a text and a real value, and fixed-width text reads.
//
// Worked examples (what is typed, then the status and the value read; "|" for a line end):
//   readFreeInteger   "  16  |"        0, 16
//                     "|| \t |8|"      0, 8          (empty lines and blank ones are passed over)
//                     "8 abc|"         0, 8          (only the first value of the line counts)
//                     "3*8|"           0, 8          (a repeat count is dropped)
//                     "8.9|"           0, 8          (a real value, truncated toward zero)
//                     "1E10|"          0, -2147483648 (a real value beyond the 32-bit range)
//                     "2147483648|"    64, 0
//                     "8x|"            59, the target as it was
//                     ",|"             0, the target as it was (a null value)
//                     ""               -1, the target as it was (the end of the input)
//   readFreeText      "1.5 2.5|"       "1.5"
//                     "'1.5 2.5'|"     "1.5 2.5"
//                     "'abc|def'|"     "abcdef"      (a quoted value goes on over the line end)
//   readFixedText     "abcdefghij|"    w = 8: "abcdefgh"; "  ab|": "  ab    "
//   parseFreeReal     "0.1"            0, REAL(4) 3DCCCCCD, REAL(8) 3FB999999999999A
//                     "1.5+3"          0, 1500        (a sign and digits are an exponent)
//                     "1.5e", "15-1"   0, 1.5
//                     "1e39"           64, REAL(4) infinity; 0, the REAL(8) nearest to 1e39
//                     "1e-50"          0, REAL(4) +0; "-1e-50": -0
//                     "-inf"           0, -infinity; "NaN": 0, the quiet NaN with the sign bit 1
//                     "T", "false"     0, -1.0 and +0.0
//                     "1..5", "x"      59, the target as it was; "1-2-3": 64, as it was
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "textio/console_input.h"
#include "textio/item.h"
#include "textio/result_file.h"

namespace realbits::textio {

// 0: the read completed (with or without a value); -1: the input ended before a value was found;
// otherwise the failure number.
using ReadStatus = std::int32_t;

// The longest value a free-form read collects.
inline constexpr std::size_t kMaxFreeValueLength = 2049;

class ValueReader {
  public:
    // The console buffer's first size and its limit (ConsoleInput); the program uses the defaults,
    // tests and fuzzers small sizes and a limit that stands for memory running out.
    ValueReader(os::System& system, ResultFile& resultFile,
                std::size_t initialBufferSize = ConsoleInput::kInitialBufferSize,
                std::size_t bufferSizeLimit = ConsoleInput::kNoBufferLimit)
        : input_(system, initialBufferSize, bufferSizeLimit), resultFile_(resultFile) {}

    // One free-form integer value from the console, with status. The target is written when a
    // value is read, and set to 0 when an integer-form value fails its conversion.
    ReadStatus readFreeInteger(std::int32_t& target);

    // The first w characters of the next console record, filled with blanks. Failures are fatal.
    void readFixedText(std::size_t w, std::string& target);

    // One free-form text value from the console, kept whole (a value of more than 2049
    // characters is failure 59). A null value or a slash leaves the target as it was. Failures
    // are fatal.
    void readFreeText(std::string& target);

  private:
    [[noreturn]] void fatal(int number) { resultFile_.fatalIoReport(number, kConsoleInput); }

    ConsoleInput input_;
    ResultFile& resultFile_;
};

// One free-form value of the target's kind from the text `source` (a single record), with status.
// After a null value, a slash, the end of the text or failure 59 the target keeps its value; after
// an overflow (failure 64) it holds the infinity of the text's sign; after the other conversion
// failures it keeps its value. A pair of numbers "(a,b)" gives its first number.
ReadStatus parseFreeReal(std::string_view source, float& target);
ReadStatus parseFreeReal(std::string_view source, double& target);
ReadStatus parseFreeReal(std::string_view source, real16& target);

}  // namespace realbits::textio
