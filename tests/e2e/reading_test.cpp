// The reading of answers seen from outside: the kind answer and its fallback to 4, rejected x
// answers on the console and in the result file, a REAL(16) answer converted with all its
// digits, and the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/exact_rational.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

std::string header(int kind) {
    return " Reprezentarea numerelor reale\r\n Tipul: REAL(" + std::to_string(kind) + ")\r\n\r\n";
}

struct KindAnswer {
    std::string line;  // the answer's bytes, without the line feed
    int kind;          // the kind taken; 0 when the answer is invalid and 4 is taken
};

TEST(ReadingKind, InvalidAnswersFallBackToFour) {
    const KindAnswer answers[] = {
        {"5", 0},     {"0", 0},     {"-4", 0},         {"abc", 0}, {",", 0},      {"/", 0},
        {"'8'", 0},   {"1E400", 0}, {"2147483648", 0}, {"1+5", 0}, {"4\r\r", 0},  {"16", 16},
        {"  8  ", 8}, {"\n\n8", 8}, {"08", 8},         {"8.9", 8}, {"1.6e1", 16}, {"3*8", 8},
        {"4\r", 4},   {"16 4", 16}, {"0*16,8", 16},    {"4d0", 4},
    };
    for (const KindAnswer& a : answers) {
        SCOPED_TRACE(a.line);
        TempDir dir;
        RunResult run = runProgram(dir, a.line + "\nab\n1\nn\n");
        std::string transcript = kKindPrompt + (a.kind == 0 ? kKindFallback : "") + kNamePart;
        EXPECT_EQ(run.out.substr(0, transcript.size()), transcript);
        int kind = a.kind == 0 ? 4 : a.kind;
        std::optional<std::string> file = dir.read("ab-" + std::to_string(kind) + ".rez");
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->substr(0, header(kind).size()), header(kind));
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(ReadingKind, EndOfInputTakesFourAndTheNameReadEndsTheRun) {
    for (std::string input : {"", "\n\n", "\x1a\n"}) {
        TempDir dir;
        RunResult run = runProgram(dir, input);
        EXPECT_EQ(run.out, kKindPrompt + kKindFallback + kNamePart);
        EXPECT_EQ(run.err, kEndOfInput);
        EXPECT_EQ(run.exitStatus, 24);
    }
}

struct RejectedValue {
    int kind;
    std::string line;   // the answer
    std::string shown;  // the rejected text as the result file names it
};

TEST(ReadingValue, RejectedAnswersAreNamedInTheResultFile) {
    const RejectedValue answers[] = {
        {4, "abc", "abc"},
        {4, "1.5x", "1.5x"},
        {4, "1-2-3", "1-2-3"},
        {4, "1e39", "1e39"},
        {8, "1e400", "1e400"},
        {16, "1e5000", "1e5000"},
        {4, "nan(q1", "nan(q1"},
        {8, "Infinityx 2", "Infinityx"},
        {4, "'a b' c", "a b"},
        {16, "123456789012345678901234567890x", "123456789012345678901234567890x"},
    };
    for (const RejectedValue& a : answers) {
        SCOPED_TRACE(a.line);
        TempDir dir;
        RunResult run = runProgram(dir, std::to_string(a.kind) + "\nab\n" + a.line + "\n1\nn\n");
        // The message is a list-directed record on the open prompt line; the prompt follows.
        std::string console = kValuePrompt + "  Valoare invalida!\n" + kValuePrompt + " x:";
        EXPECT_NE(run.out.find(console), std::string::npos) << run.out;
        std::optional<std::string> file = dir.read("ab-" + std::to_string(a.kind) + ".rez");
        ASSERT_TRUE(file.has_value());
        std::string line = "\r\n x = " + a.shown + ": Valoare invalida!\r\n\r\nx:";
        EXPECT_NE(file->find(line), std::string::npos) << *file;
        EXPECT_EQ(run.exitStatus, 0);
    }
}

// The two "bx:" lines of a REAL(16) value: eight groups of eight bits, each followed by a blank,
// then three blanks and the other eight groups.
std::string bxLines(Uint128 bits, const std::string& lineEnd) {
    std::string text = "bx:";
    for (int group = 0; group < 16; ++group) {
        if (group == 8) text += lineEnd + "   ";
        for (int bit = 127 - 8 * group; bit > 119 - 8 * group; --bit) {
            text += ((bits >> bit) & 1) != 0 ? '1' : '0';
        }
        text += ' ';
    }
    return text + lineEnd;
}

TEST(ReadingValue, LongRealSixteenAnswerIsConvertedWhole) {
    struct LongAnswer {
        std::string text;  // 36 characters
        Uint128 bits;
    };
    // 2^112 + 1 is exact in binary128; the 36-digit 0.1... is rounded by the exact reference.
    BigUint tenthAndMore = BigUint::fromDecimal("1000000000000000000000000000000001");
    const LongAnswer answers[] = {
        {"5192296858534827628530496329220097.0", Uint128{0x406F} << 112 | 1},
        {"0.1000000000000000000000000000000001",
         roundToNearestEven(decimalValue(tenthAndMore, -34), kBinary128).bits},
    };
    for (const LongAnswer& a : answers) {
        SCOPED_TRACE(a.text);
        TempDir dir;
        RunResult run = runProgram(dir, "16\nq\n" + a.text + "\nn\n");
        std::string console = bxLines(a.bits, "\n") + "\n Alt \"x\" (Y,y,/char): ";
        EXPECT_NE(run.out.find(console), std::string::npos) << run.out;
        std::optional<std::string> file = dir.read("q-16.rez");
        ASSERT_TRUE(file.has_value());
        EXPECT_NE(file->find(bxLines(a.bits, "\r\n") + "  S:0\r\n"), std::string::npos) << *file;
        EXPECT_EQ(run.exitStatus, 0);
    }
    // Not the value of the answer's first 20 characters, 0.100000000000000000.
    EXPECT_NE(answers[1].bits, roundToNearestEven(decimalValue(BigUint(1), -1), kBinary128).bits);
}

TEST(ReadingValue, QuotedEmptyAnswerReportsTheCurrentValue) {
    TempDir dir;
    RunResult run = runProgram(dir, "4\nab\n''\nn\n");
    // Status -1: no conversion, the report shows 1.0 (3F800000).
    EXPECT_NE(run.out.find(kValuePrompt + " x:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("bx:00111111 10000000 00000000 00000000 \n\n Alt"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Valoare invalida"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ReadingValue, EndOfInputAtTheValuePromptEndsTheRun) {
    TempDir dir;
    RunResult run = runProgram(dir, "8\nab\n\n  \n");
    EXPECT_EQ(run.out.substr(run.out.size() - kValuePrompt.size()), kValuePrompt);
    EXPECT_EQ(run.err, kEndOfInput);
    EXPECT_EQ(run.exitStatus, 24);
    std::optional<std::string> file = dir.read("ab-8.rez");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->substr(0, header(8).size()), header(8));
}

}  // namespace
}  // namespace realbits::testing
