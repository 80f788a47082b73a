// Faults injected into whole runs of the program: standard input that cannot be read, standard
// output that cannot be written (from the start or once the result file is open), a result file
// that cannot be opened or that reaches the file-size limit part-way through the reports, too
// many open files, the end of the input after several reports, and a program started without
// an error output. Each case with its exit status, its error line and the bytes of the result
// file: exactly the records written before the fault.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A FIFO and a device cannot be cut (nor locked): they hold nothing of an earlier run, so the run
// goes on and they take the records as they come.
TEST(Writing, AResultFileThatCannotBeCutTakesEveryRecord) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("t-4.rez").c_str(), 0666), 0);
    // A reader that holds the FIFO open from before the run to after it.
    int reader = ::open(dir.file("t-4.rez").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    std::string records(kHeader4.size() + kReport15.size() + 1, '\0');
    ssize_t n = ::read(reader, records.data(), records.size());
    ::close(reader);
    records.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    EXPECT_EQ(records, kHeader4 + kReport15);
    EXPECT_TRUE(isType(dir, "t-4.rez", std::filesystem::file_type::fifo));
}

// Whether the process `pid` waits in a write to a full pipe, as the kernel tells (/proc/PID/wchan:
// "pipe_write", or "anon_pipe_write"); nullopt when the kernel does not tell where a process waits.
std::optional<bool> waitsInAPipeWrite(pid_t pid) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    if (!std::getline(wchan, where)) return std::nullopt;
    return where.find("pipe_write") != std::string::npos;
}

// A FIFO whose pipe is full (its reader reads nothing; another run may share it, as a FIFO is not
// locked): the first record waits for room, and a stop event ends the run meanwhile as at any
// other moment.
TEST(Writing, AResultFileThatCannotBeCutAndWaitsForItsReaderStillStops) {
    TempDir dir;
    const std::string fifo = dir.file("t-4.rez");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const char byte = 'x';
    while (::write(writer, &byte, 1) == 1) {
    }
    ASSERT_EQ(errno, EAGAIN);
    LiveProgram program(dir);
    program.send("4\nt\n");
    ASSERT_TRUE(program.waitForOutputEnding(kNamePart, std::chrono::seconds(60)))
        << program.outputSoFar();
    std::optional<bool> waits;
    for (int i = 0; i < 1000 && (waits = waitsInAPipeWrite(program.pid())) == false; ++i)
        ::usleep(10000);
    if (!waits) GTEST_SKIP() << "the kernel does not tell where the program waits";
    ASSERT_TRUE(*waits) << "the program does not wait in the write of its first record";
    program.signal(SIGINT);
    bool ended = program.waitForEnd(std::chrono::seconds(20));
    if (!ended) program.signal(SIGKILL);
    RunResult result = program.wait();
    ::close(writer);
    ::close(reader);
    EXPECT_TRUE(ended) << "the control-C event did not end the run";
    EXPECT_EQ(result.err, kControlCLine);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.out, kKindPrompt + kNamePart);
}

TEST(Writing, AResultFileThatCannotBeCutSuchAsDevNullThroughALinkLetsTheRunGoOn) {
    if (!std::filesystem::is_character_file("/dev/null")) {
        GTEST_SKIP() << "/dev/null is no device on this machine";
    }
    TempDir dir;
    std::filesystem::create_symlink("/dev/null", dir.file("t-4.rez"));
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(result.out.ends_with(kQuestion)) << result.out;
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("t-4.rez")), "/dev/null");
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
        // ... and otherwise cut back to the end of the line before it.
        LimitCase{"InsideTheSecondBitGroupWithNoRoomForTheLineEnd",
                  kThreeReports.size() + kEcho15.size() + kBx.size() + kGroup1.size() + 1,
                  kThreeReports + kEcho15},
        // The record between the third and the fourth report.
        LimitCase{
            "InsideTheRecordBetweenReports", kThreeReports.size() - 2,
            kHeader4 + kReport15 + kBetweenReports + kReport15 + kBetweenReports + kReport15}),
    [](const ::testing::TestParamInfo<LimitCase>& p) { return std::string(p.param.name); });

// The whole file of the run of 1.5 and n in kind `kind`, without limits, and the offsets of its
// line of bit groups: where "bx:" begins, and the end of the last line of groups (for REAL(16)
// two lines), where the CR LF of the sign line's statement begins.
struct BitGroupLine {
    std::string whole;
    std::size_t start;
    std::size_t end;
};

BitGroupLine bitGroupLineOf(int kind) {
    TempDir dir;
    RunResult result = runProgram(dir, std::to_string(kind) + "\nt\n1.5\nn\n");
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    std::string whole = dir.read("t-" + std::to_string(kind) + ".rez").value_or("");
    const std::size_t start = whole.find("\r\nbx:") + 2;
    return {whole, start, whole.find("\r\n  S:", start)};
}

// The file's bytes up to the end of its last whole line within the first `limit` bytes.
std::string wholeLinesWithin(const std::string& file, std::size_t limit) {
    std::size_t lastLineFeed = limit == 0 ? std::string::npos : file.rfind('\n', limit - 1);
    return file.substr(0, lastLineFeed == std::string::npos ? 0 : lastLineFeed + 1);
}

class FileSizeLimitInTheBitGroupLine : public ::testing::TestWithParam<int> {};

// Each group of the line of bit groups is a write of its own; the line stays open between them.
// A write that breaks off at the limit is taken back; the line it leaves open is ended with CR LF
// where that fits, and otherwise the file is cut back to the end of the line before it.
TEST_P(FileSizeLimitInTheBitGroupLine, LeavesAFileThatEndsAtALineEnd) {
    const int kind = GetParam();
    const BitGroupLine line = bitGroupLineOf(kind);
    const std::string& w = line.whole;
    ASSERT_NE(line.start, std::string::npos);
    ASSERT_NE(line.end, std::string::npos);
    const std::size_t firstGroupEnd = line.start + kBx.size() + kGroup1.size();
    // The line before the last line of groups ends here.
    const std::size_t lastGroupsStart = w.rfind('\n', line.end - 1) + 1;
    struct Case {
        const char* name;
        std::size_t limit;
        std::string file;
    };
    const Case cases[] = {
        {"four bytes into the second group", firstGroupEnd + 4,
         w.substr(0, firstGroupEnd) + "\r\n"},
        {"at the end of the first group", firstGroupEnd, w.substr(0, line.start)},
        {"one byte into the second group", firstGroupEnd + 1, w.substr(0, line.start)},
        {"room for the CR after the last group", line.end + 1, w.substr(0, lastGroupsStart)},
        {"inside the sign line", line.end + 5, w.substr(0, line.end + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        RunOptions options;
        options.input = std::to_string(kind) + "\nt\n1.5\nn\n";
        options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(c.limit)}};
        const std::string name = "t-" + std::to_string(kind) + ".rez";
        RunResult result = runProgram(dir, options);
        expectFailure(result, 38, resultFileFailure(38, "error during write", dir, name));
        EXPECT_EQ(dir.read(name), c.file);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileSizeLimitInTheBitGroupLine, ::testing::Values(4, 8, 16),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "kind" + std::to_string(p.param);
                         });

// The stop signal comes right after the write that broke off at the limit, before the program has
// taken it back (a library preloaded into the program sends it). The stop cannot end the open
// line there either: the file is cut back to the end of its last whole line.
TEST(FileSizeLimitThenStop, RightAfterTheBrokenWriteLeavesAFileThatEndsAtALineEnd) {
#ifndef REALBITS_STOP_AFTER_BROKEN_WRITE
    GTEST_SKIP() << "the preloaded library is built for the machine's own programs only";
#else
    if (std::string why = runnerPreventsReason(); !why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* name;
        int kind;
        std::function<std::size_t(const BitGroupLine&)> limit;
        int signal;
        std::string line;
        int exitStatus;
    };
    const Case cases[] = {
        {"inside the title, over an earlier longer file", 8, [](const BitGroupLine&) { return 12; },
         SIGINT, kControlCLine, 0},
        {"inside the legend", 8, [](const BitGroupLine&) { return 220; }, SIGINT, kControlCLine, 0},
        {"inside the second group", 4,
         [](const BitGroupLine& l) { return l.start + kBx.size() + kGroup1.size() + 4; }, SIGQUIT,
         kControlBreakLine, 1},
        {"inside the second line of groups", 16, [](const BitGroupLine& l) { return l.end - 4; },
         SIGHUP, kWindowCloseLine, 2},
        {"inside the sign line", 8, [](const BitGroupLine& l) { return l.end + 5; }, SIGINT,
         kControlCLine, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitGroupLine line = bitGroupLineOf(c.kind);
        const std::size_t limit = c.limit(line);
        const std::string name = "t-" + std::to_string(c.kind) + ".rez";
        TempDir dir;
        std::string earlier;
        while (earlier.size() < line.whole.size())
            earlier += "A LONGER EARLIER RUN\r\n";
        dir.write(name, earlier);
        RunOptions options;
        options.input = std::to_string(c.kind) + "\nt\n1.5\nn\n";
        options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(limit)}};
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        options.environment = {{"LD_PRELOAD", REALBITS_STOP_AFTER_BROKEN_WRITE},
                               {"REALBITS_STOP_SIGNAL", std::to_string(c.signal)},
                               // A sanitizer's run-time library otherwise insists on coming first.
                               {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") +
                                                    ":verify_asan_link_order=0"}};
        RunResult result = runProgram(dir, options);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(dir.read(name), wholeLinesWithin(line.whole, limit));
    }
#endif
}

// The first record breaks off over an earlier run's longer file: nothing of that file follows
// the bytes of this run, which are taken back; a first record that fits is cut after as always.
TEST(EarlierRun, FileSizeLimitInTheFirstRecordLeavesNoByteOfTheEarlierFile) {
    struct Case {
        const char* name;
        std::size_t limit;
        std::string file;
    };
    const Case cases[] = {
        {"no byte at all", 0, ""},
        {"inside the title", 12, ""},
        {"one byte short of the title's line end", kTitle.size() - 1, ""},
        {"the title exactly", kTitle.size(), kTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string earlier;
        for (int i = 0; i < 200; ++i)
            earlier += "A LONGER EARLIER RUN\r\n";
        dir.write("t-8.rez", earlier);
        RunOptions options;
        options.input = "8\nt\n1.5\nn\n";
        options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(c.limit)}};
        RunResult result = runProgram(dir, options);
        expectFailure(result, 38, resultFileFailure(38, "error during write", dir, "t-8.rez"));
        EXPECT_EQ(dir.read("t-8.rez"), c.file);
    }
}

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
