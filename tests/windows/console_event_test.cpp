// The console's stop events on Windows: Ctrl+C and Ctrl+Break sent with GenerateConsoleCtrlEvent
// (by the helper console_events, which starts the program on a console in a process group of
// its own) at each prompt. Each writes its line to the error output and ends the run with its
// exit status, the result file holding every record written so far. An event that Wine cannot
// deliver is skipped, saying so.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

struct Event {
    const char* name;
    const char* argument;  // of console_events
    std::string line;
    int exitStatus;
};

const Event kControlC{"ControlC", "ctrl-c", kControlCLine, 0};
const Event kControlBreak{"ControlBreak", "ctrl-break", kControlBreakLine, 1};

struct Moment {
    const char* name;
    std::string input;
    std::string consoleEnd;  // the console ends with this when the event is sent
    std::optional<std::string> file;
};

const Moment kAtTheKind{"AtTheKind", "", kKindPrompt, std::nullopt};
const Moment kAtTheValue{"AtTheValue", "4\nt\n1.5\ny\n", kQuestion + kValuePrompt,
                         kHeader4 + kReport15 + kBetweenReports};
const Moment kAtTheReply{"AtTheReply", "4\nt\n1.5\n", kQuestion, kHeader4 + kReport15};

void PrintTo(const Event& event, std::ostream* os) {
    *os << event.name;
}
void PrintTo(const Moment& moment, std::ostream* os) {
    *os << moment.name;
}

class ConsoleEvent : public ::testing::TestWithParam<std::tuple<Event, Moment>> {};

TEST_P(ConsoleEvent, WritesItsLineAndKeepsEveryRecordWrittenSoFar) {
    const auto& [event, moment] = GetParam();
    if (!programUnderTest().windows) GTEST_SKIP() << "the program under test is not Windows'";
    TempDir dir;
    RunOptions options;
    options.binary = REALBITS_CONSOLE_EVENTS;
    options.binaryThroughRunner = true;
    options.arguments = {event.argument, programPath(programUnderTest().binary)};
    LiveProgram program(dir, options);
    program.send(moment.input);
    ASSERT_TRUE(program.waitForOutputEnding(moment.consoleEnd, std::chrono::seconds(60)))
        << program.outputSoFar();
    dir.write("console-event", "");
    EXPECT_TRUE(program.waitForEnd(std::chrono::seconds(60)));
    RunResult result = program.wait();
    if (result.exitStatus == 125) GTEST_SKIP() << "Wine cannot deliver the event: " << result.err;
    EXPECT_EQ(result.err, event.line);
    EXPECT_EQ(result.exitStatus, event.exitStatus);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(dir.read("t-4.rez"), moment.file);
}

INSTANTIATE_TEST_SUITE_P(Events, ConsoleEvent,
                         ::testing::Combine(::testing::Values(kControlC, kControlBreak),
                                            ::testing::Values(kAtTheKind, kAtTheValue,
                                                              kAtTheReply)),
                         [](const auto& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    std::get<1>(p.param).name;
                         });

// realbits explain leaves the console's events to Windows: Ctrl+C while it reads its values ends
// it as the console ends any program, with no line.
TEST(ExplainConsoleEvent, ControlCEndsItAsAnyProgram) {
    if (!programUnderTest().windows) GTEST_SKIP() << "the program under test is not Windows'";
    TempDir dir;
    RunOptions options;
    options.binary = REALBITS_CONSOLE_EVENTS;
    options.binaryThroughRunner = true;
    options.arguments = {kControlC.argument, programPath(programUnderTest().binary), "explain",
                         "-"};
    LiveProgram program(dir, options);
    program.send("1.5\n");
    ASSERT_TRUE(program.waitForOutput(
        [](const std::string& out) { return out.find("1.5") != std::string::npos; },
        std::chrono::seconds(60)))
        << program.outputSoFar();
    dir.write("console-event", "");
    // It ends at the event, its input still open, and writes nothing of its own; the status is
    // the console's (Wine's default handling and Windows' differ in it).
    EXPECT_TRUE(program.waitForEnd(std::chrono::seconds(60)));
    RunResult result = program.wait();
    if (result.exitStatus == 125) GTEST_SKIP() << "Wine cannot deliver the event: " << result.err;
    EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace realbits::testing
