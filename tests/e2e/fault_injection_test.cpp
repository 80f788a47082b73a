// Faults injected into whole runs of the program: standard input that cannot be read, standard
// output that cannot be written (from the start or once the result file is open), a result file
// that cannot be opened or that reaches the file-size limit part-way through the reports, too
// many open files, the end of the input after several reports, and a program started without
// an error output. Each case with its exit status, its error line and the bytes of the result
// file: exactly the records written before the fault.
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// The report of the REAL(4) value 1.5 in the result file, one piece per write statement: the
// echo, "bx:" and the four bit groups on one line, the sign line (whose "/" ends the bit-group
// line), the exponent field, the fraction field, iT, the exponent line, Sig and Fr, the separator.
const std::string kEcho15 = "x: 1.500000E+00\r\n";
const std::string kBx = "bx:";
const std::string kGroup1 = "00111111 ";
const std::string kGroup2 = "11000000 ";
const std::string kGroup0 = "00000000 ";

std::string resultFileFailure(int number, const std::string& message, const TempDir& dir,
                              const std::string& name) {
    return "realbits: severe (" + std::to_string(number) + "): " + message + ", unit 1, file " +
           fullPath(dir, name) + "\n";
}

// ----- standard input -----

TEST(InputFault, StandardInputThatCannotBeReadIsFailure39BeforeAnyFile) {
    for (RunOptions::Stdin mode : {RunOptions::Stdin::Closed, RunOptions::Stdin::Directory}) {
        SCOPED_TRACE(mode == RunOptions::Stdin::Closed ? "closed" : "a directory");
        TempDir dir;
        RunOptions options;
        options.stdinMode = mode;
        RunResult result = runProgram(dir, options);
        // The kind read fails with its status: kind 4 is taken; the name read fails for good.
        expectFailure(result, 39,
                      "realbits: severe (39): error during read, unit -4, file CONIN$\n");
        EXPECT_EQ(result.out, kKindPrompt + kKindFallback + kNamePart);
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

struct EndCase {
    const char* name;
    std::string input;
    std::string consoleEnd;  // the console ends with this
    std::string file;        // t-4.rez afterwards
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndOfInput : public ::testing::TestWithParam<EndCase> {};

// The end of the input after records of several kinds: failure 24, and the file holds them all.
TEST_P(EndOfInput, KeepsEveryRecordWrittenBefore) {
    const EndCase& c = GetParam();
    TempDir dir;
    RunResult result = runProgram(dir, c.input);
    expectFailure(result, 24,
                  "realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n");
    EXPECT_TRUE(result.out.ends_with(c.consoleEnd)) << result.out;
    EXPECT_EQ(dir.read("t-4.rez"), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndOfInput,
    ::testing::Values(
        EndCase{"AtTheValueAfterReportsAndAnInvalidValue", "4\nt\n1.5\ny\nabc\n1.5\ny\n",
                kBx + kGroup1 + kGroup2 + kGroup0 + kGroup0 + kQuestion + kValuePrompt,
                kHeader4 + kReport15 + kBetweenReports + " x = abc: Valoare invalida!\r\n\r\n" +
                    kReport15 + kBetweenReports},
        // A last line without line feed is a record: the reply continues the run.
        EndCase{"AfterAReplyWithoutLineFeed", "4\nt\n1.5\ny", kQuestion + kValuePrompt,
                kHeader4 + kReport15 + kBetweenReports},
        // A record of the single byte 26 (Ctrl+Z), here with CR LF, is the end of the input.
        EndCase{"CtrlZAtTheReply", "4\nt\n1.5\n\x1a\r\n", kQuestion, kHeader4 + kReport15},
        EndCase{"CtrlZAtTheValueAfterAnInvalidValue", "4\nt\nabc\n\x1a\n",
                "  Valoare invalida!\n" + kValuePrompt,
                kHeader4 + " x = abc: Valoare invalida!\r\n\r\n"}),
    [](const ::testing::TestParamInfo<EndCase>& p) { return std::string(p.param.name); });

// ----- standard output -----

TEST(OutputFault, ClosedStandardOutputIsFailure38OfTheConsole) {
    TempDir dir;
    RunOptions options;
    options.input = "4\nt\n1.5\nn\n";
    options.stdoutMode = RunOptions::Stdout::Closed;
    RunResult result = runProgram(dir, options);
    expectFailure(result, 38, "realbits: severe (38): error during write, unit -1, file CONOUT$\n");
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST(OutputFault, ReaderGoneOnceTheFileIsOpenKeepsTheRecordsWrittenBefore) {
    TempDir dir;
    LiveProgram program(dir);
    program.send("4\nt\n1.5\n");
    ASSERT_TRUE(program.waitForOutputEnding(kQuestion, std::chrono::seconds(60)))
        << program.outputSoFar();
    program.closeOutput();
    // The reply gives the record between reports, then the x prompt, which cannot be written.
    program.send("y\n");
    RunResult result = program.wait();
    expectFailure(result, 38, "realbits: severe (38): error during write, unit -1, file CONOUT$\n");
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15 + kBetweenReports);
}

// ----- the result file -----

struct OpenCase {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::string baseName;
    int number;
    std::string message;
    std::string fileName;  // as the message names it
    std::function<bool(const TempDir&)> leftAlone;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class Opening : public ::testing::TestWithParam<OpenCase> {};

TEST_P(Opening, IsRefusedWithItsFailureNumber) {
    const OpenCase& c = GetParam();
    TempDir dir;
    c.prepare(dir);
    RunResult result = runProgram(dir, "4\n" + c.baseName + "\n1.5\nn\n");
    expectFailure(result, c.number, resultFileFailure(c.number, c.message, dir, c.fileName));
    EXPECT_TRUE(result.out.ends_with(kNamePart)) << result.out;
    EXPECT_TRUE(c.leftAlone(dir));
}

bool isType(const TempDir& dir, const std::string& name, std::filesystem::file_type type) {
    return std::filesystem::symlink_status(dir.file(name)).type() == type;
}

void makeSocket(const TempDir& dir) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = dir.file("t-4.rez");
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Places, Opening,
    ::testing::Values(
        OpenCase{"AUnixSocketIsNoSuchDevice", makeSocket, "t", 42, "no such device", "t-4.rez",
                 [](const TempDir& d) {
                     return isType(d, "t-4.rez", std::filesystem::file_type::socket);
                 }},
        OpenCase{"AFileInPlaceOfTheDirectoryIsNotFound",
                 [](const TempDir& d) { d.write("f", "a file\n"); }, "f/t", 29, "file not found",
                 "f/t-4.rez", [](const TempDir& d) { return d.read("f") == "a file\n"; }},
        // A NUL ends the name the file system sees: at its start it leaves no name at all.
        OpenCase{"ABaseNameThatBeginsWithANulIsNotFound", [](const TempDir&) {},
                 std::string("\0t", 2), 29, "file not found", "",
                 [](const TempDir& d) { return filesIn(d).empty(); }},
        OpenCase{
            "ALoopOfSymbolicLinksIsAnOpenFailure",
            [](const TempDir& d) { std::filesystem::create_symlink("t-4.rez", d.file("t-4.rez")); },
            "t", 30, "open failure", "t-4.rez",
            [](const TempDir& d) {
                return std::filesystem::read_symlink(d.file("t-4.rez")) == "t-4.rez";
            }}),
    [](const ::testing::TestParamInfo<OpenCase>& p) { return std::string(p.param.name); });

// A FIFO opens, takes the title, and cannot be cut after it.
TEST(Writing, AResultFileThatCannotBeCutIsFailure38) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("t-4.rez").c_str(), 0666), 0);
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    expectFailure(result, 38, resultFileFailure(38, "error during write", dir, "t-4.rez"));
    EXPECT_TRUE(isType(dir, "t-4.rez", std::filesystem::file_type::fifo));
}

// The environment of the programs started while it lives, with one variable changed.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The open file handle is refused once the program runs: at the name prompt the limit of open
// files drops to three. With the error output open, the three standard handles fill it and the
// opening is refused; with the error output closed, the opening takes its place, and the handle
// cannot be moved above it. Either is "too many open files", and no file is left behind.
TEST(Opening, TooManyOpenFilesIsFailure30AndCreatesNoFile) {
    for (RunOptions::Stderr mode : {RunOptions::Stderr::Pipe, RunOptions::Stderr::Closed}) {
        SCOPED_TRACE(mode == RunOptions::Stderr::Pipe ? "error output open" : "closed");
        TempDir dir;
        // In a sanitizer build the leak check at the end of the program needs a free handle.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        ScopedVariable noLeakCheck("ASAN_OPTIONS",
                                   std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0");
        RunOptions options;
        options.stderrMode = mode;
        LiveProgram program(dir, options);
        program.send("4\n");
        ASSERT_TRUE(program.waitForOutputEnding(kNamePart, std::chrono::seconds(60)))
            << program.outputSoFar();
        rlimit three{3, 3};
        ASSERT_EQ(::prlimit(program.pid(), RLIMIT_NOFILE, &three, nullptr), 0);
        program.send("t\n1.5\nn\n");
        RunResult result = program.wait();
        expectFailure(result, 30,
                      mode == RunOptions::Stderr::Pipe
                          ? resultFileFailure(30, "open failure", dir, "t-4.rez")
                          : "");
        EXPECT_TRUE(filesIn(dir).empty());
    }
}

struct LimitCase {
    const char* name;
    std::size_t limit;  // RLIMIT_FSIZE
    std::string file;   // t-4.rez afterwards
};

// The file before the fourth report of 1.5: the header and three reports, each followed by the
// record between reports.
const std::string kThreeReports = kHeader4 + kReport15 + kBetweenReports + kReport15 +
                                  kBetweenReports + kReport15 + kBetweenReports;

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class FileSizeLimit : public ::testing::TestWithParam<LimitCase> {};

// The write statement that would pass the limit fails, none of its bytes stay in the file, and
// the statements before it are all there; a line they left open is ended if the limit allows.
TEST_P(FileSizeLimit, StopsWithFailure38AndTheStatementsBeforeTheFailingOne) {
    const LimitCase& c = GetParam();
    TempDir dir;
    RunOptions options;
    options.input = "4\nt\n1.5\ny\n1.5\ny\n1.5\ny\n1.5\nn\n";
    options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(c.limit)}};
    RunResult result = runProgram(dir, options);
    expectFailure(result, 38, resultFileFailure(38, "error during write", dir, "t-4.rez"));
    EXPECT_EQ(dir.read("t-4.rez"), c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        // The fourth echo meets the limit exactly at its start.
        LimitCase{"AtTheStartOfAStatement", kThreeReports.size(), kThreeReports},
        // ... or after five of its bytes.
        LimitCase{"InsideTheFourthEcho", kThreeReports.size() + 5, kThreeReports},
        // A line left open by earlier statements is ended with CR LF where it still fits ...
        LimitCase{"InsideTheSecondBitGroup",
                  kThreeReports.size() + kEcho15.size() + kBx.size() + kGroup1.size() + 4,
                  kThreeReports + kEcho15 + kBx + kGroup1 + "\r\n"},
        // ... and otherwise stays as they wrote it.
        LimitCase{"InsideTheSecondBitGroupWithNoRoomForTheLineEnd",
                  kThreeReports.size() + kEcho15.size() + kBx.size() + kGroup1.size() + 1,
                  kThreeReports + kEcho15 + kBx + kGroup1},
        // The record between the third and the fourth report.
        LimitCase{
            "InsideTheRecordBetweenReports", kThreeReports.size() - 2,
            kHeader4 + kReport15 + kBetweenReports + kReport15 + kBetweenReports + kReport15}),
    [](const ::testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

// ----- no error output -----

// The program started with its error output closed: the result file must not take the place of
// the error output, or a report line would end up inside it.
TEST(NoErrorOutput, TheResultFileNeverReceivesAReportLine) {
    struct Case {
        const char* name;
        std::function<void(LiveProgram&)> stop;
        int exitStatus;
    };
    const Case cases[] = {
        {"control-C", [](LiveProgram& p) { p.signal(SIGINT); }, 0},
        {"end of input", [](LiveProgram& p) { p.closeInput(); }, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunOptions options;
        options.stderrMode = RunOptions::Stderr::Closed;
        LiveProgram program(dir, options);
        program.send("4\nt\n1.5\ny\n");
        ASSERT_TRUE(program.waitForOutputEnding(kQuestion + kValuePrompt, std::chrono::seconds(60)))
            << program.outputSoFar();
        c.stop(program);
        RunResult result = program.wait();
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15 + kBetweenReports);
    }
}

}  // namespace
}  // namespace realbits::testing
