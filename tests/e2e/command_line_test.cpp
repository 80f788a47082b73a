// The command line, read as GNU programs read theirs: --help and --version answer and exit 0, the
// first of them deciding; an unknown option or an operand is refused with status 3 and a hint;
// a failed write of either answer is failure 38 of the console; both help texts name the manual
// that comes with the program; a stop signal ends realbits explain as it ends any plain tool;
// without arguments the dialogue starts.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

const std::string kUsageStart = "Usage: realbits [--help | --version]\n";
const std::string kVersion = "realbits " REALBITS_VERSION
                             "\n"
                             "Copyright the realbits authors\n"
                             "License Apache-2.0: Apache License, Version 2.0.\n"
                             "This is free software: you are free to change and redistribute it.\n"
                             "There is NO WARRANTY, to the extent permitted by law.\n";
const std::string kWriteFailure =
    "realbits: severe (38): error during write, unit -1, file CONOUT$\n";

RunResult runWith(const TempDir& dir, std::vector<std::string> arguments,
                  const std::string& input = "",
                  RunOptions::Stdout stdoutMode = RunOptions::Stdout::Pipe) {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.input = input;
    options.stdoutMode = stdoutMode;
    return runProgram(dir, options);
}

std::string refusal(const std::string& problem) {
    return "realbits: " + problem + "; try 'realbits --help'\n";
}

TEST(CommandLine, TheFirstOfHelpAndVersionDecidesAndOtherArgumentsAreRefused) {
    enum class Answer { Usage, Version, None };
    struct Case {
        std::vector<std::string> arguments;
        Answer answer;
        std::string error;  // empty for an answer
    };
    const Case cases[] = {
        {{"--help"}, Answer::Usage, ""},
        {{"--version"}, Answer::Version, ""},
        // A long option may be shortened.
        {{"--h"}, Answer::Usage, ""},
        {{"--vers"}, Answer::Version, ""},
        // The first of the two wins; what follows it is not looked at.
        {{"--help", "--version"}, Answer::Usage, ""},
        {{"--version", "--help"}, Answer::Version, ""},
        {{"--help", "--bogus"}, Answer::Usage, ""},
        {{"--version", "extra"}, Answer::Version, ""},
        // Operands are set aside while the options are read.
        {{"input.txt", "--help"}, Answer::Usage, ""},
        // An unknown option before them is refused by its own name.
        {{"--bogus", "--help"}, Answer::None, refusal("unrecognized option '--bogus'")},
        {{"-h"}, Answer::None, refusal("unrecognized option '-h'")},
        {{"--help=all"}, Answer::None, refusal("option '--help' doesn't allow an argument")},
        {{"--v=1"}, Answer::None, refusal("option '--version' doesn't allow an argument")},
        // The program takes no operands; after "--" everything is one.
        {{"input.txt"}, Answer::None, refusal("extra operand 'input.txt'")},
        {{"-"}, Answer::None, refusal("extra operand '-'")},
        {{""}, Answer::None, refusal("extra operand ''")},
        {{"--", "--help"}, Answer::None, refusal("extra operand '--help'")},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        TempDir dir;
        RunResult result = runWith(dir, c.arguments, "8\nabc\n1\nn\n");
        EXPECT_EQ(result.exitStatus, c.answer == Answer::None ? 3 : 0);
        EXPECT_EQ(result.err, c.error);
        switch (c.answer) {
            case Answer::Usage:
                EXPECT_EQ(result.out.rfind(kUsageStart, 0), 0u) << result.out;
                // The manual: the page realbits(1), or on Windows its text beside the program.
                EXPECT_NE(
                    result.out.find(programUnderTest().windows ? "realbits.txt" : "realbits(1)"),
                    std::string::npos);
                break;
            case Answer::Version:
                EXPECT_EQ(result.out, kVersion);
                break;
            case Answer::None:
                EXPECT_EQ(result.out, "");
                break;
        }
        EXPECT_FALSE(dir.exists("abc-8.rez")) << "no dialogue runs";
    }
}

TEST(CommandLine, AnAnswerThatCannotBeWrittenIsFailure38) {
    for (const char* option : {"--help", "--version"}) {
        for (RunOptions::Stdout mode : {RunOptions::Stdout::DevFull, RunOptions::Stdout::Closed}) {
            SCOPED_TRACE(std::string(option) +
                         (mode == RunOptions::Stdout::DevFull ? " >/dev/full" : " >&-"));
            TempDir dir;
            RunResult result = runWith(dir, {option}, "", mode);
            EXPECT_EQ(result.exitStatus, 38);
            EXPECT_EQ(result.signal, 0);
            EXPECT_EQ(result.err, kWriteFailure);
        }
    }
}

// Both help texts send the reader to the manual that the platform's program comes with: the
// page realbits(1), or on Windows its text beside the program.
TEST(CommandLine, BothHelpTextsNameTheManualThatComesWithTheProgram) {
    const bool windows = programUnderTest().windows;
    const std::string manual = windows ? "realbits.txt" : "realbits(1)";
    const std::string other = windows ? "realbits(1)" : "realbits.txt";
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, std::vector<std::string>{"explain", "--help"}}) {
        SCOPED_TRACE(arguments.back() + " of " + arguments.front());
        TempDir dir;
        RunResult result = runWith(dir, arguments);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(result.out.find(manual), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(other), std::string::npos) << result.out;
    }
}

struct ExplainStop {
    int signal;
    const char* name;
};

void PrintTo(const ExplainStop& c, std::ostream* os) {
    *os << c.name;
}

class ExplainStopEvent : public ::testing::TestWithParam<ExplainStop> {};

// realbits explain is a plain tool: a stop signal while it reads its values ends it by the
// signal's default action (a shell shows status 128 + the signal's number), with no line.
TEST_P(ExplainStopEvent, EndsItByTheSignalsDefaultAction) {
    const ExplainStop& c = GetParam();
    TempDir dir;
    RunOptions options;
    options.arguments = {"explain", "-"};
    options.limits = {{RLIMIT_CORE, 0}};  // SIGQUIT's default action would leave a core file
    LiveProgram program(dir, options);
    program.send("1.5\n");
    ASSERT_TRUE(program.waitForOutput(
        [](const std::string& out) { return out.find("1.5") != std::string::npos; },
        std::chrono::seconds(60)))
        << program.outputSoFar();
    program.signal(c.signal);
    RunResult result = program.wait();
    EXPECT_EQ(result.signal, c.signal);
    EXPECT_EQ(result.exitStatus, -1);
    // No line of its own; an emulator that runs the program may say a word of the signal.
    if (programUnderTest().runner.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        EXPECT_EQ(result.err.find("realbits"), std::string::npos) << result.err;
    }
    EXPECT_TRUE(filesIn(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, ExplainStopEvent,
                         ::testing::Values(ExplainStop{SIGINT, "SIGINT"},
                                           ExplainStop{SIGQUIT, "SIGQUIT"},
                                           ExplainStop{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<ExplainStop>& p) {
                             return std::string(p.param.name);
                         });

TEST(CommandLine, WithoutArgumentsTheDialogueRuns) {
    TempDir dir;
    RunResult result = runWith(dir, {}, "8\nabc\n1\nn\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind(" REAL(kind). Introdu \"kind\" (4;8;16): ", 0), 0u);
    EXPECT_TRUE(dir.exists("abc-8.rez"));
}

}  // namespace
}  // namespace realbits::testing
