// The report of one value of the chosen kind: its bits on the console, and in the result file
// the bit groups, the sign, exponent and fraction fields, the fraction as a number, the stored
// and unbiased exponent, the significand and the fraction of the model.
#pragma once

#include <cstdint>
#include <string>

#include "textio/item.h"
#include "textio/layout.h"
#include "textio/record_writer.h"

namespace realbits::report {

class RepresentationReport {
  public:
    explicit RepresentationReport(textio::RecordWriter& writer) : writer_(writer) {}

    // Reports x4, x8 or x16, whichever `kind` names; the other two are not read. The report's
    // last console line is left open.
    void write(const std::int32_t& kind, const float& x4, const double& x8, const real16& x16);

  private:
    template <class T>
    void report(T x);

    textio::RecordWriter& writer_;
    std::string CX;
    std::string SIG_CH;  // the fraction bits of the last report, filled with blanks to 112
};

}  // namespace realbits::report
