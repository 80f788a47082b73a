// Whole runs of the program: the console transcript (prompts, messages, the order of the records,
// the lines left open) and the result file, for invalid answers, several values and each reply
// that ends the run. The input is a pipe, so the answers do not appear on the console: each line
// left open is continued by the next record.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"
#include "tests/support/test_names.h"

namespace realbits::testing {
namespace {

// One REAL(4) value: its answer, its console lines (the last one left open) and its report in
// the result file.
struct Value4 {
    std::string answer;
    std::string console;
    std::string file;
};

// 1.5: 3FC00000.
const Value4 k15{"1.5",
                 " x:   1.500000    \n"
                 "  11111111" +
                     zeros(22) +
                     "\n"
                     "bx:00111111 11000000 00000000 00000000 ",
                 kReport15};

// -0.75: BF400000.
const Value4 kMinus075{"-0.75",
                       " x: -0.7500000    \n"
                       "1011111101" +
                           zeros(22) +
                           "\n"
                           "bx:10111111 01000000 00000000 00000000 ",
                       "x:-7.500000E-01\r\n"
                       "bx:10111111 01000000 00000000 00000000 \r\n"
                       "  S:1\r\n"
                       "Exp:01111110\r\n"
                       "  T:1" +
                           zeros(22) +
                           "  (1-23)\r\n"
                           "iT:4194304\r\n"
                           "\r\n"
                           "E_stocat = 126;  E =-1;\r\n"
                           "Sig = 1.5000000;\r\n"
                           "(Fr =-0.75000000)\r\n" +
                           dashes(50) + "\r\n"};

// 2: 40000000.
const Value4 k2{"2",
                " x:   2.000000    \n"
                " 1" +
                    zeros(30) +
                    "\n"
                    "bx:01000000 00000000 00000000 00000000 ",
                "x: 2.000000E+00\r\n"
                "bx:01000000 00000000 00000000 00000000 \r\n"
                "  S:0\r\n"
                "Exp:10000000\r\n"
                "  T:" +
                    zeros(23) +
                    "  (1-23)\r\n"
                    "iT:0\r\n"
                    "\r\n"
                    "E_stocat = 128;  E =1;\r\n"
                    "Sig = 1.0000000;\r\n"
                    "(Fr = 0.50000000)\r\n" +
                    dashes(50) + "\r\n"};

void expectCleanEnd(const RunResult& result) {
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.signal, 0);
}

TEST(Dialogue, OneValueGivesThePromptsTheReportAndTheQuestion) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nt\n1.5\nn\n");
    expectCleanEnd(result);
    EXPECT_EQ(result.out, kConsoleStart4 + k15.console + kQuestion);
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"t-4.rez"});
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + k15.file);
}

class InvalidKind : public ::testing::TestWithParam<const char*> {};

// The kind is taken as 4 with two messages, and is not asked again.
TEST_P(InvalidKind, FallsBackToKind4) {
    TempDir dir;
    RunResult result = runProgram(dir, std::string(GetParam()) + "\nt\n1.5\nn\n");
    expectCleanEnd(result);
    EXPECT_EQ(result.out, kKindPrompt + kKindFallback + kNamePart + kRange4 + kValuePrompt +
                              k15.console + kQuestion);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + k15.file);
}

INSTANTIATE_TEST_SUITE_P(Answers, InvalidKind, ::testing::Values("5", "0", "-4", "abc"),
                         namedBy<const char*>([](const char* answer) { return answer; }));

TEST(Dialogue, AnInvalidValueIsNamedInTheFileAndAskedAgain) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nt\nabc\n1.5\nn\n");
    expectCleanEnd(result);
    // No question after the invalid value: the x prompt follows at once.
    EXPECT_EQ(result.out,
              kConsoleStart4 + "  Valoare invalida!\n" + kValuePrompt + k15.console + kQuestion);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + " x = abc: Valoare invalida!\r\n\r\n" + k15.file);
}

TEST(Dialogue, SeveralValuesAreReportedInTurnWithOneBlankRecordBetween) {
    TempDir dir;
    RunResult result = runProgram(dir, "4\nt\n1.5\ny\n-0.75\nyes\n2\nn\n");
    expectCleanEnd(result);
    EXPECT_EQ(result.out, kConsoleStart4 + k15.console + kQuestion + kValuePrompt +
                              kMinus075.console + kQuestion + kValuePrompt + k2.console +
                              kQuestion);
    EXPECT_EQ(dir.read("t-4.rez"),
              kHeader4 + k15.file + kBetweenReports + kMinus075.file + kBetweenReports + k2.file);
}

struct ReplyCase {
    const char* reply;
    bool continues;
};

class Reply : public ::testing::TestWithParam<ReplyCase> {};

// Only a first character Y or y asks for another value.
TEST_P(Reply, ContinuesOrEndsTheRun) {
    const ReplyCase& c = GetParam();
    TempDir dir;
    std::string input = "4\nt\n1.5\n" + std::string(c.reply) + "\n";
    if (c.continues) input += "2\nn\n";
    RunResult result = runProgram(dir, input);
    expectCleanEnd(result);
    if (c.continues) {
        EXPECT_EQ(result.out,
                  kConsoleStart4 + k15.console + kQuestion + kValuePrompt + k2.console + kQuestion);
        EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + k15.file + kBetweenReports + k2.file);
    } else {
        // The console ends on the question's open line; the file with the report's last line.
        EXPECT_EQ(result.out, kConsoleStart4 + k15.console + kQuestion);
        EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + k15.file);
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, Reply,
                         ::testing::Values(ReplyCase{"y", true}, ReplyCase{"Y", true},
                                           ReplyCase{"yes", true}, ReplyCase{"Yes", true},
                                           ReplyCase{"n", false}, ReplyCase{"N", false},
                                           ReplyCase{"", false}, ReplyCase{" y", false},
                                           ReplyCase{" ", false}, ReplyCase{"x", false}),
                         namedBy<ReplyCase>([](const ReplyCase& c) { return c.reply; }));

struct NameCase {
    const char* kind;
    const char* baseName;
    const char* fileName;
    const char* typeLine;
};

class FileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileName, IsTheBaseNameAHyphenTheKindAndRez) {
    const NameCase& c = GetParam();
    TempDir dir;
    RunResult result = runProgram(dir, std::string(c.kind) + "\n" + c.baseName + "\n1\nn\n");
    expectCleanEnd(result);
    EXPECT_EQ(filesIn(dir), std::set<std::string>{c.fileName});
    std::string start = std::string(" Reprezentarea numerelor reale\r\n") + c.typeLine + "\r\n\r\n";
    EXPECT_EQ(dir.read(c.fileName).value_or("").substr(0, start.size()), start);
}

INSTANTIATE_TEST_SUITE_P(Names, FileName,
                         ::testing::Values(NameCase{"4", "ab", "ab-4.rez", " Tipul: REAL(4)"},
                                           NameCase{"8", "ab", "ab-8.rez", " Tipul: REAL(8)"},
                                           NameCase{"16", "ab", "ab-16.rez", " Tipul: REAL(16)"},
                                           // An empty or blank base name is "x".
                                           NameCase{"8", "", "x-8.rez", " Tipul: REAL(8)"},
                                           NameCase{"16", "   ", "x-16.rez", " Tipul: REAL(16)"},
                                           // Leading blanks are not part of the file name.
                                           NameCase{"4", "  ab", "ab-4.rez", " Tipul: REAL(4)"},
                                           // Only the first 8 characters count.
                                           NameCase{"4", "longname12", "longname-4.rez",
                                                    " Tipul: REAL(4)"}),
                         namedBy<NameCase>([](const NameCase& c) { return c.fileName; }));

}  // namespace
}  // namespace realbits::testing
