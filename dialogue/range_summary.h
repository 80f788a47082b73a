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
    template <class T>
    void rangeLines(std::int32_t kind, T xmax, T xmin, T xminSub);
    void legend(std::int32_t kind);

    textio::RecordWriter& writer_;
};

}  // namespace realbits::dialogue
