// Input that is long or odd: lines of 64 MiB at the name and x prompts, read whole with only
// their first value (or first 8 characters) kept; the length limit of a text value, and none for
// a number; the memory a long line takes and gives back; memory running out while a line grows;
// and NUL bytes, bytes 128-255, CR LF line ends, stray carriage returns and Ctrl+Z records.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;
constexpr std::size_t kLongLine = 64 * kMiB;

std::function<std::string()> given(std::string input) {
    return [input = std::move(input)] { return input; };
}

std::string invalidLine(const std::string& text) {
    return " x = " + text + ": Valoare invalida!\r\n\r\n";
}

const std::string kSyntaxError =
    "realbits: severe (59): list-directed I/O syntax error, unit -4, file CONIN$\n";

// The input is made when the case runs: the tables hold cases of 64 MiB.
struct LineCase {
    const char* name;
    std::function<std::string()> input;
    int exitStatus;
    std::string err;
    std::string fileName;
    std::string file;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

void expectRun(const LineCase& c) {
    TempDir dir;
    RunResult result = runProgram(dir, c.input());
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.signal, 0);
    std::optional<std::string> file = dir.read(c.fileName);
    ASSERT_TRUE(file.has_value()) << c.fileName;
    // Whole files of 64 MiB answers would flood the output of a failure: compare sizes first.
    ASSERT_EQ(file->size(), c.file.size());
    EXPECT_EQ(*file, c.file);
}

class LongLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LongLine, IsReadWholeAndOnlyItsFirstValueCounts) {
    expectRun(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LongLine,
    ::testing::Values(
        LineCase{"NameOf64MiB",
                 [] { return "4\nabcdefgh" + std::string(kLongLine, 'z') + "\n1.5\nn\n"; }, 0, "",
                 "abcdefgh-4.rez", kHeader4 + kReport15},
        LineCase{"ValueThenBlanks", [] { return "4\nt\n1.5" + blanks(kLongLine) + "\nn\n"; }, 0, "",
                 "t-4.rez", kHeader4 + kReport15},
        LineCase{"ValueThenMoreValues",
                 [] {
                     std::string line = "4\nt\n1.5";
                     while (line.size() < kLongLine)
                         line += " 2.5";
                     return line + "\nn\n";
                 },
                 0, "", "t-4.rez", kHeader4 + kReport15},
        // One value of 64 MiB: past the limit of one value.
        LineCase{"OneValueOf64MiB", [] { return "4\nt\n1." + zeros(kLongLine) + "\n1.5\nn\n"; }, 59,
                 kSyntaxError, "t-4.rez", kHeader4}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

class ValueLength : public ::testing::TestWithParam<LineCase> {};

// A value of 2049 characters is kept whole; one more is failure 59, quoted or not.
TEST_P(ValueLength, HasItsLimitAt2049Characters) {
    expectRun(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ValueLength,
    ::testing::Values(
        LineCase{"Unquoted2049", given("4\nt\n1.5" + zeros(2046) + "\nn\n"), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        LineCase{"Unquoted2050", given("4\nt\n1.5" + zeros(2047) + "\nn\n"), 59, kSyntaxError,
                 "t-4.rez", kHeader4},
        LineCase{"Quoted2049", given("4\nt\n'" + std::string(2049, 'a') + "'\n1.5\nn\n"), 0, "",
                 "t-4.rez", kHeader4 + invalidLine(std::string(2049, 'a')) + kReport15},
        LineCase{"Quoted2050", given("4\nt\n'" + std::string(2050, 'a') + "'\n1.5\nn\n"), 59,
                 kSyntaxError, "t-4.rez", kHeader4}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

// The limit is that of a text value: a kind answer has none. 2049 zeros and then 8 is kind 8, the
// run the same as with the answer 8.
TEST(ValueLength, OfANumberHasNoLimit) {
    TempDir shortDir;
    TempDir longDir;
    RunResult shortRun = runProgram(shortDir, "8\nt\n1.5\nn\n");
    RunResult longRun = runProgram(longDir, zeros(2049) + "8\nt\n1.5\nn\n");
    EXPECT_EQ(longRun.err, "");
    EXPECT_EQ(longRun.exitStatus, 0);
    EXPECT_EQ(longRun.out, shortRun.out);
    ASSERT_TRUE(shortDir.read("t-8.rez").has_value());
    EXPECT_EQ(longDir.read("t-8.rez"), shortDir.read("t-8.rez"));
}

class OddBytes : public ::testing::TestWithParam<LineCase> {};

TEST_P(OddBytes, AreReadAsTheRecordsTheyMake) {
    expectRun(GetParam());
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Bytes, OddBytes,
    ::testing::Values(
        LineCase{"CrLfLineEnds", given("4\r\nt\r\n1.5\r\nn\r\n"), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        // A CR that is not directly before the LF belongs to the record: it ends no value ...
        LineCase{"StrayCrInAValue", given("4\nt\n1.5\r\r\n1.5\nn\n"), 0, "", "t-4.rez",
                 kHeader4 + invalidLine("1.5\r") + kReport15},
        // ... is skipped like a blank before one ...
        LineCase{"StrayCrBeforeAValue", given("4\nt\n\r1.5\nn\n"), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        // ... and is part of a base name.
        LineCase{"StrayCrInTheName", given("4\nt\r\r\n1.5\nn\n"), 0, "", "t\r-4.rez",
                 kHeader4 + kReport15},
        // A NUL ends a text value; in the base name it ends the name the file system sees.
        LineCase{"NulAfterAValue", given("4\nt\n1.5\0abc\nn\n"s), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        LineCase{"NulInTheName", given("4\nab\0cd\n1.5\nn\n"s), 0, "", "ab", kHeader4 + kReport15},
        LineCase{"NulAsTheReply", given("4\nt\n1.5\n\0y\n1.5\nn\n"s), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        // Bytes 128-255 are characters like any other.
        LineCase{"HighBytesInAValue", given("4\nt\n\xe9\xff\xa0\n1.5\nn\n"), 0, "", "t-4.rez",
                 kHeader4 + invalidLine("\xe9\xff\xa0") + kReport15},
        LineCase{"HighBytesInTheName", given("4\n\xc8\xe9\x80\n1.5\nn\n"), 0, "",
                 "\xc8\xe9\x80-4.rez", kHeader4 + kReport15},
        // A Ctrl+Z record at the kind prompt is the end of the input for that read only: the
        // name read takes the next record.
        LineCase{"CtrlZAtTheKind", given("\x1a\nt\n1.5\nn\n"), 0, "", "t-4.rez",
                 kHeader4 + kReport15},
        // Inside a longer record the byte 26 is an ordinary character.
        LineCase{"CtrlZInsideAValue",
                 given("4\nt\n\x1a"
                       "1.5\n1.5\nn\n"),
                 0, "", "t-4.rez",
                 kHeader4 +
                     invalidLine("\x1a"
                                 "1.5") +
                     kReport15}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

TEST(OddBytes, CtrlZAtTheNameEndsTheRunBeforeAnyFile) {
    TempDir dir;
    RunResult result = runProgram(dir, "\x1a\n\x1a\nt\n1.5\nn\n");
    EXPECT_EQ(result.err, "realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n");
    EXPECT_EQ(result.exitStatus, 24);
    EXPECT_TRUE(result.out.ends_with(kKindFallback + "\n Nume fisier de iesire = \"C-kind.rez\"\n" +
                                     kNamePrompt))
        << result.out;
    EXPECT_FALSE(dir.exists("t-4.rez"));
}

// ----- memory -----

#if defined(REALBITS_ADDRESS_SANITIZER)
#define SKIP_UNDER_ADDRESS_SANITIZER(what)                                            \
    GTEST_SKIP() << what << " cannot be measured under the address sanitizer, which " \
                 << "reserves and keeps memory of its own"
#else
#define SKIP_UNDER_ADDRESS_SANITIZER(what) (void)0
#endif

// After a 64 MiB answer and a thousand short ones: the peak stayed below three times the line,
// and the memory of the line has been given back.
TEST(Memory, ALongLineIsGivenBackAfterItHasBeenRead) {
    SKIP_UNDER_ADDRESS_SANITIZER("The memory of the run");
    TempDir dir;
    LiveProgram program(dir);
    ASSERT_TRUE(program.sendAll("4\nt\n"));
    ASSERT_TRUE(program.waitForOutputEnding(kValuePrompt, std::chrono::seconds(60)));
    std::optional<ProcessMemory> before = processMemory(program.pid());
    ASSERT_TRUE(before.has_value());

    std::string input = "1.5" + blanks(kLongLine) + "\ny\n";
    for (int i = 0; i < 1000; ++i)
        input += "2\ny\n";
    input += "-0.75\n";
    ASSERT_TRUE(program.sendAll(input));
    // The last value is the only -0.75: its bit groups, then the question.
    ASSERT_TRUE(program.waitForOutputEnding("bx:10111111 01000000 00000000 00000000 " + kQuestion,
                                            std::chrono::seconds(120)));

    const long lineKb = static_cast<long>(kLongLine / 1024);
    const long givenBackKb = before->residentKb + 16 * 1024;
    std::optional<ProcessMemory> after;
    bool givenBack = program.waitForOutput(
        [&](const std::string&) {
            after = processMemory(program.pid());
            return after && after->residentKb < givenBackKb;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(givenBack) << "resident " << after->residentKb << " KiB, at the start "
                           << before->residentKb << " KiB";
    EXPECT_LT(after->peakResidentKb, 3 * lineKb) << "peak " << after->peakResidentKb << " KiB";

    program.send("n\n");
    RunResult result = program.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

// Memory runs out while a line without end grows: failure 98, with the header in the file.
TEST(Memory, RunningOutWhileALineGrowsIsFailure98) {
    SKIP_UNDER_ADDRESS_SANITIZER("A limit of the address space");
    if (std::string reason = runnerPreventsReason(); !reason.empty()) GTEST_SKIP() << reason;
    TempDir dir;
    LiveProgram program(dir);
    ASSERT_TRUE(program.sendAll("4\nt\n"));
    ASSERT_TRUE(program.waitForOutputEnding(kValuePrompt, std::chrono::seconds(60)));
    std::optional<ProcessMemory> memory = processMemory(program.pid());
    ASSERT_TRUE(memory.has_value());
    // Room for 48 MiB more than the program holds now.
    rlim_t room = static_cast<rlim_t>(memory->addressSpaceKb * 1024) + 48 * kMiB;
    rlimit limit{room, room};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, &limit, nullptr), 0);

    const std::string chunk(kMiB, '1');
    std::size_t sent = 0;
    while (sent < 1024 * kMiB && program.sendAll(chunk))
        sent += chunk.size();
    RunResult result = program.wait();
    EXPECT_EQ(result.err,
              "realbits: severe (98): cannot allocate memory for the file buffer - out of memory, "
              "unit -4, file CONIN$\n");
    EXPECT_EQ(result.exitStatus, 98);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4);
}

}  // namespace
}  // namespace realbits::testing
