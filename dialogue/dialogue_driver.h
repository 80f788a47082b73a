// The run from start to end: the kind and base-name questions, the result file, the header, the
// range summary and the loop over values.
#pragma once

#include <cstdint>
#include <string>

#include "textio/record_writer.h"
#include "textio/value_reader.h"

namespace realbits::dialogue {

class DialogueDriver {
  public:
    DialogueDriver(textio::RecordWriter& writer, textio::ValueReader& reader)
        : writer_(writer), reader_(reader) {}

    // Returns when the user declines another value. Failures end the process inside the
    // component that failed.
    void run();

  private:
    textio::RecordWriter& writer_;
    textio::ValueReader& reader_;
};

}  // namespace realbits::dialogue
