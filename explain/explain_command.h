// `realbits explain [--format F] [--json] [--digits N] VALUE...`: each value's whole story in
// one format or in all of them, as English text or one JSON object per value. A VALUE of "-"
// reads one value a line from the standard input until its end. A value that cannot be read is
// one line on the error output; the others are still explained, and the exit status is 3.
#pragma once

#include <string_view>
#include <vector>

#include "textio/os/system.h"

namespace realbits::explain {

struct Outcome {
    int status = 0;
    // The run could not go on: the caller reports the failed write of the standard output, or
    // the failed read of the standard input.
    enum class Failure { None, Write, Read } failure = Failure::None;
};

// Runs the command on its arguments, those after the word "explain".
Outcome runExplain(os::System& system, const std::vector<std::string_view>& arguments);

}  // namespace realbits::explain
