// Write statements rendered into records: each layout with its items gives exactly these bytes on
// the console (records end with LF) and in the result file (records end with CR LF).
#include "textio/record_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "textio/os/memory_system.h"

#include "tests/support/test_names.h"
namespace realbits::textio {
namespace {

using realbits::testing::namedBy;

using os::MemorySystem;
using os::ProcessExit;

constexpr const char* kFile = "t.rez";
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// The records of the console with the result file's line ends.
std::string withCrLf(const std::string& console) {
    std::string out;
    for (char c : console) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}
std::string zeros(std::size_t n) {
    return std::string(n, '0');
}

// A writer on a system held in memory, with the result file open.
struct Bench {
    Bench() { resultFile.openResultFile(kFile); }
    std::string& file() { return system.files[kFile]; }

    MemorySystem system;
    ResultFile resultFile{system};
    RecordWriter writer{system, resultFile};
};

// The exit status of a statement that ends the run, or -1 when it returns.
template <typename Statement>
int exitStatusOf(Statement statement) {
    try {
        statement();
    } catch (const ProcessExit& exit) {
        return exit.status;
    }
    return -1;
}

struct FormattedCase {
    const char* layout;
    std::vector<Item> items;
    std::vector<Width> widths;
    std::string records;  // as the console shows them
};
void PrintTo(const FormattedCase& c, std::ostream* os) {
    *os << c.layout;
}
const char* layoutOf(const FormattedCase& c) {
    return c.layout;
}

class Formatted : public ::testing::TestWithParam<FormattedCase> {};

TEST_P(Formatted, ConsoleRecordsEndWithLf) {
    const FormattedCase& c = GetParam();
    Bench bench;
    bench.writer.writeFormatted(Sink::Console, Layout(c.layout), c.items, c.widths);
    EXPECT_EQ(bench.system.output, c.records) << c.layout;
    EXPECT_EQ(bench.file(), "");
}

TEST_P(Formatted, ResultFileRecordsEndWithCrLf) {
    const FormattedCase& c = GetParam();
    Bench bench;
    bench.writer.writeFormatted(Sink::ResultFile, Layout(c.layout), c.items, c.widths);
    EXPECT_EQ(bench.file(), withCrLf(c.records)) << c.layout;
    EXPECT_EQ(bench.system.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, Formatted,
    ::testing::Values(
        // A writes the whole text, trailing blanks included; Aw right-aligns or cuts.
        FormattedCase{"(a)", {"abc"}, {}, "abc\n"}, FormattedCase{"(a)", {" ab  "}, {}, " ab  \n"},
        FormattedCase{"(a5)", {"ab"}, {}, "   ab\n"}, FormattedCase{"(a2)", {"abcd"}, {}, "ab\n"},
        FormattedCase{"(a3)", {"abc"}, {}, "abc\n"},
        // Numeric fields.
        FormattedCase{"(I4)", {127}, {}, " 127\n"}, FormattedCase{"(I4)", {-126}, {}, "-126\n"},
        FormattedCase{"(I3)", {1000}, {}, "***\n"},
        FormattedCase{"(I22)", {kInt64Min}, {}, "  -9223372036854775808\n"},
        FormattedCase{"(1pE13.6)", {1.5f}, {}, " 1.500000E+00\n"},
        FormattedCase{"(1pE13.6)", {-1.5f}, {}, "-1.500000E+00\n"},
        FormattedCase{"(E23.16)", {0.5}, {}, " 0.5" + zeros(15) + "E+00\n"},
        FormattedCase{"(1pD13.3)", {1.5}, {}, "    1.500D+00\n"},
        FormattedCase{"(F10.7)", {0.75f}, {}, " 0.7500000\n"},
        FormattedCase{"(F20.16)", {1.5}, {}, "  1.5" + zeros(15) + "\n"},
        FormattedCase{"(B8)", {5}, {}, "     101\n"},
        FormattedCase{"(B8.8)", {5}, {}, "00000101\n"}, FormattedCase{"(B3)", {8}, {}, "***\n"},
        FormattedCase{"(B32)", {1.0f}, {}, "  1111111" + zeros(23) + "\n"},
        FormattedCase{"(B32.32)", {1.0f}, {}, "001111111" + zeros(23) + "\n"},
        FormattedCase{"(B)", {5}, {}, "101\n"},
        // kP holds for the rest of the statement, until the next kP.
        FormattedCase{"(1pE11.3, E11.3)", {1.5f, 2.5f}, {}, "  1.500E+00  2.500E+00\n"},
        FormattedCase{"(1p, E11.3, 0p, E11.3)", {1.5f, 1.5f}, {}, "  1.500E+00  0.150E+01\n"}),
    namedBy<FormattedCase>(layoutOf));

INSTANTIATE_TEST_SUITE_P(
    Positions, Formatted,
    ::testing::Values(
        // Columns 18 to 48 are blanks; the text starts in column 49.
        FormattedCase{"(a, 1pE11.3, t49,a,I4)",
                      {" xmax:", kFloatMax, "Emax =", 127},
                      {},
                      " xmax:  3.403E+38" + blanks(31) + "Emax = 127\n"},
        FormattedCase{"(t5, a)", {"x"}, {}, "    x\n"},
        // Tn at the start of a record: blanks only before a field that writes something, in
        // every record the layout begins again.
        FormattedCase{"(t3, a)", {""}, {}, "\n"}, FormattedCase{"(t3, a)", {}, {}, "\n"},
        FormattedCase{"(t3, a, a)", {"", "x"}, {}, "  x\n"},
        FormattedCase{"(t3, a, a)", {"x", "y", "z"}, {}, "  xy\n  z\n"},
        FormattedCase{"(a, /, t3, a)", {"x", "y"}, {}, "x\n  y\n"},
        FormattedCase{"(t1, a)", {"x"}, {}, "x\n"}, FormattedCase{"(t3, I3)", {7}, {}, "    7\n"},
        // Tn back over written text replaces only what the next field writes.
        FormattedCase{"(a, t2, a)", {"abcdef", "XY"}, {}, "aXYdef\n"},
        FormattedCase{"(a, t2)", {"abcdef"}, {}, "abcdef\n"},
        FormattedCase{"(a, 3x, a)", {"ab", "cd"}, {}, "ab   cd\n"},
        FormattedCase{"(a, t10, 2x, a)", {"ab", "c"}, {}, "ab" + blanks(9) + "c\n"},
        // A position item after the last field does not lengthen the record.
        FormattedCase{"(a, 3x)", {"ab"}, {}, "ab\n"}, FormattedCase{"(a, t20)", {"ab"}, {}, "ab\n"},
        FormattedCase{"(a, t20, a)", {"ab"}, {}, "ab\n"}),
    namedBy<FormattedCase>(layoutOf));

INSTANTIATE_TEST_SUITE_P(
    RecordItems, Formatted,
    ::testing::Values(FormattedCase{"(/,a)", {"ab"}, {}, "\nab\n"},
                      FormattedCase{"(a,/)", {"ab"}, {}, "ab\n\n"},
                      FormattedCase{"(//,a,\\)", {"ab"}, {}, "\n\nab"},
                      FormattedCase{"(a/a)", {"x", "y"}, {}, "x\ny\n"},
                      FormattedCase{"(a, 2/, a)", {"x", "y"}, {}, "x\n\ny\n"},
                      FormattedCase{"(a,\\)", {"ab"}, {}, "ab"},
                      // A statement always emits its last record, also an empty one.
                      FormattedCase{"(/)", {}, {}, "\n\n"}, FormattedCase{"()", {}, {}, "\n"},
                      FormattedCase{"(\\)", {}, {}, ""}),
    namedBy<FormattedCase>(layoutOf));

INSTANTIATE_TEST_SUITE_P(
    GroupsAndTheEndOfItems, Formatted,
    ::testing::Values(
        // Each statement of the bit groups takes the group's first pass only.
        FormattedCase{"(8(a8,a1,\\))", {"00111111", " "}, {}, "00111111 "},
        FormattedCase{"(3(a2))", {"a", "b", "c"}, {}, " a b c\n"},
        FormattedCase{"(a, 2(1x, a2), a)", {"v:", "a", "b", ";"}, {}, "v:  a  b;\n"},
        // The / after the last item is carried out; the next A ends the statement.
        FormattedCase{"(3(a, /))", {"x", "y"}, {}, "x\ny\n\n"},
        // The walk stops at F20.16: the line ends after the third item.
        FormattedCase{
            "(a,E23.16, a,f20.16,a)", {"Sig =", 0.5, ";"}, {}, "Sig = 0.5" + zeros(15) + "E+00;\n"},
        // Items left at the final ")": the record ends and the walk goes back to the last
        // group of the outer level, with its repeat count, or to the start.
        FormattedCase{"(a, a)", {"x", "y", "z"}, {}, "xy\nz\n"},
        FormattedCase{"(a, 2(a1, a))", {"h", "1", "a", "2", "b", "3", "c"}, {}, "h1a2b\n3c\n"},
        FormattedCase{
            "(a, 2(a1,(a)), a)", {"h", "1", "a", "2", "b", "z", "3", "c"}, {}, "h1a2bz\n3c\n"},
        FormattedCase{"(a, (a1), (a2))", {"h", "1", "22", "33"}, {}, "h122\n33\n"},
        // The record ended by going back has its line end; only the last one goes without.
        FormattedCase{"(a,\\)", {"x", "y"}, {}, "x\ny"}),
    namedBy<FormattedCase>(layoutOf));

INSTANTIATE_TEST_SUITE_P(
    ComputedWidths, Formatted,
    ::testing::Values(
        FormattedCase{"(a,I<wT>)", {"iT:", 2097152}, {{"wT", 7}}, "iT:2097152\n"},
        // Width 0: the shortest field.
        FormattedCase{"(I<w>)", {-126}, {{"w", 0}}, "-126\n"},
        FormattedCase{"(B<w>)", {5}, {{"w", 0}}, "101\n"},
        // Each width is known by its name, whatever order the statement gives them in.
        FormattedCase{"(I<a>, B<b>.<c>)", {7, 5}, {{"c", 4}, {"a", 3}, {"b", 6}}, "  7  0101\n"},
        // A name that stands twice has one value.
        FormattedCase{"(2(I<w>))", {1, 22}, {{"w", 3}}, "  1 22\n"},
        FormattedCase{"(B<n>.<n>)", {1.0f}, {{"n", 32}}, "001111111" + zeros(23) + "\n"}),
    namedBy<FormattedCase>(layoutOf));

// The names of a layout's computed widths and of the widths a statement gives must be the same:
// anything else is a fault of the program, found before any record is written.
TEST(ComputedWidth, NamesThatDoNotMatchTheLayoutAreAFaultOfTheProgram) {
    struct Mismatch {
        const char* layout;
        std::vector<Width> widths;
    };
    const Mismatch cases[] = {
        {"(a,I<wT>)", {}},                                    // a width not given
        {"(a,I<wT>)", {{"w", 7}}},                            // given under another name
        {"(a,I<wT>)", {{"wT", 7}, {"n", 3}}},                 // one more than the layout has
        {"(a)", {{"n", 3}}},                                  // a layout without computed widths
        {"(/,a,I<wEs>,a,I<wE>,a)", {{"wEs", 3}, {"wT", 1}}},  // one of two wrong
    };
    const std::vector<Item> items = {"iT:", 5, "x", 6, ";"};
    for (const Mismatch& c : cases) {
        Bench bench;
        EXPECT_THROW(bench.writer.writeFormatted(Sink::Console, Layout(c.layout), items, c.widths),
                     std::logic_error)
            << c.layout;
        EXPECT_EQ(bench.system.output, "") << c.layout;
    }
}

TEST(ComputedWidth, TheLargestIsAllowed) {
    Bench bench;
    bench.writer.writeFormatted(Sink::Console, Layout("(I<w>)"), {5}, {{"w", 32767}});
    EXPECT_EQ(bench.system.output, blanks(32766) + "5\n");
}

// Several statements to one sink: a line left open is continued by the next record.
TEST(Statements, AnOpenLineIsContinuedByTheNextRecord) {
    Bench bench;
    RecordWriter& w = bench.writer;
    w.writeFormatted(Sink::Console, Layout("(a,\\)"), {"ab"});
    EXPECT_EQ(bench.system.output, "ab");  // on the screen before anything is read
    w.writeFormatted(Sink::Console, Layout("(a)"), {"cd"});
    // Tn counts from the statement's own record, that is from where the line was left.
    w.writeFormatted(Sink::Console, Layout("(a,\\)"), {"abc"});
    w.writeFormatted(Sink::Console, Layout("(t3,a)"), {"x"});
    EXPECT_EQ(bench.system.output, "abcd\nabc  x\n");
}

TEST(Statements, BitGroupsBuildOneLineThatTheNextRecordEndsClose) {
    Bench bench;
    RecordWriter& w = bench.writer;
    for (Sink sink : {Sink::Console, Sink::ResultFile}) {
        w.writeFormatted(sink, Layout("(a, \\)"), {"bx:"});
        w.writeFormatted(sink, Layout("(8(a8,a1,\\))"), {"00111111", " "});
        w.writeFormatted(sink, Layout("(/a\\)"), {"   "});
        w.writeFormatted(sink, Layout("(8(a8,a1,\\))"), {"11000000", " "});
        w.writeFormatted(sink, Layout("(/,a,a)"), {"  S:", "0"});
    }
    EXPECT_EQ(bench.system.output, "bx:00111111 \n   11000000 \n  S:0\n");
    EXPECT_EQ(bench.file(), "bx:00111111 \r\n   11000000 \r\n  S:0\r\n");
}

TEST(Statements, TheFirstRecordEndClosesAnOpenLine) {
    Bench bench;
    bench.writer.writeFormatted(Sink::Console, Layout("(a,\\)"), {"bx"});
    bench.writer.writeFormatted(Sink::Console, Layout("(//,a,\\)"), {"Q: "});
    EXPECT_EQ(bench.system.output, "bx\n\nQ: ");
}

TEST(Statements, TheScaleFactorStartsAtZeroInEachStatement) {
    Bench bench;
    bench.writer.writeFormatted(Sink::Console, Layout("(1pE11.3)"), {1.5f});
    bench.writer.writeFormatted(Sink::Console, Layout("(E11.3)"), {1.5f});
    EXPECT_EQ(bench.system.output, "  1.500E+00\n  0.150E+01\n");
}

TEST(Statements, TheSinksKeepTheirOwnOpenLines) {
    Bench bench;
    bench.writer.writeFormatted(Sink::Console, Layout("(a,\\)"), {"p"});
    bench.writer.writeFormatted(Sink::ResultFile, Layout("(a,\\)"), {"f"});
    bench.writer.writeFormatted(Sink::ResultFile, Layout("(a)"), {"g"});
    bench.writer.writeFormatted(Sink::Console, Layout("(a)"), {"q"});
    EXPECT_EQ(bench.system.output, "pq\n");
    EXPECT_EQ(bench.file(), "fg\r\n");
}

const std::string k67(67, 't');
const std::string k68(68, 't');

struct ListCase {
    std::vector<Item> items;
    std::string records;  // as the console shows them
};
void PrintTo(const ListCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.records);
}

class ListDirected : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListDirected, GivesTheseRecords) {
    const ListCase& c = GetParam();
    Bench bench;
    bench.writer.writeListDirected(Sink::Console, c.items);
    bench.writer.writeListDirected(Sink::ResultFile, c.items);
    EXPECT_EQ(bench.system.output, c.records);
    EXPECT_EQ(bench.file(), withCrLf(c.records));
}

INSTANTIATE_TEST_SUITE_P(
    Records, ListDirected,
    ::testing::Values(
        ListCase{{}, " \n"},
        // The leading blank stands in front of the text's own.
        ListCase{{" S-a luat kind =4."}, "  S-a luat kind =4.\n"},
        // Items follow one another without separators; numbers in fixed-width fields.
        ListCase{{"x:", 1.5f}, " x:   1.500000    \n"},
        ListCase{{"x:", 0.0f}, " x:  0.0000000E+00\n"},
        ListCase{{"x:", 0.1}, " x:  0.1" + zeros(14) + blanks(5) + "\n"},
        ListCase{{"x:", real16(123)}, " x:   123." + zeros(30) + blanks(6) + "\n"},
        ListCase{{"n=", 42, "m"}, " n=" + blanks(10) + "42m\n"},
        ListCase{{"n=", std::int64_t{-1}}, " n=" + blanks(20) + "-1\n"},
        // At most 80 columns: a numeric field that does not fit begins the next record.
        ListCase{{k67, 42}, " " + k67 + blanks(10) + "42\n"},
        ListCase{{k68, 42}, " " + k68 + "\n " + blanks(10) + "42\n"}),
    namedBy<ListCase>([](const ListCase& c) { return c.records; }));

TEST(Internal, FillsTheTextWithBlanksThenWritesTheFields) {
    Bench bench;
    RecordWriter& w = bench.writer;
    std::string digit(1, ' ');
    w.writeInternal(digit, Layout("(I1)"), {4});
    EXPECT_EQ(digit, "4");
    w.writeInternal(digit, Layout("(I1)"), {8});
    EXPECT_EQ(digit, "8");
    w.writeInternal(digit, Layout("(I1)"), {42});
    EXPECT_EQ(digit, "*");

    std::string bits(32, ' ');
    w.writeInternal(bits, Layout("(B<n>.<n>)"), {-2.5f}, {{"n", 32}});
    EXPECT_EQ(bits, "11000000001" + zeros(21));

    std::string text = "xxxxx";
    w.writeInternal(text, Layout("(a)"), {"ab"});
    EXPECT_EQ(text, "ab   ");
    w.writeInternal(text, Layout("(a, t2, a)"), {"abc", "Z"});
    EXPECT_EQ(text, "aZc  ");

    // Nothing reaches the console or the file.
    EXPECT_EQ(bench.system.output, "");
    EXPECT_EQ(bench.file(), "");
}

struct FailureCase {
    Sink sink;
    const char* layout;
    std::vector<Item> items;
    std::vector<Width> widths;
    int number;
    std::string records;  // emitted by the statement before it failed, on that sink
    std::string report;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.layout;
}

constexpr const char* kMismatchConsole =
    "realbits: severe (61): format/variable-type mismatch, unit -1, file CONOUT$\n";
constexpr const char* kWidthConsole =
    "realbits: severe (68): variable format expression value error, unit -1, file CONOUT$\n";

class Failure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failure, EndsTheRunWithTheFatalReport) {
    const FailureCase& c = GetParam();
    Bench bench;
    EXPECT_EQ(exitStatusOf([&] {
                  bench.writer.writeFormatted(c.sink, Layout(c.layout), c.items, c.widths);
              }),
              c.number)
        << c.layout;
    EXPECT_EQ(bench.system.error, c.report);
    EXPECT_EQ(c.sink == Sink::Console ? bench.system.output : bench.file(), c.records);
    EXPECT_EQ(bench.system.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Failure,
    ::testing::Values(
        FailureCase{Sink::Console, "(I4)", {"abc"}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(I4)", {1.5f}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(a)", {5}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(a5)", {1.5}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(E11.3)", {5}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(D13.3)", {std::int64_t{5}}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(F8.2)", {"x"}, {}, 61, "", kMismatchConsole},
        FailureCase{Sink::Console, "(B8)", {"x"}, {}, 61, "", kMismatchConsole},
        // The records emitted before the failure have gone out.
        FailureCase{Sink::Console, "(a,/,I4)", {"ab", "cd"}, {}, 61, "ab\n", kMismatchConsole},
        FailureCase{Sink::ResultFile,
                    "(a,/,I4)",
                    {"ab", "cd"},
                    {},
                    61,
                    "ab\r\n",
                    "realbits: severe (61): format/variable-type mismatch, unit 1, file "
                    "/mem/t.rez\n"},
        // A computed width outside 0 to 32767.
        FailureCase{Sink::Console, "(I<w>)", {5}, {{"w", -1}}, 68, "", kWidthConsole},
        FailureCase{Sink::Console, "(I<w>)", {5}, {{"w", 32768}}, 68, "", kWidthConsole},
        FailureCase{
            Sink::Console, "(B<w>.<m>)", {5}, {{"w", 8}, {"m", 32768}}, 68, "", kWidthConsole},
        FailureCase{Sink::ResultFile,
                    "(a,I<w>)",
                    {"iT:", 5},
                    {{"w", -5}},
                    68,
                    "",
                    "realbits: severe (68): variable format expression value error, unit 1, "
                    "file /mem/t.rez\n"}),
    namedBy<FailureCase>([](const FailureCase& c) {
        return std::string(c.sink == Sink::Console ? "Console " : "ResultFile ") + c.layout;
    }));

TEST(ConsoleWrite, ThatTheSystemRefusesIsFailure38) {
    constexpr const char* kReport =
        "realbits: severe (38): error during write, unit -1, file CONOUT$\n";
    {
        Bench bench;
        bench.system.outputError = EPIPE;
        EXPECT_EQ(exitStatusOf([&] {
                      bench.writer.writeFormatted(Sink::Console, Layout("(a,\\)"), {"prompt"});
                  }),
                  38);
        EXPECT_EQ(bench.system.error, kReport);
        EXPECT_EQ(bench.system.openFiles, 0);
    }
    {
        Bench bench;
        bench.system.outputError = ENOSPC;
        EXPECT_EQ(exitStatusOf([&] { bench.writer.writeListDirected(Sink::Console, {"m"}); }), 38);
        EXPECT_EQ(bench.system.error, kReport);
    }
}

}  // namespace
}  // namespace realbits::textio
