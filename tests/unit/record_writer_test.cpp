// Write statements rendered into records: each layout with its items gives exactly these bytes on
// the console (records end with LF) and in the result file (records end with CR LF).
#include "textio/record_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <span>
#include <sstream>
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

using Way = RecordWriter::Way;

// Every way a statement can take, from its fastest to the general one.
std::vector<Way> waysOf(const Layout& layout, std::span<const Item> items,
                        std::span<const Width> widths) {
    std::vector<Way> ways;
    for (int way = static_cast<int>(RecordWriter::fastestWay(layout, items, widths));
         way <= static_cast<int>(Way::Columns); ++way) {
        ways.push_back(static_cast<Way>(way));
    }
    return ways;
}
const char* nameOf(Way way) {
    switch (way) {
        case Way::Texts:
            return "texts";
        case Way::Appending:
            return "appending";
        case Way::Columns:
            return "columns";
    }
    return "?";
}

// All that one statement leaves behind: the console's bytes, the result file's, the error
// output and the exit status (-1 when the statement returns).
struct Outcome {
    std::string console;
    std::string file;
    std::string error;
    int exitStatus = -1;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    *os << "console " << ::testing::PrintToString(o.console) << ", file "
        << ::testing::PrintToString(o.file) << ", error " << ::testing::PrintToString(o.error)
        << ", exit status " << o.exitStatus;
}

// One statement by `way` on a fresh writer.
Outcome outcomeOf(Sink sink, const Layout& layout, std::span<const Item> items,
                  std::span<const Width> widths, Way way) {
    Bench bench;
    Outcome outcome;
    outcome.exitStatus =
        exitStatusOf([&] { bench.writer.writeFormatted(sink, layout, items, widths, way); });
    outcome.console = bench.system.output;
    outcome.file = bench.file();
    outcome.error = bench.system.error;
    return outcome;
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

TEST_P(Formatted, EveryWayGivesTheseRecords) {
    const FormattedCase& c = GetParam();
    const Layout layout(c.layout);
    for (Way way : waysOf(layout, c.items, c.widths)) {
        EXPECT_EQ(outcomeOf(Sink::Console, layout, c.items, c.widths, way),
                  (Outcome{c.records, "", "", -1}))
            << c.layout << " by " << nameOf(way);
        EXPECT_EQ(outcomeOf(Sink::ResultFile, layout, c.items, c.widths, way),
                  (Outcome{"", withCrLf(c.records), "", -1}))
            << c.layout << " by " << nameOf(way);
    }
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
        FormattedCase{"(1p, E11.3, 0p, E11.3)", {1.5f, 1.5f}, {}, "  1.500E+00  0.150E+01\n"},
        // Texts under A and Aw in one record.
        FormattedCase{"(a5, a)", {"ab", "cd"}, {}, "   abcd\n"}),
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
                      FormattedCase{"(\\)", {}, {}, ""},
                      // The items end at the second A: its "\\" is not carried out.
                      FormattedCase{"(a,/,a,\\)", {"x"}, {}, "x\n\n"},
                      FormattedCase{"(a,/,a,\\)", {"x", "y"}, {}, "x\ny"},
                      FormattedCase{"(1p, a, /, a)", {"x", "y"}, {}, "x\ny\n"}),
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
        FormattedCase{"(a,\\)", {"x", "y"}, {}, "x\ny"},
        // A group too long to be written out as its copies stays a group of the walk.
        FormattedCase{"(2(a,/,40(a1)))", {"h", "x", "y"}, {}, "h\nxy\n"},
        // Its second pass: the group again from its first item, on the record it left.
        FormattedCase{"(2(a,/,40(a1)))",
                      [] {
                          std::vector<Item> items{"h"};
                          items.insert(items.end(), 40, Item("x"));
                          items.insert(items.end(), {"g", "y"});
                          return items;
                      }(),
                      {},
                      "h\n" + std::string(40, 'x') + "g\ny\n"}),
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
        FormattedCase{"(B<n>.<n>)", {1.0f}, {{"n", 32}}, "001111111" + zeros(23) + "\n"},
        // A text under A with a computed width.
        FormattedCase{"(a<w>)", {"abc"}, {{"w", 5}}, "  abc\n"},
        FormattedCase{"(a<w>)", {"abc"}, {{"w", 2}}, "ab\n"}),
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

TEST_P(Failure, EveryWayEndsTheRunAlike) {
    const FailureCase& c = GetParam();
    const Layout layout(c.layout);
    const bool console = c.sink == Sink::Console;
    const Outcome expected{console ? c.records : "", console ? "" : c.records, c.report, c.number};
    for (Way way : waysOf(layout, c.items, c.widths)) {
        EXPECT_EQ(outcomeOf(c.sink, layout, c.items, c.widths, way), expected)
            << c.layout << " by " << nameOf(way);
    }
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
                    "file /mem/t.rez\n"},
        // Items left, and the part the walk would go back to takes none.
        FailureCase{Sink::Console, "(a, (/))", {"x", "y"}, {}, 61, "x\n\n\n", kMismatchConsole},
        // A statement that moves in its record.
        FailureCase{Sink::Console, "(a,/,t3,I4)", {"ab", "cd"}, {}, 61, "ab\n", kMismatchConsole},
        FailureCase{Sink::Console, "(a, t5, I<w>)", {"ab", 5}, {{"w", -1}}, 68, "", kWidthConsole}),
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

struct WayCase {
    const char* layout;
    std::vector<Item> items;
    std::vector<Width> widths;
    Way fastest;
};

// The fastest way of a statement, decided by its layout and its items.
TEST(Ways, TheFastestIsTheOneThatTheLayoutAndTheItemsAllow) {
    const WayCase cases[] = {
        {"(a, a)", {"x", "y"}, {}, Way::Texts},
        {"(a, a)", {"x"}, {}, Way::Texts},
        {"(8(a8,a1,\\))", {"00111111", " "}, {}, Way::Texts},  // a group written out
        {"(1p, a, /, a5, \\)", {"x", "y"}, {}, Way::Texts},
        {"()", {}, {}, Way::Texts},
        {"(a, a)", {"x", "y", "z"}, {}, Way::Appending},  // the walk goes back
        {"(a, I4)", {"x"}, {}, Way::Appending},           // a number, even one not reached
        {"(a)", {5}, {}, Way::Appending},                 // a number under A: a failure
        {"(a<w>)", {"x"}, {{"w", 3}}, Way::Appending},
        {"(65(a1))", {"x"}, {}, Way::Appending},  // a group kept as a group
        {"(t3, a, a)", {"x", "y"}, {}, Way::Columns},
        {"(a, 4x, a)", {"x", "y"}, {}, Way::Columns},
        {"(a, 1pE11.3, t49,a,I4)", {" xmax:", 1.5f, "Emax =", 127}, {}, Way::Columns},
    };
    for (const WayCase& c : cases) {
        EXPECT_EQ(nameOf(RecordWriter::fastestWay(Layout(c.layout), c.items, c.widths)),
                  std::string(nameOf(c.fastest)))
            << c.layout << " with " << c.items.size() << " items";
    }
}

TEST(Ways, OneBeforeTheFastestIsAFaultOfTheProgram) {
    struct Case {
        const char* layout;
        std::vector<Item> items;
        Way way;
    };
    const Case cases[] = {{"(t3, a)", {"x"}, Way::Appending},
                          {"(t3, a)", {"x"}, Way::Texts},
                          {"(a, I4)", {"x", 5}, Way::Texts}};
    for (const Case& c : cases) {
        Bench bench;
        EXPECT_THROW(
            bench.writer.writeFormatted(Sink::Console, Layout(c.layout), c.items, {}, c.way),
            std::logic_error)
            << c.layout << " by " << nameOf(c.way);
        EXPECT_EQ(bench.system.output, "") << c.layout;
    }
}

// A layout as the program's sources construct it: where, and its text (empty when the scan
// cannot read it).
struct SourceLayout {
    std::string place;
    std::string text;
};

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// The constructions of a layout in one source file: the word Layout, a name or none, "(" or "{",
// then string literals in a row (one text), then ")" or "}". Any other construction is given
// back with an empty text, so that a layout written in a form the scan cannot read is noticed
// rather than missed.
void scanLayouts(const std::string& file, const std::string& source,
                 std::vector<SourceLayout>& layouts) {
    constexpr std::string_view kWord = "Layout";
    const std::size_t size = source.size();
    for (std::size_t at = source.find(kWord); at != std::string::npos;
         at = source.find(kWord, at + kWord.size())) {
        std::size_t i = at + kWord.size();
        if ((at > 0 && isWordCharacter(source[at - 1])) || (i < size && isWordCharacter(source[i])))
            continue;  // KindLayout, LayoutItem, ...
        auto skipSpace = [&] {
            while (i < size && std::isspace(static_cast<unsigned char>(source[i])) != 0)
                ++i;
        };
        skipSpace();
        while (i < size && isWordCharacter(source[i]))
            ++i;
        skipSpace();
        if (i >= size || (source[i] != '(' && source[i] != '{')) continue;  // not a construction
        ++i;
        skipSpace();
        SourceLayout layout{
            file + ":" +
                std::to_string(
                    1 + std::count(source.begin(), source.begin() + static_cast<long>(at), '\n')),
            ""};
        std::string text;
        bool readable = i < size && source[i] == '"';
        while (readable && i < size && source[i] == '"') {
            for (++i; i < size && source[i] != '"'; ++i) {
                if (source[i] == '\\') {
                    // Of the escapes only \\ and \" stand in layouts.
                    ++i;
                    readable = readable && i < size && (source[i] == '\\' || source[i] == '"');
                }
                if (i < size) text += source[i];
            }
            ++i;
            skipSpace();
        }
        if (readable && i < size && (source[i] == ')' || source[i] == '}')) layout.text = text;
        layouts.push_back(layout);
    }
}

// Every layout that the program's sources above the text layer construct (the layouts of the
// dialogue, the range summary and the report).
std::vector<SourceLayout> programLayouts() {
    const std::filesystem::path root = std::filesystem::path(REALBITS_TESTS_DIR).parent_path();
    std::vector<SourceLayout> layouts;
    for (const char* folder : {"app", "dialogue", "report"}) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".h" || extension == ".cpp") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const std::filesystem::path& path : files) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream source;
            source << in.rdbuf();
            scanLayouts(std::string(folder) + "/" + path.filename().string(), source.str(),
                        layouts);
        }
    }
    return layouts;
}

TEST(ProgramLayouts, TheScanReadsTheirTextsAsTheCompilerDoes) {
    std::vector<SourceLayout> layouts;
    scanLayouts("a.cpp",
                "const Layout kA(\"(a,\\\\)\");\n"
                "static const textio::Layout b{\"(a, \" \"1pE13.6)\"};\n"
                "ValueLine{textio::Layout(\"(a,\\\"\\\")\"), {}};\n"
                "textio::Layout layout;  KindLayout k(\"x\");  Layout(text);\n",
                layouts);
    ASSERT_EQ(layouts.size(), 4u);
    EXPECT_EQ(layouts[0].text, "(a,\\)");
    EXPECT_EQ(layouts[1].text, "(a, 1pE13.6)");
    EXPECT_EQ(layouts[2].text, "(a,\"\")");
    EXPECT_EQ(layouts[3].text, "");  // not a literal: noticed
    EXPECT_EQ(layouts[3].place, "a.cpp:4");
}

// Items of the types that a layout's data items edit: the n-th data item of its walk (from the
// start, then again from where the walk goes back) gets the value `variant` places further on
// in the list of its letter.
std::vector<Item> itemsFor(const Layout& layout, std::size_t count, std::size_t variant) {
    static const std::vector<Item> texts = {"ab", "", " x  ", "a text longer than the fields",
                                            "00111111"};
    static const std::vector<Item> integers = {127, -126, std::numeric_limits<std::int64_t>::min(),
                                               0, std::numeric_limits<std::int32_t>::max()};
    static const std::vector<Item> bits = {5, -2.5f, 0.1, real16(1) / 3, std::int64_t{-1}};
    static const std::vector<Item> reals = {1.5f,
                                            -0.1,
                                            real16(1) / 3,
                                            0.0f,
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<float>::quiet_NaN(),
                                            1e300,
                                            real16(-123)};
    std::vector<char> letters;
    std::size_t revert = 0;
    const std::vector<LayoutItem>& steps = layout.steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i == static_cast<std::size_t>(layout.stepRevertIndex())) revert = letters.size();
        if (steps[i].kind == LayoutItem::Kind::Data) letters.push_back(steps[i].letter);
    }
    std::vector<Item> items;
    for (std::size_t n = 0; n < count; ++n) {
        char letter = 'A';
        if (n < letters.size()) {
            letter = letters[n];
        } else if (revert < letters.size()) {
            letter = letters[revert + (n - letters.size()) % (letters.size() - revert)];
        }
        const std::vector<Item>& values = letter == 'A'   ? texts
                                          : letter == 'I' ? integers
                                          : letter == 'B' ? bits
                                                          : reals;
        items.push_back(values[(n + variant) % values.size()]);
    }
    return items;
}

std::vector<Width> widthsFor(const Layout& layout, std::size_t variant) {
    constexpr int kValues[] = {7, 0, 32, 3};
    std::vector<Width> widths;
    for (std::size_t i = 0; i < layout.widthNames().size(); ++i)
        widths.push_back({layout.widthNames()[i], kValues[(i + variant) % std::size(kValues)]});
    return widths;
}

// Each statement that a layout of the program can be given (of every number of items up to two
// more than it has data items, of several values) leaves the same bytes, report and exit status
// by each way it can take as by the general one.
TEST(ProgramLayouts, EveryWayGivesWhatTheWayByColumnsGives) {
    const std::vector<SourceLayout> layouts = programLayouts();
    std::set<std::string> texts;
    std::set<std::string> fastest;
    for (const SourceLayout& source : layouts) {
        ASSERT_FALSE(source.text.empty()) << source.place << ": a layout the scan cannot read";
        if (!texts.insert(source.text).second) continue;
        const Layout layout(source.text);
        for (std::size_t count = 0; count <= layout.dataSteps() + 2; ++count) {
            for (std::size_t variant = 0; variant < 4; ++variant) {
                const std::vector<Item> items = itemsFor(layout, count, variant);
                const std::vector<Width> widths = widthsFor(layout, variant);
                const std::vector<Way> ways = waysOf(layout, items, widths);
                fastest.insert(nameOf(ways.front()));
                for (Sink sink : {Sink::Console, Sink::ResultFile}) {
                    const Outcome general = outcomeOf(sink, layout, items, widths, Way::Columns);
                    for (Way way : ways) {
                        EXPECT_EQ(outcomeOf(sink, layout, items, widths, way), general)
                            << source.place << " " << source.text << " with " << count
                            << " items, values " << variant << ", by " << nameOf(way);
                    }
                }
            }
        }
    }
    // The program's statements take every way, so that each is held to the general one.
    EXPECT_EQ(fastest, (std::set<std::string>{"texts", "appending", "columns"}));
}

}  // namespace
}  // namespace realbits::textio
