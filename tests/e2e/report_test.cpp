// The report of one value, whole and byte for byte, on the console and in the result file: for
// each kind the ordinary values, both zeros, subnormals, the largest finite value, the infinities
// and a NaN.
//
// Each run answers the kind, an empty base name, one value and "n". The report on the console is
// everything after the x prompt; in the result file it is everything after the legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// "{n}" stands for n blanks and "{c:n}" for n copies of the character c; everything else is
// itself. So "{3}1.{0:32}{6}" is three blanks, "1.", 32 zeros and six blanks.
std::string expand(std::string_view pattern) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '{') {
            text += pattern[i];
            continue;
        }
        std::size_t close = pattern.find('}', i);
        std::string_view inside = pattern.substr(i + 1, close - i - 1);
        char fill = ' ';
        if (inside.size() > 1 && inside[1] == ':') {
            fill = inside[0];
            inside.remove_prefix(2);
        }
        text.append(std::stoul(std::string(inside)), fill);
        i = close;
    }
    return text;
}

std::string bitsOfHex(std::string_view hex) {
    std::string bits;
    for (char digit : hex) {
        int value =
            std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : digit - 'A' + 10;
        for (int bit = 3; bit >= 0; --bit)
            bits += (value >> bit) & 1 ? '1' : '0';
    }
    return bits;
}

std::string joinLines(const std::vector<std::string>& lines, std::string_view end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + std::string(end);
    return text;
}

struct ReportCase {
    const char* name;
    int kind;
    const char* answer;
    const char* encoding;     // in hexadecimal, most significant digit first
    const char* consoleEcho;  // the list-directed real field after " x:"
    const char* fileEcho;     // the 1pE13.6, 1pE24.15 or 1pE40.33 field after "x:"
    const char* fraction;     // the integer field after "iT:", or the real field after " xT:"
    const char* exponentLine;
    std::vector<const char*> sigAndFr;  // the lines after the exponent line, before the dashes
};

struct FractionLine {
    const char* label;
    int first;
    int last;
    const char* range;
};

std::vector<FractionLine> fractionLines(int kind) {
    switch (kind) {
        case 4:
            return {{"  T:", 1, 23, "  (1-23)"}};
        case 8:
            return {{"T:", 1, 32, "  (1-32)"}, {"  ", 33, 52, "  (33-52)"}};
        default:
            return {{"T:", 1, 32, "  (1-32)"},
                    {"  ", 33, 64, "  (33-64)"},
                    {"  ", 65, 96, "  (65-96)"},
                    {"  ", 97, 112, "  (97-112)"}};
    }
}

struct ExpectedReport {
    std::string console;
    std::string file;
};

// The report's lines, assembled from the bits of the encoding and the fields of the case.
ExpectedReport expectedReport(const ReportCase& c) {
    const std::size_t n = 8 * static_cast<std::size_t>(c.kind);
    const std::size_t exponentBits = c.kind == 4 ? 8 : c.kind == 8 ? 11 : 15;
    const std::string bits = bitsOfHex(c.encoding);
    EXPECT_EQ(bits.size(), n) << "encoding of the case";

    // The bits as one binary number: leading zeros are blanks, at least one digit stays.
    std::size_t leadingZeros = std::min(bits.find('1'), n - 1);
    std::string number = std::string(leadingZeros, ' ') + bits.substr(leadingZeros);

    // Eight groups of eight bits to a line, each group followed by one blank.
    std::vector<std::string> groupLines{"bx:"};
    for (std::size_t i = 0; i < n; i += 8) {
        if (i == 64) groupLines.push_back("   ");
        groupLines.back() += bits.substr(i, 8) + " ";
    }

    ExpectedReport expected;
    expected.console = " x:" + expand(c.consoleEcho) + "\n" + number + "\n" +
                       joinLines(groupLines, "\n") + "\n Alt \"x\" (Y,y,/char): ";

    std::vector<std::string> file{"x:" + expand(c.fileEcho)};
    file.insert(file.end(), groupLines.begin(), groupLines.end());
    file.push_back("  S:" + bits.substr(0, 1));
    file.push_back("Exp:" + bits.substr(1, exponentBits));
    const std::string fractionBits = bits.substr(1 + exponentBits);
    for (const FractionLine& line : fractionLines(c.kind)) {
        file.push_back(line.label +
                       fractionBits.substr(line.first - 1, line.last - line.first + 1) +
                       line.range);
    }
    file.push_back((c.kind == 16 ? " xT:" : "iT:") + expand(c.fraction));
    file.push_back("");
    file.push_back(c.exponentLine);
    for (const char* line : c.sigAndFr)
        file.push_back(expand(line));
    file.push_back(std::string(50, '-'));
    expected.file = joinLines(file, "\r\n");
    return expected;
}

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, ConsoleAndResultFile) {
    const ReportCase& c = GetParam();
    // The widths of the real fields, as a check of the table itself.
    const std::size_t consoleWidth = c.kind == 4 ? 15 : c.kind == 8 ? 24 : 43;
    const std::size_t fileWidth = c.kind == 4 ? 13 : c.kind == 8 ? 24 : 40;
    ASSERT_EQ(expand(c.consoleEcho).size(), consoleWidth);
    ASSERT_EQ(expand(c.fileEcho).size(), fileWidth);
    if (c.kind == 16) {
        ASSERT_EQ(expand(c.fraction).size(), 43u);
    }
    ExpectedReport expected = expectedReport(c);

    TempDir dir;
    RunResult run = runProgram(dir, std::to_string(c.kind) + "\n\n" + c.answer + "\nn\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");

    const std::string prompt = " Introdu x: ";
    std::size_t afterPrompt = run.out.find(prompt);
    ASSERT_NE(afterPrompt, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(afterPrompt + prompt.size()), expected.console);

    std::optional<std::string> file = dir.read("x-" + std::to_string(c.kind) + ".rez");
    ASSERT_TRUE(file.has_value());
    const std::string legendEnd = std::string(63, '-') + "\r\n\r\n";
    std::size_t afterLegend = file->find(legendEnd);
    ASSERT_NE(afterLegend, std::string::npos) << *file;
    EXPECT_EQ(file->substr(afterLegend + legendEnd.size()), expected.file);
}

// clang-format off
const ReportCase kReal4[] = {
    {"one", 4, "1", "3F800000",
     "{3}1.000000{4}", "{1}1.000000E+00", "0", "E_stocat = 127;  E =0;",
     {"Sig = 1.0000000;", "(Fr = 0.50000000)"}},
    {"minus_2_5", 4, "-2.5", "C0200000",
     "{2}-2.500000{4}", "-2.500000E+00", "2097152", "E_stocat = 128;  E =1;",
     {"Sig = 1.2500000;", "(Fr =-0.62500000)"}},
    {"one_tenth", 4, "0.1", "3DCCCCCD",
     "{2}0.1000000{4}", "{1}1.000000E-01", "5033165", "E_stocat = 123;  E =-4;",
     {"Sig = 1.6000000;", "(Fr = 0.80000001)"}},
    {"plus_zero", 4, "0", "00000000",
     "{2}0.0000000E+00", "{1}0.000000E+00", "0", "E_stocat = 0", {}},
    {"minus_zero", 4, "-0", "80000000",
     "{1}-0.0000000E+00", "-0.000000E+00", "0", "E_stocat = 0", {}},
    {"smallest_subnormal", 4, "1.4e-45", "00000001",
     "{2}1.4012985E-45", "{1}1.401298E-45", "1", "E_stocat = 0;  E =-126;",
     {"Sig = 0.0000001;", "(Fr = 0.5000000)"}},
    {"subnormal", 4, "1.0E-40", "000116C2",
     "{2}9.9999461E-41", "{1}9.999946E-41", "71362", "E_stocat = 0;  E =-126;",
     {"Sig = 0.0085070;", "(Fr = 0.5444489)"}},
    {"largest_finite", 4, "3.4028235e38", "7F7FFFFF",
     "{2}3.4028235E+38", "{1}3.402823E+38", "8388607", "E_stocat = 254;  E =127;",
     {"Sig = 1.9999999;", "(Fr = 0.99999994)"}},
    {"plus_infinity", 4, "inf", "7F800000",
     "{1}Infinity{6}", "{1}Infinity{4}", "0", "E_stocat = 255;  E =128;", {}},
    {"minus_infinity", 4, "-inf", "FF800000",
     "-Infinity{6}", "-Infinity{4}", "0", "E_stocat = 255;  E =128;", {}},
    {"nan", 4, "NaN", "FFC00000",
     "{1}NaN{11}", "{1}NaN{9}", "4194304", "E_stocat = 255;  E =128;", {}},
};

const ReportCase kReal8[] = {
    {"one", 8, "1.0", "3FF0000000000000",
     "{3}1.00000000000000{5}", "{3}1.000000000000000E+00", "0", "E_stocat = 1023;  E =0;",
     {"Sig =  1.0000000000000000;", "(Fr =  0.5000000000000000)"}},
    {"minus_2_5", 8, "-2.5", "C004000000000000",
     "{2}-2.50000000000000{5}", "{2}-2.500000000000000E+00", "1125899906842624",
     "E_stocat = 1024;  E =1;",
     {"Sig =  1.2500000000000000;", "(Fr = -0.6250000000000000)"}},
    {"one_tenth", 8, "0.1", "3FB999999999999A",
     "{2}0.100000000000000{5}", "{3}1.000000000000000E-01", "2702159776422298",
     "E_stocat = 1019;  E =-4;",
     {"Sig =  1.6000000000000001;", "(Fr =  0.8000000000000000)"}},
    {"plus_zero", 8, "0", "0000000000000000",
     "{2}0.000000000000000E+000", "{3}0.000000000000000E+00", "0", "E_stocat = 0", {}},
    {"minus_zero", 8, "-0", "8000000000000000",
     "{1}-0.000000000000000E+000", "{2}-0.000000000000000E+00", "0", "E_stocat = 0", {}},
    // Subnormal Sig in E23.16 without scale factor; exponents of three digits lose the letter.
    {"smallest_subnormal", 8, "5e-324", "0000000000000001",
     "{2}4.940656458412465E-324", "{3}4.940656458412465-324", "1", "E_stocat = 0;  E =-1022;",
     {"Sig = 0.2220446049250313E-15;", "(Fr =  0.5000000000000000)"}},
    {"subnormal", 8, "1e-310", "000012688B70E62B",
     "{2}9.999999999999969E-311", "{3}9.999999999999969-311", "20240225330731",
     "E_stocat = 0;  E =-1022;",
     {"Sig = 0.4494232837155776E-02;", "(Fr =  0.5752618031559393)"}},
    {"largest_finite", 8, "1.7976931348623157E+308", "7FEFFFFFFFFFFFFF",
     "{2}1.797693134862316E+308", "{3}1.797693134862316+308", "4503599627370495",
     "E_stocat = 2046;  E =1023;",
     {"Sig =  1.9999999999999998;", "(Fr =  0.9999999999999999)"}},
    {"plus_infinity", 8, "inf", "7FF0000000000000",
     "{1}Infinity{15}", "{1}Infinity{15}", "0", "E_stocat = 2047;  E =1024;", {}},
    {"minus_infinity", 8, "-inf", "FFF0000000000000",
     "-Infinity{15}", "-Infinity{15}", "0", "E_stocat = 2047;  E =1024;", {}},
    {"nan", 8, "NaN", "FFF8000000000000",
     "{1}NaN{20}", "{1}NaN{20}", "2251799813685248", "E_stocat = 2047;  E =1024;", {}},
    // 2 * (1 + 9999999 * 2^-52): the width of 9 999 999 counts one too many, hence the blank.
    {"fraction_9999999", 8, "2.0000000044408917", "400000000098967F",
     "{3}2.00000000444089{5}", "{3}2.000000004440892E+00", "{1}9999999",
     "E_stocat = 1024;  E =1;",
     {"Sig =  1.0000000022204458;", "(Fr =  0.5000000011102229)"}},
};

const ReportCase kReal16[] = {
    {"one", 16, "1", "3FFF0000000000000000000000000000",
     "{3}1.{0:32}{6}", "{1}1.{0:33}E+00", "{2}0.{0:33}E+0000", "E_stocat = 16383;  E =0;",
     {"Sig = 1.{0:33}E+00; ", "(Fr = 0.5{0:32})"}},
    {"minus_2_5", 16, "-2.5", "C0004000000000000000000000000000",
     "{2}-2.5{0:31}{6}", "-2.5{0:32}E+00", "{2}1.298074214633706907132624082305024E+0033",
     "E_stocat = 16384;  E =1;",
     {"Sig = 1.25{0:31}E+00; ", "(Fr =-0.625{0:30})"}},
    {"one_tenth", 16, "0.1", "3FFB999999999999999999999999999A",
     "{2}0.1{0:32}{6}", "{1}1.{0:33}E-01", "{2}3.115378115120896577118297797532058E+0033",
     "E_stocat = 16379;  E =-4;",
     {"Sig = 1.6{0:32}E+00; ", "(Fr = 0.8{0:32})"}},
    {"plus_zero", 16, "0", "00000000000000000000000000000000",
     "{2}0.{0:33}E+0000", "{1}0.{0:33}E+00", "{2}0.{0:33}E+0000", "E_stocat = 0", {}},
    {"minus_zero", 16, "-0", "80000000000000000000000000000000",
     "{1}-0.{0:33}E+0000", "-0.{0:33}E+00", "{2}0.{0:33}E+0000", "E_stocat = 0", {}},
    // Subnormal: "Sig: " and its trailing blank before the field's own blank.
    {"smallest_subnormal", 16, "6.5e-4966", "00000000000000000000000000000001",
     "{2}6.475175119438025110924438958227647E-4966", "6.475175119438025110924438958227647-4966",
     "{3}1.{0:32}{6}", "E_stocat = 0;  E =-16382;",
     {"Sig: {1}1.925929944387235853055977942584927E-34;", "(Fr = 0.5{0:32})"}},
    {"subnormal", 16, "1e-4940", "00000000000CC64F1CC4376F7DA08F39",
     "{2}9.999999999999999999999999804439328E-4941", "9.999999999999999999999999804439328-4941",
     "{3}15443597764608243389206329.{0:7}{6}", "E_stocat = 0;  E =-16382;",
     {"Sig: {1}2.974328738393079412714398258403845E-09;",
      "(Fr = 0.798415291184450979396201694260242)"}},
    // Sig and Fr round up to 2 and 1 in their 34 and 33 digits.
    {"largest_finite", 16, "1.18973149535723176508575932662800702e4932",
     "7FFEFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "{2}1.189731495357231765085759326628007E+4932", "1.189731495357231765085759326628007+4932",
     "{2}5.192296858534827628530496329220095E+0033", "E_stocat = 32766;  E =16383;",
     {"Sig = 2.{0:33}E+00; ", "(Fr = 1.{0:33})"}},
    {"plus_infinity", 16, "inf", "7FFF0000000000000000000000000000",
     "{1}Infinity{34}", "{1}Infinity{31}", "{2}0.{0:33}E+0000", "E_stocat = 32767;  E =16384;",
     {}},
    {"minus_infinity", 16, "-inf", "FFFF0000000000000000000000000000",
     "-Infinity{34}", "-Infinity{31}", "{2}0.{0:33}E+0000", "E_stocat = 32767;  E =16384;", {}},
    {"nan", 16, "NaN", "FFFF8000000000000000000000000000",
     "{1}NaN{39}", "{1}NaN{36}", "{2}2.596148429267413814265248164610048E+0033",
     "E_stocat = 32767;  E =16384;", {}},
    // Four-digit exponents: a positive echo fills all 40 columns of 1pE40.33, a negative one
    // does not fit and is 40 asterisks; the console's echo shows them all.
    {"ten_to_4000", 16, "1e4000", "73E6A3750647FCAB18C21AB905450CC3",
     "{2}1.{0:33}E+4000", "1.{0:33}+4000", "{2}3.315304404346375858248469633633475E+0033",
     "E_stocat = 29670;  E =13287;",
     {"Sig = 1.638504402708957374243673674211493E+00; ",
      "(Fr = 0.819252201354478687121836837105747)"}},
    {"minus_ten_to_4000", 16, "-1e4000", "F3E6A3750647FCAB18C21AB905450CC3",
     "{1}-1.{0:33}E+4000", "{*:40}", "{2}3.315304404346375858248469633633475E+0033",
     "E_stocat = 29670;  E =13287;",
     {"Sig = 1.638504402708957374243673674211493E+00; ",
      "(Fr =-0.819252201354478687121836837105747)"}},
    // A fraction integer of 33 digits: the list-directed field is fixed point with no places.
    {"ten_to_minus_1000", 16, "1e-1000", "33050D152311513C28CE202627C06EC2",
     "{2}1.{0:33}E-1000", "1.{0:33}-1000", "{3}265345969170975377206698829704898.{6}",
     "E_stocat = 13061;  E =-3322;",
     {"Sig = 1.051103774764883380737596422798045E+00; ",
      "(Fr = 0.525551887382441690368798211399022)"}},
    {"minus_ten_to_minus_1000", 16, "-1e-1000", "B3050D152311513C28CE202627C06EC2",
     "{1}-1.{0:33}E-1000", "{*:40}", "{3}265345969170975377206698829704898.{6}",
     "E_stocat = 13061;  E =-3322;",
     {"Sig = 1.051103774764883380737596422798045E+00; ",
      "(Fr =-0.525551887382441690368798211399022)"}},
};
// clang-format on

std::string caseName(const ::testing::TestParamInfo<ReportCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Real4, Report, ::testing::ValuesIn(kReal4), caseName);
INSTANTIATE_TEST_SUITE_P(Real8, Report, ::testing::ValuesIn(kReal8), caseName);
INSTANTIATE_TEST_SUITE_P(Real16, Report, ::testing::ValuesIn(kReal16), caseName);

}  // namespace
}  // namespace realbits::testing
