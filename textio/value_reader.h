// Reading the answers: free-form reads (values separated by blanks, commas or line ends) of an
// integer, a text and a real value, and fixed-width text reads.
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
