// Reading the answers: the kind (free-form integer), the base name and the reply (fixed-width
// texts), the x answer (free-form text) and its conversion into each kind, on a console held in
// memory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "tests/support/bits.h"
#include "textio/os/memory_system.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace realbits::textio {
namespace {

// A console whose standard input is `input`, delivered `chunk` bytes per read, with a small
// buffer so that long lines make it grow.
struct Console {
    // The small buffer of 16 bytes makes even modest lines go through its growth; `bufferLimit`
    // caps that growth, so a test can provoke the out-of-memory status without using up real
    // memory.
    explicit Console(std::string input, std::size_t chunk = 4096,
                     std::size_t bufferLimit = ConsoleInput::kNoBufferLimit)
        : system(std::move(input), chunk), reader(system, resultFile, 16, bufferLimit) {}

    // Runs a read without status that must end the run; the exit status.
    template <class Read>
    int exitStatusOf(Read read) {
        // The end of the run arrives as a thrown ProcessExit, so the test goes on after it and can
        // still look at the console's error output. An exception of another type is not caught
        // here and passes on to the test framework.
        try {
            read();
        } catch (const os::ProcessExit& exit) {
            return exit.status;
        }
        // Reached when the read returned normally. ADD_FAILURE records the failure without leaving
        // the function, hence the return below; 0 is none of the exit statuses the callers expect,
        // so their comparison fails as well.
        ADD_FAILURE() << "the read did not end the run";
        return 0;
    }

    // The order of these three members matters: members are initialised in the order of their
    // declaration, and `resultFile` is built from `system`, `reader` from both. Moving `reader` up
    // would hand it objects that do not exist yet.
    os::MemorySystem system;
    ResultFile resultFile{system};
    ValueReader reader;
};

// Spells the expected line out instead of calling fatalReportLine, so a change to that function's
// wording shows up here. consoleReport(24, "end-of-file during read") gives "realbits: severe
// (24): end-of-file during read, unit -4, file CONIN$" and a line end.
std::string consoleReport(int number, const std::string& message) {
    return "realbits: severe (" + std::to_string(number) + "): " + message +
           ", unit -4, file CONIN$\n";
}

// ----- the kind: readFreeInteger -----

struct IntegerCase {
    std::string input;
    // 0 for a value or an empty item, -1 for the end of the input, 59 for a syntax breach, 64 for
    // a failed conversion.
    ReadStatus status;
    std::int32_t value;  // what the target holds afterwards; it starts at 77
};

// Status and target are checked separately because neither follows from the other: 64 comes with a
// stored 0 in the integer form ("2147483648") but with an untouched target in the real form
// ("1E400"), and status 0 can leave the target alone (",").
TEST(ReadFreeInteger, ValuesStatusesAndTarget) {
    // No input below yields 77, so finding it afterwards proves that the reader stored nothing,
    // which a start value of 0 could not show for the failed conversions that store 0.
    constexpr std::int32_t kept = 77;
    // A sign after digits starts an exponent in the real form, so "1.5+1" is 1.5e1 = 15, while
    // "25-1" has no point and fails as an integer. A real value out of range becomes the lowest
    // 32-bit integer whatever its sign; it is written -2147483647 - 1 because 2147483648 itself
    // does not fit a 32-bit int.
    const IntegerCase cases[] = {
        // plain values, blanks and empty records before them, what follows them
        {"16\n", 0, 16},
        {"  16  \n", 0, 16},
        {"08\n", 0, 8},
        {"+8\n", 0, 8},
        {"-4\n", 0, -4},
        {"\n\n \t \n8\n", 0, 8},
        {"\r \r8\n", 0, 8},
        {"8 abc\n", 0, 8},
        {"8,9\n", 0, 8},
        {"8/\n", 0, 8},
        {"8)\n", 0, 8},
        {"4", 0, 4},
        {"4\r\n", 0, 4},
        // repeat counts
        {"3*8\n", 0, 8},
        {"0*8\n", 0, 8},
        {"2*3*4\n", 0, 4},
        {"3* 8\n", 0, kept},
        {"3*\n8\n", 0, kept},
        {"3*,8\n", 0, kept},
        // real form: converted as binary64, cut toward zero
        {"8.9\n", 0, 8},
        {"1.6e1\n", 0, 16},
        {"16.99\n", 0, 16},
        {"4D0\n", 0, 4},
        {"4q0\n", 0, 4},
        {"1.5+1\n", 0, 15},
        {"25-1\n", 64, 0},  // integer form: a sign between digits
        {"1E\n", 0, 1},
        {"0.5\n", 0, 0},
        {"-0.5\n", 0, 0},
        {"1e-400\n", 0, 0},
        {"2147483647.9\n", 0, 2147483647},
        {"-2147483648.9\n", 0, -2147483647 - 1},
        {"1E10\n", 0, -2147483647 - 1},
        {"-1E10\n", 0, -2147483647 - 1},
        {"2147483648.0\n", 0, -2147483647 - 1},
        {"1E400\n", 64, kept},
        {"1.5-2-3\n", 64, kept},
        // integer form: the 32-bit range, and 0 after a failed conversion
        {"2147483647\n", 0, 2147483647},
        {"-2147483648\n", 0, -2147483647 - 1},
        {"00000000000000000000008\n", 0, 8},
        {"2147483648\n", 64, 0},
        {"-2147483649\n", 64, 0},
        {"99999999999999999999\n", 64, 0},
        {"1+5\n", 64, 0},
        {"Inf\n", 64, 0},
        {"-infinity\n", 64, 0},
        {"NaN\n", 64, 0},
        // quoted values are texts
        {"'8'\n", 64, kept},
        {"\"8\"\n", 64, kept},
        // syntax breaches
        {"abc\n", 59, kept},
        {"8x\n", 59, kept},
        {"1.2.3\n", 59, kept},
        {"+\n", 59, kept},
        {"-\n", 59, kept},
        {"E5\n", 59, kept},
        {"1E+-5\n", 59, kept},
        {"(8,9)\n", 59, kept},
        {"4\r\r\n", 59, kept},  // the record is 4 and a carriage return
        // A number has no length limit (that of 2049 characters is a text value's); a quoted
        // value is a text and keeps it.
        {std::string(2049, '0') + "8\n", 0, 8},
        {std::string("8.") + std::string(2049, '0') + "\n", 0, 8},
        {std::string(2050, '1') + "\n", 64, 0},
        {std::string("'") + std::string(2050, '8') + "'\n", 59, kept},
        // truth values
        {"T\n", 0, -1},
        {"F\n", 0, 0},
        {".true.\n", 0, -1},
        {"false\n", 0, 0},
        // no value
        {",\n", 0, kept},
        {"/\n", 0, kept},
        {"", -1, kept},
        {"\n\n  \n", -1, kept},
        {"\x1a\n8\n", -1, kept},
        {"'8", -1, kept},
        {"'8\n", -1, kept},
    };
    // Whole lines per read of the operating system, and one byte at a time.
    for (std::size_t chunk : {4096, 1}) {
        for (const IntegerCase& c : cases) {
            // A new console for each case keeps unread input of one case from reaching the next.
            // With a chunk of 1, pairs such as the carriage return and line feed of "4\r\n" are
            // split over two reads.
            Console console(c.input, chunk);
            std::int32_t target = kept;
            EXPECT_EQ(console.reader.readFreeInteger(target), c.status) << c.input;
            EXPECT_EQ(target, c.value) << c.input;
        }
    }
}

// ----- the answer text: readFreeText -----

struct TextCase {
    std::string input;
    // There is no status field because readFreeText returns none: a failure ends the run, and the
    // cases for that stand in FailuresEndTheRun.
    std::string text;  // the target afterwards; it starts as "previous"
};

TEST(ReadFreeText, FirstValueOfTheAnswer) {
    const std::string kept = "previous";
    // An item ends at a blank, tab, comma, slash or NUL, but a parenthesis belongs to the text.
    // Inside quotes those separators are plain characters, a doubled quote stands for one, and a
    // record end adds nothing: 1000 characters on one record and 1049 on the next make 2049, the
    // longest text accepted here.
    const TextCase cases[] = {
        {"1.5 2.5\n", "1.5"},
        {"1,5\n", "1"},
        {"1/2\n", "1"},
        {"a\tb\n", "a"},
        {std::string("ab\0cd\n", 6), "ab"},
        {"ab)c(d+.-\n", "ab)c(d+.-"},
        {"\n\n  \t\r abc\n", "abc"},
        {"abc\r\r\n", "abc\r"},
        {"2*-0.1\n", "-0.1"},
        {"2*'x y'\n", "x y"},
        {"1234567890123456789012345\n", "1234567890123456789012345"},
        {std::string(2049, 'a') + "\n", std::string(2049, 'a')},
        // quoted values: doubled quotes, the other quote, continuation on the next records
        {"'1.5 2.5'\n", "1.5 2.5"},
        {"'it''s'\n", "it's"},
        {"\"say \"\"hi\"\"\"\n", "say \"hi\""},
        {"\"a'b\"\n", "a'b"},
        {"'abc\ndef'\n", "abcdef"},
        {"'ab\n\ncd' x\n", "abcd"},
        {"''\n", ""},
        {std::string("'") + std::string(1000, 'q') + "\n" + std::string(1049, 'q') + "'\n",
         std::string(2049, 'q')},
        // no value: the previous text stays
        {",\n", kept},
        {"/\n", kept},
        {"3*\n", kept},
        {"3* abc\n", kept},
    };
    for (std::size_t chunk : {4096, 1}) {
        for (const TextCase& c : cases) {
            Console console(c.input, chunk);
            // Reset for each case, so that "previous" afterwards means that the item was empty;
            // the case "''" shows the difference, as it stores an empty text.
            std::string target = kept;
            console.reader.readFreeText(target);
            EXPECT_EQ(target, c.text) << c.input;
        }
    }
}

struct FatalCase {
    std::string input;
    int status;
};

TEST(ReadFreeText, FailuresEndTheRun) {
    // A quoted text whose closing quote never comes is an end of input, not a syntax breach. The
    // last two cases are one character longer than the 2049 that FirstValueOfTheAnswer accepts,
    // quoted and unquoted; the quotes themselves do not count.
    const FatalCase cases[] = {
        {"", 24},
        {"\n \n\t\n", 24},
        {"\x1a\n", 24},
        {"'abc", 24},
        {"'abc\n", 24},
        {std::string(2050, 'a') + "\n", 59},
        {std::string("'") + std::string(2050, 'a') + "'\n", 59},
    };
    for (const FatalCase& c : cases) {
        Console console(c.input);
        std::string target = "previous";
        // The report is compared after this call because it is written on the way to the exit. The
        // input is cut to 20 characters in the message to keep the cases of 2050 characters
        // readable.
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFreeText(target); }), c.status)
            << c.input.substr(0, 20);
        // The choice knows two statuses; a case with another number added to the table needs its
        // own text here.
        std::string message =
            c.status == 24 ? "end-of-file during read" : "list-directed I/O syntax error";
        EXPECT_EQ(console.system.error, consoleReport(c.status, message));
    }
}

// ----- the base name and the reply: readFixedText -----

struct FixedCase {
    std::string input;
    std::size_t w;
    // Has exactly `w` characters in each case: a longer record is cut, a shorter one is filled
    // with blanks at its end.
    std::string text;
};

TEST(ReadFixedText, FirstCharactersOfTheRecord) {
    // Nothing separates items here: leading blanks, quotes, commas and tabs count as characters,
    // and an empty record is an answer of blanks where the free-form reads would go on to the next
    // record. One carriage return before the line feed belongs to the line end, so "ab\r\r\n"
    // keeps one of its two.
    const FixedCase cases[] = {
        {"abcdefghij\n", 8, "abcdefgh"},
        {"ab\n", 8, "ab      "},
        {"  ab\n", 8, "  ab    "},
        {"\n", 8, "        "},
        {"'a,b/ c\n", 8, "'a,b/ c "},
        {"\tx\n", 8, "\tx      "},
        {"ab\r\n", 8, "ab      "},
        {"ab\r\r\n", 8, "ab\r     "},
        {"abc", 8, "abc     "},
        {"yes\n", 1, "y"},
        {"\n", 1, " "},
        {" y\n", 1, " "},
    };
    for (std::size_t chunk : {4096, 1}) {
        for (const FixedCase& c : cases) {
            Console console(c.input, chunk);
            std::string target;
            console.reader.readFixedText(c.w, target);
            EXPECT_EQ(target, c.text) << c.input;
        }
    }
}

TEST(ReadFixedText, EndOfInputEndsTheRun) {
    // An empty input ends the run, whereas the empty record "\n" above is a valid answer. A record
    // made up of the character 1A counts as the end with either line end, or with none.
    for (std::string input : {"", "\x1a\n", "\x1a\r\n", "\x1a"}) {
        Console console(input);
        std::string target;
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFixedText(8, target); }), 24);
        EXPECT_EQ(console.system.error, consoleReport(24, "end-of-file during read"));
    }
}

// ----- records of the console -----

TEST(ConsoleRecords, EveryReadStartsOnAFreshRecord) {
    // What a read leaves of its last record is dropped: the 9, the "def" and the "y" never show
    // up. The quoted 'ab / cd' spans two records, so the rest dropped after it is the " 5" of the
    // second one, and the next integer is 7.
    Console console("8 9\n10\nabc def\n'x' y\n'ab\ncd' 5\n7\nname rest\nyes\n");
    std::int32_t kind = 0;
    std::string text;
    EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
    EXPECT_EQ(kind, 8);
    EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
    EXPECT_EQ(kind, 10);
    console.reader.readFreeText(text);
    EXPECT_EQ(text, "abc");
    console.reader.readFreeText(text);
    EXPECT_EQ(text, "x");
    console.reader.readFreeText(text);
    EXPECT_EQ(text, "abcd");
    EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
    EXPECT_EQ(kind, 7);
    // The record "name rest" has nine characters; the ninth must not become the reply that the
    // next read of width 1 fetches.
    console.reader.readFixedText(8, text);
    EXPECT_EQ(text, "name res");
    console.reader.readFixedText(1, text);
    EXPECT_EQ(text, "y");
}

TEST(ConsoleRecords, CtrlZRecordIsAnEndAndTheNextReadGoesOn) {
    // The 1A record is consumed together with its line end, so each end is reported once and the
    // following record is read normally, also when the next read is of another form.
    Console console("\x1a\n16\n\x1a\r\nab\n");
    std::int32_t kind = 77;
    EXPECT_EQ(console.reader.readFreeInteger(kind), -1);
    EXPECT_EQ(kind, 77);
    EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
    EXPECT_EQ(kind, 16);
    EXPECT_EQ(console.reader.readFreeInteger(kind), -1);
    std::string name;
    console.reader.readFixedText(8, name);
    EXPECT_EQ(name, "ab      ");
}

TEST(ConsoleRecords, EndOfInputIsNotRemembered) {
    Console console("");
    std::int32_t kind = 77;
    EXPECT_EQ(console.reader.readFreeInteger(kind), -1);
    // The input grows after its end was reported. The reader has to ask the system again instead
    // of keeping a flag for the end; with such a flag the next read would give -1 and not 16.
    console.system.appendInput("16\n");
    EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
    EXPECT_EQ(kind, 16);
    EXPECT_EQ(console.reader.readFreeInteger(kind), -1);
}

TEST(ConsoleRecords, FailedReadIs39AndBrokenPipeIsTheEnd) {
    {
        Console console("8\n'4");
        // Set before the first read, yet the 8 still arrives: the error takes effect when the
        // stored input is used up.
        console.system.inputError = EIO;
        std::int32_t kind = 77;
        EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
        EXPECT_EQ(kind, 8);
        // The same unfinished quote gives -1 when the input simply ends; here the read error has
        // to win over the end of input, and the target keeps its 8.
        EXPECT_EQ(console.reader.readFreeInteger(kind), 39);  // in the middle of a quoted value
        EXPECT_EQ(kind, 8);
        EXPECT_EQ(console.reader.readFreeInteger(kind), 39);
        std::string text;
        // A read without status turns the same error into the end of the run, with the error
        // number as the exit status.
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFixedText(1, text); }), 39);
        EXPECT_EQ(console.system.error, consoleReport(39, "error during read"));
    }
    {
        Console console("");
        console.system.inputError = EIO;
        std::string text;
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFreeText(text); }), 39);
    }
    {
        Console console("8\n");
        // A broken pipe is treated like an input that ended: -1 from the read with a status, exit
        // status 24 from the one without.
        console.system.inputError = EPIPE;
        std::int32_t kind = 77;
        EXPECT_EQ(console.reader.readFreeInteger(kind), 0);
        EXPECT_EQ(console.reader.readFreeInteger(kind), -1);
        std::string text;
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFreeText(text); }), 24);
    }
}

TEST(ConsoleRecords, LongLinesAreReadWholeInSmallPieces) {
    // The buffer starts at 16 bytes and the input comes 7 bytes at a time.
    std::string longValue = "1." + std::string(2047, '5');
    // The records are laid out so that each read must leave the right place for the next: a long
    // value with a tail, a short record, 5000 characters of which one is wanted, and a quoted text
    // that runs over a record end.
    std::string input = longValue + " tail\nab\n" + std::string(5000, 'x') + "\n'" +
                        std::string(1500, ' ') + "\n" + "z'\n" + "c\n";
    Console console(input, 7);
    std::string text;
    console.reader.readFreeText(text);
    EXPECT_EQ(text, longValue);
    console.reader.readFixedText(8, text);
    EXPECT_EQ(text, "ab      ");
    // One character is taken from the record of 5000; the other 4999 must be read and dropped, or
    // the next read would return x's instead of the quoted text.
    console.reader.readFixedText(1, text);
    EXPECT_EQ(text, "x");
    // Blanks before an item are skipped, but these 1500 stand inside the quotes and count; the
    // record end between them and the z leaves no trace.
    console.reader.readFreeText(text);
    EXPECT_EQ(text, std::string(1500, ' ') + "z");
    console.reader.readFixedText(1, text);
    EXPECT_EQ(text, "c");
}

TEST(ConsoleRecords, NoMemoryForALongerLineIs98) {
    // A buffer that may not grow beyond 64 bytes stands for the memory running out.
    std::string line(100, '8');
    {
        // The line of 100 characters does not fit the limit of 64, although its value would fail
        // as an integer anyway: the lack of memory is found first, so the status is 98 and not 64,
        // and no 0 is stored.
        Console console(line + "\n", 4096, 64);
        std::int32_t kind = 77;
        EXPECT_EQ(console.reader.readFreeInteger(kind), 98);
        EXPECT_EQ(kind, 77);
    }
    {
        // The short first record shows that the limit itself does no harm; the failure comes with
        // the first line that needs more than 64 bytes.
        Console console("ab\n" + line + "\n", 4096, 64);
        std::string text;
        console.reader.readFixedText(8, text);
        EXPECT_EQ(text, "ab      ");
        EXPECT_EQ(console.exitStatusOf([&] { console.reader.readFixedText(8, text); }), 98);
        EXPECT_EQ(console.system.error,
                  consoleReport(98, "cannot allocate memory for the file buffer - out of memory"));
    }
}

// ----- the value x: parseFreeReal -----

// What a kind's target holds after the conversion: the status and the encoding in hexadecimal;
// no encoding when the target keeps its value.
struct Outcome {
    ReadStatus status;
    // A null pointer means that the target must be unchanged; the digits are upper case and fill
    // the whole width of the kind.
    const char* bits;
};

struct RealCase {
    std::string text;
    Outcome kind4, kind8, kind16;
};

// The stored bits of a value in hexadecimal.
template <class T>
std::string hexBitsOf(T value) {
    // The bits are compared instead of the values because == calls the two zeros equal and a NaN
    // unequal to itself. The second argument is the width in bits: 4 bytes give 32 bits, which are
    // 8 digits.
    return realbits::testing::hex(realbits::testing::bitsOf(value),
                                  static_cast<int>(sizeof(T)) * 8);
}

// Checks one text against one kind. An untouched target is recognised by comparing its bits with
// those taken before the call, which works because no case expects the encoding of 7.
template <class T>
void checkReal(const std::string& text, const Outcome& want, int kind) {
    T target = T(7);  // 40E00000, 401C000000000000, 401C0000000000000000000000000000
    std::string before = hexBitsOf(target);
    ReadStatus status = parseFreeReal(text, target);
    EXPECT_EQ(status, want.status) << "kind " << kind << ": " << text;
    // The status does not decide which bits to expect: "1e39" in kind 4 gives 64 and still stores
    // an infinity, while "NaNx" gives 64 and stores nothing.
    EXPECT_EQ(hexBitsOf(target), want.bits != nullptr ? std::string(want.bits) : before)
        << "kind " << kind << ": " << text;
}

// Each text is converted three times, each time into a fresh target. The checks do not stop at a
// failure, so one run shows all kinds and cases that are wrong.
void checkRealCases(const std::vector<RealCase>& cases) {
    for (const RealCase& c : cases) {
        checkReal<float>(c.text, c.kind4, 4);
        checkReal<double>(c.text, c.kind8, 8);
        checkReal<real16>(c.text, c.kind16, 16);
    }
}

// The same outcome for the three kinds.
RealCase all(std::string text, ReadStatus status, const char* b4, const char* b8, const char* b16) {
    return {std::move(text), {status, b4}, {status, b8}, {status, b16}};
}
// For texts that store nothing in any kind; the status tells an empty item (0) from an end (-1) or
// a failure (59, 64).
RealCase kept(std::string text, ReadStatus status) {
    return all(std::move(text), status, nullptr, nullptr, nullptr);
}

// The three encodings stand in the order of the kinds 4, 8 and 16, which the overload of `all` for
// arrays relies on, as in the tables that follow.
constexpr const char* kPlus1p5[] = {"3FC00000", "3FF8000000000000",
                                    "3FFF8000000000000000000000000000"};
constexpr const char* kPlusZero[] = {"00000000", "0000000000000000",
                                     "00000000000000000000000000000000"};
// Differs from kPlusZero in the sign bit alone, so a lost minus sign shows up in the hexadecimal
// comparison.
constexpr const char* kMinusZero[] = {"80000000", "8000000000000000",
                                      "80000000000000000000000000000000"};
// The value stored for a true truth value, the same -1 that readFreeInteger gives for "T".
constexpr const char* kMinusOne[] = {"BF800000", "BFF0000000000000",
                                     "BFFF0000000000000000000000000000"};
constexpr const char* kPlusInf[] = {"7F800000", "7FF0000000000000",
                                    "7FFF0000000000000000000000000000"};
constexpr const char* kMinusInf[] = {"FF800000", "FFF0000000000000",
                                     "FFFF0000000000000000000000000000"};
// The sign bit is set: this is the result for "nan" with no sign as well as for "-nan". The one
// below belongs to an explicit plus sign.
constexpr const char* kNaN[] = {"FFC00000", "FFF8000000000000", "FFFF8000000000000000000000000000"};
constexpr const char* kPlusNaN[] = {"7FC00000", "7FF8000000000000",
                                    "7FFF8000000000000000000000000000"};

// Taking the array by reference keeps its length in the type, so a table without exactly three
// encodings does not compile.
RealCase all(std::string text, ReadStatus status, const char* const (&bits)[3]) {
    return all(std::move(text), status, bits[0], bits[1], bits[2]);
}

TEST(ParseFreeReal, WaysOfWritingOnePointFive) {
    std::vector<RealCase> cases;
    // An exponent may lack its letter ("15-1" is 15e-1) or its digits ("1.5e" is 1.5e0). A repeat
    // count is skipped whatever its number, even 0, and of a pair in parentheses the first part is
    // the value, though the second must be there as well.
    for (const char* text : {"1.5",         "+1.5",
                             "1.5d0",       "1.5D0",
                             "1.5Q0",       "1.5q+0",
                             "1.5e",        "1.5E-0",
                             "15-1",        "15E-1",
                             ".15e1",       "0.15+1",
                             "150e-2",      "1.5e+0000000000",
                             "00001.50000", "1.5)",
                             "  1.5  ",     "\t\n 1.5",
                             "1.5 2.5",     "1.5,2",
                             "1.5/",        "2*1.5",
                             "0*1.5",       "2*3*1.5",
                             "(1.5,2)",     "( 1.5 , 2 )",
                             "(1.5,2.5e9)"}) {
        cases.push_back(all(text, 0, kPlus1p5));
    }
    // A number has no length limit.
    cases.push_back(all("1.5" + std::string(2046, '0'), 0, kPlus1p5));  // 2049 characters
    // 2050 characters, one more than a text answer may have: the limit belongs to readFreeText and
    // must not apply to a number.
    cases.push_back(all("1.5" + std::string(2047, '0'), 0, kPlus1p5));
    cases.push_back(all(std::string(5000, '0') + "1.5", 0, kPlus1p5));
    checkRealCases(cases);
}

TEST(ParseFreeReal, NumbersRoundedToEachKind) {
    // Each kind is rounded from the text to its own precision. An overflow gives 64 but stores the
    // infinity of the right sign, and it depends on the kind: "1e39" is too large for kind 4
    // alone. An underflow is no failure: "-1e-50" becomes a negative zero in kind 4 with status 0.
    // "25-1" is 2.5 here, while readFreeInteger refuses it.
    checkRealCases({
        all("0.1", 0, "3DCCCCCD", "3FB999999999999A", "3FFB999999999999999999999999999A"),
        all("1.5+3", 0, "44BB8000", "4097700000000000", "40097700000000000000000000000000"),
        all("25-1", 0, "40200000", "4004000000000000", "40004000000000000000000000000000"),
        all("1e0000001", 0, "41200000", "4024000000000000", "40024000000000000000000000000000"),
        all("1.4e-45", 0, "00000001", "369FF868BF4D956A", "3F69FF868BF4D95698B045748D4290C5"),
        all("3.4028235e38", 0, "7F7FFFFF", "47EFFFFFE54DAFF8", "407EFFFFFE54DAFF837DF295A10F0000"),
        all("1e-50", 0, "00000000", "358DEE7A4AD4B81F", "3F58DEE7A4AD4B81EEF92C7CCD0B1EDB"),
        all("-1e-50", 0, "80000000", "B58DEE7A4AD4B81F", "BF58DEE7A4AD4B81EEF92C7CCD0B1EDB"),
        all("6.5e-4966", 0, "00000000", "0000000000000000", "00000000000000000000000000000001"),
        {"1e39",
         {64, kPlusInf[0]},
         {0, "48078287F49C4A1D"},
         {0, "408078287F49C4A1D6622FB2AB400000"}},
        {"-1e39",
         {64, kMinusInf[0]},
         {0, "C8078287F49C4A1D"},
         {0, "C08078287F49C4A1D6622FB2AB400000"}},
        {"1e400", {64, kPlusInf[0]}, {64, kPlusInf[1]}, {0, "452FB4EC7F91973FF3CB1CCF26FBC178"}},
        {"(1e39,0)",
         {64, kPlusInf[0]},
         {0, "48078287F49C4A1D"},
         {0, "408078287F49C4A1D6622FB2AB400000"}},
        all("1e5000", 64, kPlusInf),
        all("-1e5000", 64, kMinusInf),
        all("1e-5000", 0, kPlusZero),
        // exponents of more than six significant digits: overflow or zero
        all("1e1234567", 64, kPlusInf),
        all("-1d+1234567", 64, kMinusInf),
        all("1e-1234567", 0, kPlusZero),
        all("-1q-1234567", 0, kMinusZero),
        // a mantissa of zeros is a zero of the text's sign, whatever its exponent
        all("0", 0, kPlusZero),
        all("-0", 0, kMinusZero),
        all("-.000e5", 0, kMinusZero),
        all("0e1234567", 0, kPlusZero),
        all("-0e-1234567", 0, kMinusZero),
    });
}

TEST(ParseFreeReal, InfinitiesNaNsAndTruthValues) {
    // Letter case does not matter, and the characters in the parentheses of a NaN leave no mark on
    // its encoding.
    checkRealCases({
        all("inf", 0, kPlusInf),     all("INF", 0, kPlusInf),        all("+iNfInItY", 0, kPlusInf),
        all("-inf", 0, kMinusInf),   all("-Infinity", 0, kMinusInf), all("nan", 0, kNaN),
        all("NaN", 0, kNaN),         all("-nan", 0, kNaN),           all("nan(q1)", 0, kNaN),
        all("NaN()", 0, kNaN),       all("nan(_Q_1)", 0, kNaN),      all("+nan", 0, kPlusNaN),
        all("+NaN(x)", 0, kPlusNaN), all("T", 0, kMinusOne),         all("true", 0, kMinusOne),
        all(".t", 0, kMinusOne),     all(".TRUE.", 0, kMinusOne),    all("F", 0, kPlusZero),
        all("false", 0, kPlusZero),  all(".f", 0, kPlusZero),
    });
}

TEST(ParseFreeReal, NoValueKeepsTheTarget) {
    // Two reasons for an untouched target are told apart: a text that runs out before an item is
    // complete gives -1, while a separator or a repeat count with nothing behind it is an empty
    // item and gives 0.
    checkRealCases({
        kept("", -1),
        kept(std::string(20, ' '), -1),
        kept(" \t\n ", -1),
        kept("'1.5", -1),  // the text ends inside the quotes
        kept(",", 0),
        kept("/", 0),
        kept(" , 2", 0),
        kept("3*", 0),
        kept("3* 1.5", 0),
        kept("3*,1.5", 0),
    });
}

TEST(ParseFreeReal, SyntaxBreachesAre59AndKeepTheTarget) {
    std::vector<RealCase> cases;
    // The list holds std::string because of the NUL cases: as plain character pointers they would
    // be empty texts, which give -1 and not 59. A carriage return is no blank here, although
    // readFreeInteger skips it in "\r \r8". The last text shows that a stray character is noticed
    // even after 2050 characters of a valid number.
    for (const std::string& text : {std::string(1, '\0'),
                                    std::string(20, '\0'),
                                    std::string("1.5x"),
                                    std::string("x"),
                                    std::string("1..5"),
                                    std::string("E5"),
                                    std::string(".E5"),
                                    std::string("+"),
                                    std::string("-"),
                                    std::string("."),
                                    std::string("-."),
                                    std::string("1E+"),
                                    std::string("1+E5"),
                                    std::string("1E+-5"),
                                    std::string("+.-5"),
                                    std::string("1E5E5"),
                                    std::string("\r1.5"),
                                    std::string("(1.5"),
                                    std::string("(1.5,)"),
                                    std::string("(,2)"),
                                    std::string("(1.5 2)"),
                                    std::string("(x,1)"),
                                    std::string("1.5") + std::string(2047, '0') + "x"}) {
        cases.push_back(kept(text, 59));
    }
    checkRealCases(cases);
}

TEST(ParseFreeReal, ConversionFailuresAre64AndKeepTheTarget) {
    std::vector<RealCase> cases;
    // These fail one step later than the syntax breaches: "1E+-5" is 59, but "1-2-3" is 64. A
    // closing parenthesis ends a number ("1.5)") but not a word ("inf)"), and a complete quoted
    // text is refused with 64 where the unfinished "'1.5" gives -1.
    for (const char* text : {"1-2-3", "1E5.5", "1e5+3", "Infinityx", "Info", "in", "NaNx", "nan(q1",
                             "nan(q-1)", "inf)", "'1.5'", "\"1.5\""}) {
        cases.push_back(kept(text, 64));
    }
    checkRealCases(cases);
}

}  // namespace
}  // namespace realbits::textio
