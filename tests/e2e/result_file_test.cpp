// Faults of a whole run: the end of the input at each read, result files that cannot be opened or
// written, a console that cannot be written, the console's stop events and an earlier run's file.
// Each with its error line, its exit status and what the result file holds afterwards.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}
std::string zeros(std::size_t n) {
    return std::string(n, '0');
}
std::string dashes(std::size_t n) {
    return std::string(n, '-');
}

const std::string kTitle = " Reprezentarea numerelor reale\r\n";

// The result file's header for kind 4.
const std::string kHeader4 = kTitle +
                             " Tipul: REAL(4)\r\n"
                             "\r\n"
                             " xmax:  3.403E+38" +
                             blanks(31) + "Emax = 127\r\n" +
                             " xmin:  1.175E-38      1.401E-45 (denormal)" + blanks(5) +
                             "Emin =-126\r\n"
                             "\r\n"
                             "\r\n"
                             " bx: reprezentarea in format\r\n"
                             "  S: bit de semn\r\n"
                             "Exp: camp exponent\r\n"
                             "  T: camp semnificand\r\n"
                             "\r\n"
                             "iT = T ca intreg\r\n"
                             "\r\n"
                             "E_stocat  = exponentul cu deplasare; E = exponent;\r\n"
                             "Sig = semnificand;\r\n"
                             "(Fr = fractia in model)\r\n" +
                             dashes(63) + "\r\n\r\n";

// The report of the REAL(4) value 1.5 in the result file.
const std::string kReport15 =
    "x: 1.500000E+00\r\n"
    "bx:00111111 11000000 00000000 00000000 \r\n"
    "  S:0\r\n"
    "Exp:01111111\r\n"
    "  T:1" +
    zeros(22) +
    "  (1-23)\r\n"
    "iT:4194304\r\n"
    "\r\n"
    "E_stocat = 127;  E =0;\r\n"
    "Sig = 1.5000000;\r\n"
    "(Fr = 0.75000000)\r\n" +
    dashes(50) + "\r\n";

const std::string kQuestion = "\n\n Alt \"x\" (Y,y,/char): ";
const std::string kNamePart = "\n Nume fisier de iesire = \"C-kind.rez\"\n Introdu C (<=8 char): ";
const std::string kEndOfInput =
    "realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n";

// How the program names a file of the directory in its messages.
std::string fullPath(const TempDir& dir, const std::string& name) {
    return std::filesystem::canonical(dir.path()).string() + "/" + name;
}

std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void expectFailure(const RunResult& result, int number, const std::string& errorLine) {
    EXPECT_EQ(result.err, errorLine);
    EXPECT_EQ(result.exitStatus, number);
    EXPECT_EQ(result.signal, 0);
}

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

}  // namespace
}  // namespace realbits::testing
