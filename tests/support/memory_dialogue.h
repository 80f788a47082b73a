// A whole run of the program on a system held in memory: the dialogue, then the end of the run,
// as the entry point does them.
#pragma once

#include "dialogue/dialogue_driver.h"
#include "textio/os/memory_system.h"
#include "textio/record_writer.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace realbits::testing {

// The run's exit status; what it left behind stays in `system`.
inline int runDialogue(os::MemorySystem& system) {
    textio::ResultFile resultFile(system);
    textio::RecordWriter writer(system, resultFile);
    textio::ValueReader reader(system, resultFile);
    try {
        dialogue::DialogueDriver(writer, reader).run();
        resultFile.endRun();
    } catch (const os::ProcessExit& exit) {
        return exit.status;
    }
    return -1;  // endRun does not return
}

}  // namespace realbits::testing
