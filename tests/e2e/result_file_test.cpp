// Faults of a whole run: the end of the input at each read, result files that cannot be opened or
// written, a console that cannot be written, the console's stop events, an earlier run's file and
// a run that holds the file. Each with its error line, its exit status and what the result file
// holds afterwards.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

struct EndCase {
    const char* input;
    const char* consoleEnd;  // the console ends with this
};

class EndOfInputBeforeTheName : public ::testing::TestWithParam<EndCase> {};

// The run ends at the read of the base name: no file is created.
TEST_P(EndOfInputBeforeTheName, CreatesNoFile) {
    TempDir dir;
    RunResult result = runProgram(dir, GetParam().input);
    expectFailure(result, 24, kEndOfInput);
    EXPECT_EQ(result.out, GetParam().consoleEnd + kNamePart);
    EXPECT_TRUE(filesIn(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndOfInputBeforeTheName,
    ::testing::Values(EndCase{"4\n", " REAL(kind). Introdu \"kind\" (4;8;16): "},
                      // At the kind prompt: the fallback, then the end at the name.
                      EndCase{"",
                              " REAL(kind). Introdu \"kind\" (4;8;16):   \"kind\" invalid!\n"
                              "  S-a luat kind =4.\n"}),
    [](const ::testing::TestParamInfo<EndCase>& p) {
        return p.index == 0 ? "AtTheName" : "AtTheKind";
    });

TEST(EndOfInput, AtTheValuePromptLeavesTheHeaderInTheFile) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nt\n");
    expectFailure(result, 24, kEndOfInput);
    EXPECT_TRUE(result.out.ends_with("(denormal)\n\n Introdu x: ")) << result.out;
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4);
}

TEST(EndOfInput, AtTheReplyLeavesEveryReportInTheFile) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nt\n1.5\n");
    expectFailure(result, 24, kEndOfInput);
    EXPECT_TRUE(result.out.ends_with("11000000 00000000 00000000 " + kQuestion)) << result.out;
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
}

TEST(Opening, ABaseNameInADirectoryThatDoesNotExistIsFailure29) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nnodir/ab\n1.5\nn\n");
    expectFailure(result, 29,
                  "realbits: severe (29): file not found, unit 1, file " +
                      fullPath(dir, "nodir/ab-4.rez") + "\n");
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST(Opening, ADirectoryInPlaceOfTheFileIsFailure9) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("t-4.rez"));
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    expectFailure(result, 9,
                  "realbits: severe (9): permission to access file denied, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("t-4.rez")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("t-4.rez")));
}

// Runs where the permission bits must count, as a user that is not root.
class Unprivileged : public ::testing::Test {
  protected:
    void SetUp() override {
        user = unprivilegedUser();
        if (!user) GTEST_SKIP() << "no unprivileged user to run the program as";
        if (std::string why = whyUserCannotRun(*user); !why.empty()) GTEST_SKIP() << why;
    }
    RunResult run(const TempDir& dir, const std::string& input) {
        RunOptions options;
        options.input = input;
        options.runAs = user;
        return runProgram(dir, options);
    }
    std::optional<uid_t> user;
};

TEST_F(Unprivileged, AReadOnlyResultFileIsFailure47AndKeepsItsContent) {
    TempDir dir;
    dir.write("t-4.rez", "an earlier run\r\n");
    ASSERT_EQ(::chmod(dir.file("t-4.rez").c_str(), 0444), 0);
    RunResult result = run(dir, "4\nt\n1.5\nn\n");
    ASSERT_NE(result.exitStatus, 126) << "the program could not be started as user " << *user;
    expectFailure(result, 47,
                  "realbits: severe (47): write to READONLY file, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_EQ(dir.read("t-4.rez"), "an earlier run\r\n");
}

// A FIFO that the user may only read is opened for reading only without waiting for a writer
// (no stop could end a run that waited there), and the first record is refused at once.
TEST_F(Unprivileged, AFifoThatMayOnlyBeReadIsFailure47AtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("t-4.rez").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.file("t-4.rez").c_str(), 0444), 0);
    RunOptions options;
    options.input = "4\nt\n1.5\nn\n";
    options.runAs = user;
    options.timeout = std::chrono::seconds(20);
    RunResult result = runProgram(dir, options);
    ASSERT_NE(result.exitStatus, 126) << "the program could not be started as user " << *user;
    expectFailure(result, 47,
                  "realbits: severe (47): write to READONLY file, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(dir.file("t-4.rez")).type(),
              std::filesystem::file_type::fifo);
}

TEST_F(Unprivileged, AMissingFileInADirectoryWithoutWriteAccessIsFailure9) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    RunResult result = run(dir, "4\nt\n1.5\nn\n");
    ASSERT_NE(result.exitStatus, 126) << "the program could not be started as user " << *user;
    expectFailure(result, 9,
                  "realbits: severe (9): permission to access file denied, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_TRUE(filesIn(dir).empty());
}

// As root the permission bits do not refuse writing: a read-only result file is opened for
// writing all the same and replaced by the run's records, and a file is created in a folder
// without write permission.
TEST(AsRoot, PermissionBitsDoNotRefuseTheResultFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "not run as root";
    {
        SCOPED_TRACE("a read-only file");
        TempDir dir;
        dir.write("t-4.rez", "an earlier run\r\n");
        ASSERT_EQ(::chmod(dir.file("t-4.rez").c_str(), 0444), 0);
        RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
    }
    {
        SCOPED_TRACE("a folder without write permission");
        TempDir dir;
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
    }
}

TEST(Writing, AResultFileOnAFullDeviceIsFailure38) {
    TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir.file("t-4.rez"));
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    expectFailure(result, 38,
                  "realbits: severe (38): error during write, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_TRUE(result.out.ends_with(" Introdu C (<=8 char): ")) << result.out;
}

TEST(Writing, AResultFileAtTheFileSizeLimitIsFailure38AndKeepsTheRecordsBefore) {
    TempDir dir;
    RunOptions options;
    options.input = "4\nt\n1.5\nn\n";
    // Room for the title record exactly: the type line is the first write refused.
    options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(kTitle.size())}};
    RunResult result = runProgram(dir, options);
    expectFailure(result, 38,
                  "realbits: severe (38): error during write, unit 1, file " +
                      fullPath(dir, "t-4.rez") + "\n");
    EXPECT_EQ(dir.read("t-4.rez"), kTitle);
}

class ConsoleOutput : public ::testing::TestWithParam<RunOptions::Stdout> {};

TEST_P(ConsoleOutput, ThatCannotBeWrittenIsFailure38OfTheConsole) {
    TempDir dir;
    RunOptions options;
    options.input = "4\nt\n1.5\nn\n";
    options.stdoutMode = GetParam();
    RunResult result = runProgram(dir, options);
    expectFailure(result, 38, "realbits: severe (38): error during write, unit -1, file CONOUT$\n");
    // The first prompt fails, before the result file is opened.
    EXPECT_TRUE(filesIn(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Outputs, ConsoleOutput,
                         ::testing::Values(RunOptions::Stdout::DevFull,
                                           RunOptions::Stdout::ReaderGone),
                         [](const ::testing::TestParamInfo<RunOptions::Stdout>& p) {
                             return p.param == RunOptions::Stdout::DevFull ? "DevFull"
                                                                           : "ReaderGone";
                         });

struct StopCase {
    int signal;
    const char* event;
    int exitStatus;
};

class StopEvent : public ::testing::TestWithParam<StopCase> {};

// While the program waits at the x prompt after one report.
TEST_P(StopEvent, WritesItsLineAndKeepsEveryRecordWrittenSoFar) {
    const StopCase& c = GetParam();
    TempDir dir;
    LiveProgram program(dir);
    program.send("4\nt\n1.5\ny\n");
    ASSERT_TRUE(program.waitForOutputEnding("(Y,y,/char):  Introdu x: ", std::chrono::seconds(60)))
        << program.outputSoFar();
    program.signal(c.signal);
    RunResult result = program.wait();
    EXPECT_EQ(result.err, std::string("realbits: error (200): program aborting due to ") + c.event +
                              " event\n");
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15 + " \r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopEvent,
                         ::testing::Values(StopCase{SIGINT, "control-C", 0},
                                           StopCase{SIGQUIT, "control-BREAK", 1},
                                           StopCase{SIGHUP, "window-CLOSE", 2}),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return "signal" + std::to_string(p.param.signal);
                         });

class IgnoredStopEvent : public ::testing::TestWithParam<StopCase> {};

// A stop signal that the program was started with ignored (by nohup, or by a shell for a job in
// the background) stays ignored: it arrives at the x prompt, and the run goes on to its end.
TEST_P(IgnoredStopEvent, StaysIgnoredAndTheRunGoesOn) {
    const StopCase& c = GetParam();
    TempDir dir;
    RunOptions options;
    options.signalsIgnoredAtStart = {c.signal};
    LiveProgram program(dir, options);
    program.send("4\nt\n1.5\ny\n");
    ASSERT_TRUE(program.waitForOutputEnding(kQuestion + kValuePrompt, std::chrono::seconds(60)))
        << program.outputSoFar();
    program.signal(c.signal);
    program.send("1.5\nn\n");
    RunResult result = program.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15 + kBetweenReports + kReport15);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredStopEvent,
                         ::testing::Values(StopCase{SIGINT, "control-C", 0},
                                           StopCase{SIGQUIT, "control-BREAK", 1},
                                           StopCase{SIGHUP, "window-CLOSE", 2}),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return "signal" + std::to_string(p.param.signal);
                         });

class EarlyStopEvent : public ::testing::TestWithParam<StopCase> {};

// A stop signal that has arrived before the program starts (held back by the process that
// starts it) is handled as soon as the program runs: its line and status, nothing else written,
// no file.
TEST_P(EarlyStopEvent, PendingAtTheStartIsHandledAsAtAnyOtherMoment) {
    const StopCase& c = GetParam();
    TempDir dir;
    RunOptions options;
    options.input = "4\nt\n1.5\nn\n";
    options.signalsPendingAtStart = {c.signal};
    RunResult result = runProgram(dir, options);
    EXPECT_EQ(result.err, std::string("realbits: error (200): program aborting due to ") + c.event +
                              " event\n");
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(filesIn(dir).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, EarlyStopEvent,
                         ::testing::Values(StopCase{SIGINT, "control-C", 0},
                                           StopCase{SIGQUIT, "control-BREAK", 1},
                                           StopCase{SIGHUP, "window-CLOSE", 2}),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return "signal" + std::to_string(p.param.signal);
                         });

TEST(EarlierRun, ALongerFileOfTheSameNameKeepsOnlyThisRunsRecords) {
    TempDir dir;
    std::string earlier;
    while (earlier.size() < 20000)
        earlier += "a record of an earlier, longer run\r\n";
    dir.write("t-4.rez", earlier);
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
}

// A second run on the file that a first run holds (waiting at its x prompt) stops at the
// opening and leaves the file as the first run wrote it; the first run goes on to a whole file.
TEST(AnotherRun, OnTheSameFileIsFailure30AndLeavesTheFileAlone) {
    TempDir dir;
    LiveProgram first(dir);
    first.send("4\nt\n");
    ASSERT_TRUE(first.waitForOutputEnding(kRange4 + kValuePrompt, std::chrono::seconds(60)))
        << first.outputSoFar();
    RunResult second = runProgram(dir, "4\nt\n2.5\nn\n");
    expectFailure(
        second, 30,
        "realbits: severe (30): open failure, unit 1, file " + fullPath(dir, "t-4.rez") + "\n");
    EXPECT_EQ(second.out, kKindPrompt + kNamePart);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4);
    first.send("1.5\nn\n");
    RunResult result = first.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
}

}  // namespace
}  // namespace realbits::testing
