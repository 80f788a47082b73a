// Stops at chosen moments of a whole dialogue on a system held in memory: a stop event before the
// first record, between it and its cut, inside the line of bit groups and during the fatal
// report, and fatal failures while that line is open. Each with the error output, the exit
// status and the result file afterwards, every file closed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/memory_dialogue.h"
#include "textio/os/memory_system.h"

namespace realbits::testing {
namespace {

using os::MemorySystem;
using os::StopEvent;
using Kind = MemorySystem::Moment::Kind;

const std::string kControlC = "realbits: error (200): program aborting due to control-C event\n";
const std::string kControlBreak =
    "realbits: error (200): program aborting due to control-BREAK event\n";
const std::string kWindowClose =
    "realbits: error (200): program aborting due to window-CLOSE event\n";

const std::string kDialogue = "4\nt\n1.5\nn\n";
// An earlier run's file, longer than the header of this one.
const std::string kEarlier = [] {
    std::string earlier;
    while (earlier.size() < 2 * kHeader4.size())
        earlier += "a record of an earlier, longer run\r\n";
    return earlier;
}();
const std::string kEcho15 = "x: 1.500000E+00\r\n";

// A stop event that arrives at the first moment of its kind at which the file ends with
// `fileEndsWith` (at any moment when it is empty).
MemorySystem::Happening stopAt(Kind kind, const std::string& fileEndsWith, StopEvent event) {
    MemorySystem::Happening happening{{kind}};
    happening.at.fileEndsWith = fileEndsWith;
    happening.stop = event;
    return happening;
}

// From that moment on every console write (`outputError`) or file write fails.
MemorySystem::Happening faultAt(const std::string& fileEndsWith, int outputError,
                                int fileWriteError) {
    MemorySystem::Happening happening{{Kind::AfterFileWrite}};
    happening.at.fileEndsWith = fileEndsWith;
    happening.outputError = outputError;
    happening.fileWriteError = fileWriteError;
    return happening;
}

struct StopCase {
    const char* name;
    std::string input;
    MemorySystem::Happening happening;
    std::string err;
    int exitStatus;
    std::string file;  // t-4.rez afterwards; it held kEarlier before the run
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class StopMoment : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopMoment, LeavesItsLineItsStatusAndAFileOfWholeLines) {
    const StopCase& c = GetParam();
    MemorySystem system(c.input);
    system.files["t-4.rez"] = kEarlier;
    system.happening = c.happening;
    int status = runDialogue(system);
    EXPECT_EQ(system.error, c.err);
    EXPECT_EQ(status, c.exitStatus);
    EXPECT_EQ(system.files["t-4.rez"], c.file);
    EXPECT_EQ(system.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StopMoment,
    ::testing::Values(
        // The opened file is not changed before its first record.
        StopCase{"BeforeTheFirstRecord", kDialogue,
                 stopAt(Kind::BeforeFileWrite, "", StopEvent::ControlC), kControlC, 0, kEarlier},
        // The stop waits for the cut: nothing of the earlier run follows the title.
        StopCase{"BetweenTheFirstRecordAndItsCut", kDialogue,
                 stopAt(Kind::AfterFileWrite, "", StopEvent::ControlBreak), kControlBreak, 1,
                 kTitle},
        StopCase{"AfterAWholeLine", kDialogue,
                 stopAt(Kind::AfterFileWrite, kEcho15, StopEvent::WindowClose), kWindowClose, 2,
                 kHeader4 + kEcho15},
        // The line of bit groups, built by several statements, is ended.
        StopCase{"InsideTheBitGroupLineAfterItsLabel", kDialogue,
                 stopAt(Kind::AfterFileWrite, "bx:", StopEvent::ControlC), kControlC, 0,
                 kHeader4 + kEcho15 + "bx:\r\n"},
        StopCase{"InsideTheBitGroupLineAfterTwoGroups", kDialogue,
                 stopAt(Kind::AfterFileWrite, "bx:00111111 11000000 ", StopEvent::ControlBreak),
                 kControlBreak, 1, kHeader4 + kEcho15 + "bx:00111111 11000000 \r\n"},
        StopCase{
            "AfterTheLastBitGroup", kDialogue,
            stopAt(Kind::AfterFileWrite, "11000000 00000000 00000000 ", StopEvent::WindowClose),
            kWindowClose, 2, kHeader4 + kEcho15 + "bx:00111111 11000000 00000000 00000000 \r\n"},
        // Once the fatal report is written, a stop changes neither its line nor the status.
        StopCase{"DuringTheFatalReport", "4\nt\n",
                 stopAt(Kind::AfterErrorWrite, "", StopEvent::ControlC), kEndOfInput, 24, kHeader4},
        // A fatal failure while the line is open ends it too ...
        StopCase{"AConsoleThatFailsInsideTheBitGroupLine", kDialogue, faultAt("bx:", EIO, 0),
                 "realbits: severe (38): error during write, unit -1, file CONOUT$\n", 38,
                 kHeader4 + kEcho15 + "bx:\r\n"},
        // ... and where the line end cannot be written either, the file is cut back to its last
        // whole line; a whole line is left as it is.
        StopCase{"AFullDiskInsideTheBitGroupLine", kDialogue, faultAt("bx:", 0, ENOSPC),
                 "realbits: severe (38): error during write, unit 1, file /mem/t-4.rez\n", 38,
                 kHeader4 + kEcho15},
        StopCase{"AFullDiskAfterAWholeLine", kDialogue, faultAt(kEcho15, 0, ENOSPC),
                 "realbits: severe (38): error during write, unit 1, file /mem/t-4.rez\n", 38,
                 kHeader4 + kEcho15}),
    [](const ::testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace realbits::testing
