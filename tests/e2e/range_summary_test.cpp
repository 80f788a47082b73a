// The range of each kind: two lines on the console; in the result file the same lines with the
// exponent limits at a fixed column, then the legend of the report's labels.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// A line built column by column: each text starts in its column (1 is the first character) and
// the columns passed over are blanks.
std::string columns(std::initializer_list<std::pair<std::size_t, std::string_view>> fields) {
    std::string line;
    for (auto [column, text] : fields) {
        EXPECT_LE(line.size(), column - 1) << "fields of the table overlap at column " << column;
        line.resize(column - 1, ' ');
        line += text;
    }
    return line;
}

struct RangeCase {
    int kind;
    const char* xmax;     // from column 7
    const char* xmin;     // from column 7
    const char* xminSub;  // from column subColumn, " (denormal)" from denormalColumn
    std::size_t subColumn;
    std::size_t denormalColumn;
    std::size_t limitColumn;  // "Emax =" and "Emin =", the integer right after
    const char* Emax;
    const char* Emin;
    const char* fractionLegend;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << "kind " << c.kind;
}

class RangeSummary : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeSummary, ConsoleLinesThenFileLinesWithLimitsAndLegend) {
    const RangeCase& c = GetParam();
    const std::string xmaxLine = columns({{1, " xmax:"}, {7, c.xmax}});
    const std::string xminLine = columns(
        {{1, " xmin:"}, {7, c.xmin}, {c.subColumn, c.xminSub}, {c.denormalColumn, " (denormal)"}});
    const std::string console = xmaxLine + "\n" + xminLine + "\n\n";

    const std::string title = std::string(" Reprezentarea numerelor reale\r\n") + " Tipul: REAL(" +
                              std::to_string(c.kind) + ")\r\n\r\n";
    std::string file = title;
    for (const std::string& line : {
             columns({{1, xmaxLine}, {c.limitColumn, "Emax ="}, {c.limitColumn + 6, c.Emax}}),
             columns({{1, xminLine}, {c.limitColumn, "Emin ="}, {c.limitColumn + 6, c.Emin}}),
             std::string(),
             std::string(),
             std::string(" bx: reprezentarea in format"),
             std::string("  S: bit de semn"),
             std::string("Exp: camp exponent"),
             std::string("  T: camp semnificand"),
             std::string(),
             std::string(c.fractionLegend),
             std::string(),
             std::string("E_stocat  = exponentul cu deplasare; E = exponent;"),
             std::string("Sig = semnificand;"),
             std::string("(Fr = fractia in model)"),
             std::string(63, '-'),
             std::string(),
         }) {
        file += line + "\r\n";
    }

    TempDir dir;
    RunResult run = runProgram(dir, std::to_string(c.kind) + "\n\n1\nn\n");
    EXPECT_EQ(run.exitStatus, 0);

    const std::string namePrompt = " Introdu C (<=8 char): ";
    std::size_t start = run.out.find(namePrompt);
    std::size_t end = run.out.find(" Introdu x: ");
    ASSERT_NE(start, std::string::npos) << run.out;
    ASSERT_NE(end, std::string::npos) << run.out;
    start += namePrompt.size();
    EXPECT_EQ(run.out.substr(start, end - start), console);

    // The report of the value follows the legend directly.
    std::optional<std::string> written = dir.read("x-" + std::to_string(c.kind) + ".rez");
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->substr(0, file.size()), file);
    EXPECT_EQ(written->substr(file.size(), 2), "x:");
}

std::string kindName(const ::testing::TestParamInfo<RangeCase>& run) {
    return "Real" + std::to_string(run.param.kind);
}

// 1P: one digit before the point and three after it; exponents of three and four digits lose
// the letter D.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RangeSummary,
    ::testing::Values(RangeCase{4, "  3.403E+38", "  1.175E-38", "  1.401E-45", 22, 33, 49, " 127",
                                "-126", "iT = T ca intreg"},
                      RangeCase{8, "    1.798+308", "    2.225-308", "  4.941-324", 24, 35, 53,
                                " 1023", "-1022", "iT = T ca intreg"},
                      RangeCase{16, "   1.190+4932", "   3.362-4932", " 6.475-4966", 24, 35, 53,
                                " 16383", "-16382", "xT = T ca real (pentru REAL(16))"}),
    kindName);

}  // namespace
}  // namespace realbits::testing
