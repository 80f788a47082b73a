// The range of the chosen kind, once per run: two lines on the console, the same lines with the
// exponent limits in the result file, and the legend of the report's labels.
#pragma once

#include <cstdint>

#include "textio/record_writer.h"

namespace realbits::dialogue {

class RangeSummary {
  public:
    explicit RangeSummary(textio::RecordWriter& writer) : writer_(writer) {}
    void write(std::int32_t kind);

  private:
    template <class K>
    void rangeLines();
    template <class K>
    void legend();

    textio::RecordWriter& writer_;
};

}  // namespace realbits::dialogue
