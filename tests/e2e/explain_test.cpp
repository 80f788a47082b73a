// `realbits explain` as a user runs it: the text and the JSON of a value, every form of VALUE,
// values from the standard input, the formats one by one and all of them, --digits, the errors of
// values and of the command line (one line each, exit status 3, the other values still
// explained), failed writes and reads, and the memory of a long input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/big_uint.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// Each call runs the program in a temporary directory of its own, so nothing passes from one run
// to the next. An element of the arguments reaches the program as one argument, blanks included:
// "0.1 + 0.2" is a single VALUE. Without an input the standard input is empty.
RunResult explain(std::vector<std::string> arguments, const std::string& input = "") {
    TempDir dir;
    RunOptions options;
    options.arguments = {"explain"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.input = input;
    return runProgram(dir, options);
}

// The value of a field line ("  encoding:         0x3C00") of the first block, or "".
std::string field(const std::string& out, const std::string& label) {
    // The two blanks and the colon belong to the match. The lines of an operation's result are
    // indented by four blanks, so field(out, "class") does not take "    class:" for the
    // operation's own line.
    const std::string start = "  " + label + ":";
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        // rfind with position 0 can only match at the start of the line, so a label quoted further
        // along in a text is passed over.
        if (line.rfind(start, 0) == 0) {
            // The padding after the colon is skipped, so the tests do not depend on the column of
            // the values. A label with nothing after it gives "", the same as a label that is not
            // there.
            const std::size_t value = line.find_first_not_of(' ', start.size());
            return value == std::string::npos ? "" : line.substr(value);
        }
        // With no line end left, end is the size of the output, and this step takes at past it and
        // ends the loop.
        at = end + 1;
    }
    return "";
}

// The first lines of the blocks: "<value> in <format>".
std::vector<std::string> headings(const std::string& out) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        // Fields and their continuation lines start with a blank, and the lines between blocks are
        // empty, so what remains are the headings. The end > at test comes first because an empty
        // line has no first character of its own to look at.
        if (end > at && out[at] != ' ') lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The interval is uneven because 1 is a power of two: the neighbour below is 2^-11 away and the
// one above 2^-10. Half of each gives 1 - 2^-12 = 0.999755859375 and 1 + 2^-11 = 1.00048828125.
// The significand 1024 is even, so both ties come to it and the brackets are closed.
const std::string kOneInBinary16 =
    "1 in binary16\n"
    "  format:           binary16: 1 sign bit, 5 exponent bits, 10 fraction bits; bias 15, "
    "precision 11 bits\n"
    "  class:            normal\n"
    "  bits:             0 | 01111 | 0000000000\n"
    "  encoding:         0x3C00\n"
    "  sign:             0: positive\n"
    "  exponent field:   01111 = 15; bias 15; unbiased 15 - 15 = 0\n"
    "  fraction field:   0000000000 = 0\n"
    "  significand:      1.0000000000 in binary (the leading 1 implied by the exponent field)\n"
    "  stored value:     1024 * 2^-10 = 1 (1 significant digit)\n"
    "  hexadecimal:      0x1p+0\n"
    "  shortest decimal: 1\n"
    "  interval:         [0.999755859375, 1.00048828125]\n"
    "                    every decimal in it rounds to this value, its ends too: they are ties, "
    "which go\n"
    "                    to the even significand, this one\n"
    "  typed value:      1\n"
    "  rounding:         exact\n"
    "  error:            stored - typed = 0\n"
    "  relative error:   0\n"
    "  error in ulps:    0\n"
    "  ulp:              2^-10 = 0.0009765625\n"
    "  next down:        0x3BFF = 0.99951171875\n"
    "  next up:          0x3C01 = 1.0009765625\n";

// The lower end is the largest finite value plus half its spacing: 65504 + 32 / 2 = 65520. The
// value is given as an encoding, so there is no typed number to compare with and the lines from
// "typed value" to "error in ulps" are absent, as are those for a significand, which an infinity
// lacks.
const std::string kInfinityInBinary16 =
    "0x7C00 in binary16\n"
    "  format:           binary16: 1 sign bit, 5 exponent bits, 10 fraction bits; bias 15, "
    "precision 11 bits\n"
    "  class:            infinity\n"
    "  bits:             0 | 11111 | 0000000000\n"
    "  encoding:         0x7C00\n"
    "  sign:             0: positive\n"
    "  exponent field:   11111 = 31, all ones: an infinity or a NaN\n"
    "  fraction field:   0000000000 = 0\n"
    "  stored value:     +infinity\n"
    "  shortest decimal: inf\n"
    "  interval:         [65520, +infinity)\n"
    "                    every decimal from its lower end up rounds to this infinity; that end, "
    "halfway\n"
    "                    past the largest finite value, is a tie, which goes to the infinity\n"
    "  next down:        0x7BFF = 65504\n"
    "  next up:          none\n";

TEST(ExplainText, AValueFromTopToBottom) {
    RunResult r = explain({"--format", "binary16", "1", "0x7C00"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // The whole output is compared, so an added, missing or reordered line fails here. Each block
    // ends with its own line end; the extra one is the blank line between the two, and none
    // follows the last block.
    EXPECT_EQ(r.out, kOneInBinary16 + "\n" + kInfinityInBinary16);
}

// The words of the exponent field and of the interval where they differ from a normal value's:
// a subnormal's field 0, the largest finite values (whose end away from 0 goes to the infinity)
// and the infinities, whose words do not repeat the end of 309 digits in binary64.
TEST(ExplainText, TheWordsAtTheEdges) {
    // The width of "  interval:" and its padding, 11 + 9 characters, so that continuation lines
    // stand under the value.
    const std::string more(20, ' ');
    struct Case {
        const char* format;
        const char* value;
        std::string lines;
    };
    // 0x7BFF is 65504 with the odd significand 2047, so neither tie comes to it: 65504 - 16 =
    // 65488 goes to the neighbour with 2046, and 65504 + 16 = 65520 to the infinity. 0xFBFF is its
    // mirror image, which swaps the words for below and above. The binary64 case starts at the
    // comma, after the long lower end, so that those digits need not be written out.
    const Case cases[] = {
        {"half", "0x0001",
         "  exponent field:   00000 = 0; bias 15; read as 1, as for the smallest normal: unbiased "
         "1 - 15 = -14\n"},
        {"x87", "0x0000_0000000000000001",
         "  exponent field:   000000000000000 = 0; bias 16383; read as 1, as for the smallest "
         "normal: unbiased 1 - 16383 = -16382\n"},
        {"half", "0x7BFF",
         "  interval:         (65488, 65520)\n" + more +
             "every decimal inside it rounds to this value, its ends not: they are ties, which\n" +
             more +
             "go to the even significand below, the neighbour's, and to the infinity above\n"},
        {"half", "0xFBFF",
         "  interval:         (-65520, -65488)\n" + more +
             "every decimal inside it rounds to this value, its ends not: they are ties, which\n" +
             more +
             "go to the infinity below and to the even significand above, the neighbour's\n"},
        {"half", "0xFC00",
         "  interval:         (-infinity, -65520]\n" + more +
             "every decimal from its upper end down rounds to this infinity; that end, halfway\n" +
             more + "past the largest finite value, is a tie, which goes to the infinity\n"},
        {"double", "inf",
         ", +infinity)\n" + more +
             "every decimal from its lower end up rounds to this infinity; that end, halfway\n" +
             more + "past the largest finite value, is a tie, which goes to the infinity\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.value);
        RunResult r = explain({"--format", c.format, c.value});
        EXPECT_EQ(r.exitStatus, 0);
        // Only the lines of the case are looked for, anywhere in the output; the other fields of
        // these values are not checked here. A failure prints the whole output, since the position
        // alone would tell nothing.
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
    }
}

TEST(ExplainText, AnOperation) {
    // 0.1 + 0.2 in binary64 is exactly halfway between two neighbours; the tie goes to the even
    // significand, up.
    RunResult r = explain({"0.1 + 0.2"});
    EXPECT_EQ(r.exitStatus, 0);
    // The sum is that of the two stored values, not of the decimals 0.1 and 0.2, which is why the
    // exact result is not 0.3. Near 0.3 the spacing is 2^-54, and the error shown, 2.77...e-17, is
    // 2^-55: the half ulp expected below.
    const std::string start =
        "0.1 + 0.2 in binary64\n"
        "  format:           binary64: 1 sign bit, 11 exponent bits, 52 fraction bits; bias 1023, "
        "precision 53 bits\n"
        "  operation:        addition, of the exact values, rounded to nearest, ties to even\n"
        "  a:                0.1, stored as 0x3FB999999999999A = "
        "0.1000000000000000055511151231257827021181583404541015625\n"
        "  b:                0.2, stored as 0x3FC999999999999A = "
        "0.200000000000000011102230246251565404236316680908203125\n"
        "  exact result:     0.3000000000000000166533453693773481063544750213623046875\n"
        "  rounded result:   0x3FD3333333333334 = "
        "0.3000000000000000444089209850062616169452667236328125\n"
        "  error:            rounded - exact = 2.77555756156289135105907917022705078125e-17\n";
    // The text is compared only as far as the error line. What follows is picked out by label, so
    // fields may be added after it without changing this test.
    EXPECT_EQ(r.out.substr(0, start.size()), start);
    EXPECT_EQ(field(r.out, "error in ulps"), "0.5");
    EXPECT_EQ(field(r.out, "exceptions"), "inexact");
    // The rounded result's own lines follow, indented.
    EXPECT_NE(r.out.find("\n  result:\n    class:            normal\n"), std::string::npos);
    // The four blanks are part of the text looked for: they show that the line belongs to the
    // nested result and not to the operation itself.
    EXPECT_NE(r.out.find("\n    shortest decimal: 0.30000000000000004\n"), std::string::npos);
}

TEST(ExplainJson, OneObjectALineWithEveryField) {
    RunResult r = explain({"--json", "--format=binary16", "1"});
    EXPECT_EQ(r.exitStatus, 0);
    // The value 1 is stored exactly, so its three errors are the same object. Zero counts no
    // significant digits, hence 0 and not 1.
    const std::string zero = R"({"decimal":"0","significantDigits":0,"complete":true})";
    // The exact comparison fixes the order of the keys and the single line end as well as the
    // values. Decimals and big integers are strings, which keeps digits that a reader's
    // floating-point numbers would lose. Keys that do not apply, such as "nan" and "x87", are
    // present as null, so a reader finds the same keys in each value's object.
    EXPECT_EQ(
        r.out,
        R"({"input":"1","format":{"name":"binary16","bits":16,"exponentBits":5,)"
        R"("integerBit":"implicit","fractionBits":10,"bias":15,"precision":11,"minExponent":-14,)"
        R"("maxExponent":15},"kind":"value","typed":{"form":"decimal","value":{"decimal":"1",)"
        R"("significantDigits":1,"complete":true},"exceptions":{"inexact":false,)"
        R"("underflow":false,"overflow":false,"divideByZero":false,"invalid":false},)"
        R"("error":{"absolute":)" +
            zero + R"(,"relative":)" + zero + R"(,"ulps":)" + zero +
            R"(}},"class":"normal","encoding":"0x3C00","bits":{"sign":"0",)"
            R"("exponent":"01111","integer":null,"fraction":"0000000000"},)"
            R"("sign":{"bit":0,"negative":false},"exponent":{"field":15,"bias":15,"unbiased":0},)"
            R"("fraction":{"integer":"0"},"significand":{"binary":"1.0000000000",)"
            R"("integer":"1024","exponent":-10},"value":{"decimal":"1","significantDigits":1,)"
            R"("complete":true},"exactBinary":{"significand":"1024","exponent":-10},)"
            R"("hexadecimal":"0x1p+0","shortest":"1","interval":{"low":{"decimal":"0.999755859375",)"
            R"("significantDigits":12,"complete":true,"included":true},)"
            R"("high":{"decimal":"1.00048828125","significantDigits":12,"complete":true,)"
            R"("included":true}},"ulp":{"exponent":-10,"value":{"decimal":"0.0009765625",)"
            R"("significantDigits":7,"complete":true}},"nextDown":{"encoding":"0x3BFF",)"
            R"("class":"normal","value":{"decimal":"0.99951171875","significantDigits":11,)"
            R"("complete":true}},"nextUp":{"encoding":"0x3C01","class":"normal",)"
            R"("value":{"decimal":"1.0009765625","significantDigits":11,"complete":true}},)"
            R"("nan":null,"x87":null})"
            "\n");
}

TEST(ExplainJson, OperationsNaNsAndErrorsAsObjects) {
    RunResult r = explain({"--json", "--format", "binary32", "1 / 0", "-nan", "1.2.3"});
    // One unreadable value is enough for status 3, although the two before it are explained in
    // full.
    EXPECT_EQ(r.exitStatus, 3);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = r.out.find('\n', at);
        lines.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    // An assertion that stops the test, since the lines below are reached by index.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("kind":"operation","operation":"division","operands":[)"),
              std::string::npos);
    // Dividing a nonzero number by zero gives an infinity as its exact result, so only
    // divideByZero is set: nothing was rounded, and overflow and inexact stay false.
    EXPECT_NE(lines[0].find(R"("exact":{"class":"infinity","negative":false,"value":null})"),
              std::string::npos);
    EXPECT_NE(lines[0].find(R"("exceptions":{"inexact":false,"underflow":false,"overflow":false,)"
                            R"("divideByZero":true,"invalid":false})"),
              std::string::npos);
    EXPECT_NE(lines[0].find(R"("result":{"class":"infinity","encoding":"0x7F800000")"),
              std::string::npos);
    // The sign typed before nan is kept in the top bit: 0xFFC00000 here, where nan without a sign
    // gives 0x7FC00000.
    EXPECT_NE(lines[1].find(R"("class":"quiet NaN","encoding":"0xFFC00000")"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("nan":{"quiet":true,"payload":"0x000000"})"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("shortest":null,"interval":null)"), std::string::npos);
    // With --json the error is an object in the output, at the place of its value, so a reader can
    // match lines to values. Its format is null, though binary32 was asked for.
    EXPECT_EQ(lines[2], R"({"input":"1.2.3","format":null,"kind":"error",)"
                        R"("error":"unexpected '.' after '1.2'"})");
    // An operand's rounding error, as a single value's: 0.1 is stored in binary32 as 13421773 *
    // 2^-27, 0.2 * 2^-27 above it.
    RunResult product = explain({"--json", "--format", "binary32", "0.1 * 3"});
    // Worked out: 0.1 * 2^27 = 13421772.8, stored as 13421773, which is 0.2 ulp above. The
    // absolute error is 0.2 * 2^-27 = 1.49...e-9, and divided by 0.1 it is the relative one,
    // 1.49...e-8.
    EXPECT_NE(product.out.find(
                  R"("error":{"absolute":{"decimal":"1.490116119384765625e-9","significantDigits":)"
                  R"(19,"complete":true},"relative":{"decimal":"1.490116119384765625e-8",)"
                  R"("significantDigits":19,"complete":true},"ulps":{"decimal":"0.2",)"
                  R"("significantDigits":1,"complete":true}}},"encoding":"0x3DCCCCCD")"),
              std::string::npos)
        << product.out;
}

// Every form of VALUE, in binary32: the encoding it gives (of the rounded result, for an
// operation).
TEST(ExplainValues, EveryForm) {
    struct Case {
        std::string value;
        std::string encoding;
    };
    // A "p" makes 0x a hexadecimal float; without it, 0x and 8 digits are the encoding itself.
    // Values out of range are answers and not errors: 1E+300 overflows to the infinity, and 1e-46
    // is below half of the smallest subnormal 2^-149, about 7e-46, so it becomes 0. "-0" keeps its
    // sign bit. Operands may themselves be encodings, as in the last case, which is 1 + 1.
    const Case cases[] = {
        {"0.1", "0x3DCCCCCD"},
        {"1.5", "0x3FC00000"},
        {"-2", "0xC0000000"},
        {".5", "0x3F000000"},
        {"5.", "0x40A00000"},
        {"1E+300", "0x7F800000"},
        {"1e-46", "0x00000000"},
        {"-0", "0x80000000"},
        {"inf", "0x7F800000"},
        {"-Infinity", "0xFF800000"},
        {"nan", "0x7FC00000"},
        {"+NaN", "0x7FC00000"},
        {"-nan", "0xFFC00000"},
        {"0x1.99999ap-4", "0x3DCCCCCD"},
        {"0x1.8p1", "0x40400000"},
        {"-0x1p-149", "0x80000001"},
        {"0x3DCCCCCD", "0x3DCCCCCD"},
        {"0x3dcc_cccd", "0x3DCCCCCD"},
        {"0b0 10000000 10000000000000000000000", "0x40400000"},
        {"0b0_10000000_10000000000000000000000", "0x40400000"},
        {"1 + 2", "0x40400000"},
        {"1-2", "0xBF800000"},
        {"2 * 3", "0x40C00000"},
        {"1 / 4", "0x3E800000"},
        {"sqrt(4)", "0x40000000"},
        {"fma(2, 3, 1)", "0x40E00000"},
        {"0x3F800000 + 0b0 01111111 00000000000000000000000", "0x40000000"},
    };
    std::vector<std::string> values;
    for (const Case& c : cases)
        values.push_back(c.value);
    // All the values go to one run, so the test covers their order and separation as well as each
    // encoding. The exit status 0 therefore means that none of them was refused.
    std::vector<std::string> arguments = {"--format", "single"};
    arguments.insert(arguments.end(), values.begin(), values.end());
    RunResult r = explain(arguments);
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // Each value's block, in order.
    std::size_t at = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The heading repeats the value as it was typed. The search is not tied to the start of a
        // line, so it begins after the previous heading's start: from the top, ".5 in binary32"
        // would be found inside "1.5 in binary32". The assertion below stops the test, because a
        // missing block leaves no position to go on from.
        const std::size_t start = r.out.find(c.value + " in binary32\n", at);
        ASSERT_NE(start, std::string::npos);
        // A block ends at the blank line. The last one has none, so end is npos, and the very
        // large count is cut by substr to what is left.
        const std::size_t end = r.out.find("\n\n", start);
        const std::string block = r.out.substr(start, end - start);
        // An operation has no "encoding" line at the outer level, only the nested one of its
        // result, so its encoding is read from "rounded result".
        const bool operation = block.find("\n  operation:") != std::string::npos;
        const std::string shown = field(block, operation ? "rounded result" : "encoding");
        // Only the start is compared because a rounded result goes on after its encoding with " =
        // " and the decimal.
        EXPECT_EQ(shown.substr(0, c.encoding.size()), c.encoding);
        at = start + 1;
    }
}

TEST(ExplainInput, OneValueALineFromTheStandardInputAmongTheOthers) {
    // CR LF line ends, blank lines and a last line without a line end; "-" takes its place
    // among the other values.
    RunResult r = explain({"--format=binary16", "1", "-", "2"}, "3\r\n\n   \n0x3C00\r\n0.5 * 4");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.err, "");
    // The headings show the values as read: "3" and "0x3C00" have lost their CR, the blank lines
    // have given neither a block nor an error, and the last line counts without its line end. "2"
    // comes after them, so the input is finished before the next argument is taken.
    EXPECT_EQ(headings(r.out),
              (std::vector<std::string>{"1 in binary16", "3 in binary16", "0x3C00 in binary16",
                                        "0.5 * 4 in binary16", "2 in binary16"}));
}

TEST(ExplainInput, AllFormatsInTurnAndEncodingsInTheFormatsOfTheirWidth) {
    RunResult r = explain({"--format", "all", "1", "0x7C00", "0x00000000000000000001"});
    EXPECT_EQ(r.exitStatus, 0);
    // A decimal is explained in all six formats. Four hexadecimal digits are 16 bits, which fit
    // binary16 and bfloat16, and twenty are 80 bits, which fit only x87. The formats of another
    // width are passed over without an error.
    EXPECT_EQ(headings(r.out),
              (std::vector<std::string>{"1 in binary16", "1 in bfloat16", "1 in binary32",
                                        "1 in binary64", "1 in x87", "1 in binary128",
                                        "0x7C00 in binary16", "0x7C00 in bfloat16",
                                        "0x00000000000000000001 in x87"}));
    // The same 16 bits mean different things: an infinity in binary16, but in bfloat16 the
    // exponent field is 11111000 = 248, short of all ones, so the number is normal.
    EXPECT_NE(r.out.find("0x7C00 in bfloat16\n  format:           bfloat16: 1 sign bit, 8 "
                         "exponent bits, 7 fraction bits; bias 127, precision 8 bits\n"
                         "  class:            normal\n"),
              std::string::npos);
}

TEST(ExplainInput, DigitsCutLongDecimalsAndCountThem) {
    // The smallest binary128 subnormal, 2^-16494 = 5^16494 * 10^-16494: 11,529 significant
    // digits, of which the first 40 are shown, cut (the reference's digits of 5^16494).
    RunResult r = explain(
        {"--format", "binary128", "--digits", "40", "0x0000_0000_0000_0000_0000_0000_0000_0001"});
    EXPECT_EQ(r.exitStatus, 0);
    // The digits come from the tests' own big integers and not from the program. 2^-16494 is
    // 5^16494 / 10^16494, so the significant digits are those of 5^16494, and the exponent is
    // 11528 - 16494 = -4966.
    const std::string digits = BigUint::power(5, 16494).decimal();
    ASSERT_EQ(digits.size(), 11529u);
    // One digit before the point and 39 after it make the 40 asked for. They are cut and not
    // rounded, so a plain prefix is the right expectation.
    const std::string first = digits.substr(0, 1) + "." + digits.substr(1, 39);
    EXPECT_EQ(field(r.out, "stored value"),
              "1 * 2^-16494 = " + first + "...e-4966 (40 of 11,529 significant digits)");
    // The shortest decimal is not cut by --digits, and one digit is enough here: no other
    // binary128 value is as near to 6e-4966.
    EXPECT_EQ(field(r.out, "shortest decimal"), "6e-4966");
    EXPECT_EQ(field(r.out, "next down"), "0x00000000000000000000000000000000 = 0");
    // The interval's ends cut: their counts after the interval. 0x3C01 is 1 + 2^-10, its ends
    // 1 + 2^-10 -/+ 2^-11 = 1.00048828125 and 1.00146484375; 0x3800 is 0.5, its ends
    // 0.5 - 2^-13 = 0.4998779296875 and 0.5 + 2^-12 = 0.500244140625; the infinity's end 65520.
    const struct {
        // Leading zeros do not count as digits: 0.4998779296875 has 13 and 0.500244140625 has 12.
        // With 12 only the low end is cut and named, with 13 neither is and no count follows.
        // 0x3C01 has the odd significand 1025, so its interval is open; that of 0x3800 is even, so
        // it is closed.
        const char* digits;
        const char* encoding;
        const char* interval;
    } ends[] = {
        {"3", "0x3C01", "(1.00..., 1.00...) (3 of 12 and 3 of 12 significant digits)"},
        {"12", "0x3800",
         "[0.499877929687..., 0.500244140625] (the low end: 12 of 13 significant digits)"},
        {"13", "0x3800", "[0.4998779296875, 0.500244140625]"},
        {"3", "0xFC00", "(-infinity, -6.55...e4] (3 of 4 significant digits)"},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(std::string(e.digits) + " " + e.encoding);
        RunResult half = explain({"--format", "half", "--digits", e.digits, e.encoding});
        EXPECT_EQ(half.exitStatus, 0);
        EXPECT_EQ(field(half.out, "interval"), e.interval);
    }
    // 1/3 does not end: its first 40 digits, or N.
    RunResult third = explain({"--digits", "5", "1 / 3"});
    // A quotient that does not end has no total to count against, so the note gives only the
    // number of digits shown. The run after this one has no --digits and shows the default, 40.
    EXPECT_EQ(field(third.out, "exact result"), "0.33333... (the first 5 digits: it does not end)");
    RunResult plain = explain({"1 / 3"});
    EXPECT_EQ(field(plain.out, "exact result"),
              "0." + std::string(40, '3') + "... (the first 40 digits: it does not end)");
}

// The end of an error line about a value in these tests. It names the widths of binary64, so it
// fits only runs in the default format; the check with all the formats stops at "; a value is" for
// that reason.
const std::string kForms =
    "; a value is a decimal (0.1, -1.5e-7), inf, infinity or nan, a hexadecimal float "
    "(0x1.8p-3), an encoding (0x and 16 hexadecimal digits or 0b and 64 bits for binary64), or "
    "one operation: A + B, A - B, A * B, A / B, sqrt(A), fma(A, B, C)\n";

TEST(ExplainErrors, AValueThatCannotBeReadIsOneLineAndTheOthersAreStillExplained) {
    RunResult r = explain({"1", "1.2.3", "0x10", "2", "fma(1, 2)"});
    EXPECT_EQ(r.exitStatus, 3);
    // The whole error output is compared: one line for each refused value, in the order of the
    // arguments, and nothing for the values that are read.
    EXPECT_EQ(r.err, "realbits explain: cannot read '1.2.3': unexpected '.' after '1.2'" + kForms +
                         "realbits explain: cannot read '0x10': 0x10 has 2 hexadecimal digits, "
                         "and an encoding of binary64 has 16" +
                         kForms +
                         "realbits explain: cannot read 'fma(1, 2)': fma takes 3 operands, "
                         "separated by commas" +
                         kForms);
    EXPECT_EQ(headings(r.out), (std::vector<std::string>{"1 in binary64", "2 in binary64"}));
    // From the standard input too, a control character shown so that the error stays one line,
    // in the value and where the reason names it.
    RunResult fromInput = explain({"-"}, std::string("1\nx\x01y\n\x1b[31mX\n1") + '\0' + "\n2\n");
    EXPECT_EQ(fromInput.exitStatus, 3);
    EXPECT_EQ(fromInput.err,
              "realbits explain: cannot read 'x\\x01y': unexpected 'x' at its start" + kForms +
                  "realbits explain: cannot read '\\x1b[31mX': unexpected '\\x1b' at its start" +
                  kForms + "realbits explain: cannot read '1\\x00': unexpected '\\x00' after '1'" +
                  kForms);
    EXPECT_EQ(headings(fromInput.out),
              (std::vector<std::string>{"1 in binary64", "2 in binary64"}));
    // An encoding of no format's width, for all of them.
    RunResult all = explain({"--format=all", "0b101"});
    EXPECT_EQ(all.exitStatus, 3);
    // 3 bits match no format, so the value is an error once for the run and not passed over as a
    // width that fits only some formats.
    EXPECT_NE(all.err.find("cannot read '0b101': 0b101 has 3 bits, and no format has encodings of "
                           "3 bits; a value is"),
              std::string::npos);
}

TEST(ExplainOptions, ReadAsGnuProgramsReadTheirs) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // Empty with status 0 means success. Empty with status 3 marks the case where the value is
        // refused and not an option, which has another form of message and is checked in the last
        // branch.
        std::string error;  // the problem, in the line that names it
    };
    // Among the accepted cases are shortened names (--f, --j), an option after the value, format
    // names in another case of letters, and -1.5, whose hyphen does not make it an option. After
    // "--" nothing is an option, so "--json" there is a value that cannot be read. The digit
    // counts try both sides of the limits: 0 and 100001 fail, 100000 passes.
    const Case cases[] = {
        {{"--f", "half", "--j", "1"}, 0, ""},
        {{"--digits=3", "--format=REAL(16)", "1"}, 0, ""},
        {{"1", "--format", "Quad"}, 0, ""},
        {{"--", "-1"}, 0, ""},
        {{"-1.5"}, 0, ""},
        {{}, 3, "no value to explain"},
        {{"--bogus", "1"}, 3, "unrecognized option '--bogus'"},
        {{"--format"}, 3, "option '--format' requires an argument"},
        {{"--json=yes", "1"}, 3, "option '--json' doesn't allow an argument"},
        {{"--format", "binary80", "1"},
         3,
         "invalid format 'binary80': binary16 (half), bfloat16, binary32 (single, REAL(4)), "
         "binary64 (double, REAL(8)), x87 (extended), binary128 (quad, REAL(16)) or all"},
        {{"--digits", "100000", "1 / 3"}, 0, ""},
        {{"--digits", "0", "1"}, 3, "invalid digit count '0': a whole number from 1 to 100000"},
        {{"--digits", "x", "1"}, 3, "invalid digit count 'x': a whole number from 1 to 100000"},
        {{"--digits", "100001", "1"},
         3,
         "invalid digit count '100001': a whole number from 1 to 100000"},
        {{"--", "--json"}, 3, ""},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets show where one argument ends, which blanks alone would not for a value such
        // as "1 / 3".
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        RunResult r = explain(c.arguments);
        EXPECT_EQ(r.exitStatus, c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(r.out.empty());
        } else if (!c.error.empty()) {
            EXPECT_EQ(r.err, "realbits explain: " + c.error + "; try 'realbits explain --help'\n");
            // A bad option leaves the output empty even beside a good value such as 1: the command
            // line is judged before a value is explained.
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_NE(r.err.find("cannot read '--json'"), std::string::npos) << r.err;
        }
    }
    // --he is enough for --help, and it takes effect before --bogus is refused. The value 1 is not
    // explained either, as the output starts with the usage line.
    RunResult help = explain({"1", "--he", "--bogus"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(
        help.out.rfind("Usage: realbits explain [--format F] [--json] [--digits N] VALUE...\n", 0),
        0u);
    EXPECT_EQ(help.err, "");
}

TEST(ExplainFailures, AFailedWriteIs38AndAFailedReadIs39) {
    TempDir dir;
    RunOptions options;
    options.arguments = {"explain", "1"};
    // A write to the full device fails for lack of space, so the value is read well and the
    // failure can only come from the output.
    options.stdoutMode = RunOptions::Stdout::DevFull;
    RunResult r = runProgram(dir, options);
    EXPECT_EQ(r.exitStatus, 38);
    EXPECT_EQ(r.err, "realbits: severe (38): error during write, unit -1, file CONOUT$\n");
    options.arguments = {"explain", "-"};
    // The options are used again, so the output must go back to a pipe; left on the full device, a
    // failed write could hide the failed read.
    options.stdoutMode = RunOptions::Stdout::Pipe;
    // A directory can be opened but not read as a file, which makes the first read fail and not
    // merely find the end of the input.
    options.stdinMode = RunOptions::Stdin::Directory;
    r = runProgram(dir, options);
    EXPECT_EQ(r.exitStatus, 39);
    EXPECT_EQ(r.err, "realbits: severe (39): error during read, unit -4, file CONIN$\n");
}

// The same values ten times over: the peak memory stays where it was.
TEST(ExplainStream, ALongInputDoesNotGrowTheMemory) {
    if (std::string reason = runnerPreventsReason(); !reason.empty()) GTEST_SKIP() << reason;
#if defined(REALBITS_ADDRESS_SANITIZER)
    GTEST_SKIP() << "memory is not measured under the address sanitizer";
#else
    // Gives the peak resident memory, in KiB, after count values. The count must be a multiple of
    // 8, the length of the cycle of values: the wait below expects count / 8 cycles, 250 for 2,000
    // values.
    auto peakOf = [](int count) {
        TempDir dir;
        LiveProgram program(dir, {"explain", "-"});
        std::string input;
        const char* values[] = {"0.1",       "0x3FB999999999999A",
                                "1e-310",    "1.7976931348623157e308",
                                "0.1 + 0.2", "sqrt(2)",
                                "nan",       "1/3"};
        for (int i = 0; i < count; ++i)
            input += std::string(values[i % 8]) + "\n";
        EXPECT_TRUE(program.sendAll(input));
        // The last value of the cycle: its heading appears once in each cycle, so counting it
        // tells how far the program has come.
        const std::string last = "1/3 in binary64\n";
        std::size_t seen = 0;
        std::size_t scanned = 0;
        EXPECT_TRUE(program.waitForOutput(
            [&](const std::string& out) {
                // The search goes on after the last heading found and not from the top, which
                // would count headings twice and scan a growing output again. A heading that has
                // arrived only in part is not passed over: scanned moves only on a full match, so
                // the next call finds it.
                for (std::size_t at = out.find(last, scanned); at != std::string::npos;
                     at = out.find(last, at + 1)) {
                    ++seen;
                    scanned = at + 1;
                }
                return seen == static_cast<std::size_t>(count / 8);
            },
            std::chrono::minutes(5)));
        long peak = 0;
        // The memory is read while the program still waits for input, since a process that has
        // ended has no figures to read. If there are none the peak stays 0, which the assertion
        // after both runs turns into a failure.
        if (std::optional<ProcessMemory> memory = processMemory(program.pid())) {
            peak = memory->peakResidentKb;
        }
        // The end of the input is what lets the program finish; waiting for it with the input
        // still open would not return.
        program.closeInput();
        RunResult r = program.wait();
        EXPECT_EQ(r.exitStatus, 0);
        return peak;
    };
    const long small = peakOf(2000);
    const long large = peakOf(20000);
    // Without this, a failed measurement of 0 in both runs would pass the comparison below.
    ASSERT_GT(small, 0);
    // Ten times the input may raise the peak by a tenth at most: 5,000 KiB for the short run would
    // allow 5,500 for the long one. The product comes before the division, as 11 / 10 alone is 1
    // in whole numbers.
    EXPECT_LE(large, small * 11 / 10) << "2,000 values: " << small << " KiB, 20,000: " << large;
#endif
}

}  // namespace
}  // namespace realbits::testing
