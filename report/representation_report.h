// The report of one value of the chosen kind: its bits on the console, and in the result file
// the bit groups, the sign, exponent and fraction fields, the fraction as a number, the stored
// and unbiased exponent, the significand and the fraction of the model.
#pragma once

#include <cstdint>
#include <string>

#include "textio/numeric/numeric.h"
#include "textio/record_writer.h"

namespace realbits::report {

class RepresentationReport {
  public:
    explicit RepresentationReport(textio::RecordWriter& writer) : writer_(writer) {}

    // Reports x4, x8 or x16, whichever `kind` names; the other two are not read. The report's
    // last console line is left open.
    void write(const std::int32_t& kind, const float& x4, const double& x8, const real16& x16);

  private:
    // The echo, the bits and the S, Exp and T lines; gives back the stored exponent.
    template <class K>
    std::int32_t bitPattern(typename K::Real x);
    // The fraction as a number, the exponent line, the Sig and Fr lines and the separator.
    template <class K>
    void fieldValues(typename K::Real x, std::int32_t E_stocat);

    textio::RecordWriter& writer_;
    std::string CX;      // the bit string of the value being reported
    std::string SIG_CH;  // its fraction bits, filled with blanks to 112
};

}  // namespace realbits::report
