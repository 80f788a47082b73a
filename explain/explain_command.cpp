/*
 * Runs the explain command: the arguments are read into a Request, which leads to the help text,
 * to a usage error, or to a Command that takes the values in turn. A value is parsed once and
 * explained in each requested format it fits, and its output is gathered in one string and written
 * before the next value starts. A value that cannot be read sets the exit status and the run goes
 * on, whereas a failed read of the input or write of the output ends it at once. The request keeps
 * views of the arguments, so their text must last until the call returns.
 */
#include "explain/explain_command.h"

#include <array>
#include <cctype>
#include <string>

#include "explain/layouts.h"
#include "textio/numeric/format.h"

namespace realbits::explain {
namespace {

using numeric::Format;

// An exit status that no failure number or stop event uses, as for the program's own options.
constexpr int kUsageError = 3;

// The most digits --digits shows: no value of any format and no exact result of an operation has
// as many (a long typed value may, and is then cut and counted), and a decimal that does not end
// is computed to that many digits, each taking time and memory.
constexpr long long kMostDigits = 100'000;

// The digit limit and the format names are written out here, so a change to kMostDigits or
// kFormatNames needs one here too. Lines end in \n and get the console's line end from
// consoleLines.
constexpr std::string_view kUsage =
    "Usage: realbits explain [--format F] [--json] [--digits N] VALUE...\n"
    "\n"
    "Explains how each VALUE is stored in an IEEE 754 binary format: its class, its bits\n"
    "(sign | exponent | fraction), its fields, its exact value (every digit) and its\n"
    "hexadecimal form, the shortest decimal that reads back to it, the interval of the\n"
    "decimals that round to it, the error of a typed number, the ulp and the neighbours.\n"
    "\n"
    "A VALUE is a decimal (0.1, -1.5e-7, .5, 1E+300), inf, infinity or nan (with a sign),\n"
    "a hexadecimal float (0x1.99999ap-4), an encoding (0x and exactly the format's width in\n"
    "hexadecimal digits, _ allowed between them: 0x3DCCCCCD; or 0b and exactly its width in\n"
    "bits, blanks or _ between them), or one operation on such values: A + B, A - B,\n"
    "A * B, A / B, sqrt(A) or fma(A, B, C), computed exactly and rounded to nearest, ties\n"
    "to even, with the IEEE exceptions it raises. A VALUE of - reads one value a line from\n"
    "the standard input until its end.\n"
    "\n"
    "  --format F  binary16 (half), bfloat16, binary32 (single, REAL(4)), binary64\n"
    "              (double, REAL(8); the default), x87 (extended), binary128 (quad,\n"
    "              REAL(16)), or all: each in turn\n"
    "  --json      one JSON object a line for each value and format\n"
    "  --digits N  show the first N (1 to 100000) significant digits of long decimals,\n"
    "              and their count\n"
    "  --help      show this text and exit\n"
    "\n"
    "A value that cannot be read is one line on the error output; the others are still\n"
    "explained, and the exit status is 3. See " REALBITS_MANUAL " for the fields and the JSON.\n";

// A null format stands for every format; readFormat then takes the whole of numeric::kFormats.
struct FormatName {
    std::string_view name;
    const Format* format;
};

// The names must be in lower case, because sameWord folds only the text that was typed.
const std::array<FormatName, 15> kFormatNames = {{
    {"binary16", &numeric::Binary16::format},
    {"half", &numeric::Binary16::format},
    {"bfloat16", &numeric::Bfloat16::format},
    {"binary32", &numeric::Binary32::format},
    {"single", &numeric::Binary32::format},
    {"real(4)", &numeric::Binary32::format},
    {"binary64", &numeric::Binary64::format},
    {"double", &numeric::Binary64::format},
    {"real(8)", &numeric::Binary64::format},
    {"x87", &numeric::X87Extended::format},
    {"extended", &numeric::X87Extended::format},
    {"binary128", &numeric::Binary128::format},
    {"quad", &numeric::Binary128::format},
    {"real(16)", &numeric::Binary128::format},
    {"all", nullptr},
}};

// Equality without regard to case in a alone. The cast is needed because tolower is undefined for
// negative char values.
bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// What the arguments ask for; without options, text output in binary64. The views in values point
// into the caller's arguments, and problem is set only for a usage error.
struct Request {
    enum class Action { Explain, Help, UsageError } action = Action::Explain;
    std::string problem;
    std::vector<const Format*> formats{&numeric::Binary64::format};
    bool json = false;
    Options options;
    std::vector<std::string_view> values;
};

// Starts from a fresh Request, so options and values read before the error are dropped.
Request usageError(std::string problem) {
    Request r;
    r.action = Request::Action::UsageError;
    r.problem = std::move(problem);
    return r;
}

bool readFormat(std::string_view text, Request& r) {
    for (const FormatName& n : kFormatNames) {
        if (!sameWord(text, n.name)) continue;
        // The default or an earlier choice is replaced, not added to, so the last --format counts.
        // An unknown name leaves r as it was.
        r.formats.clear();
        if (n.format != nullptr) {
            r.formats.push_back(n.format);
        } else {
            r.formats.assign(numeric::kFormats.begin(), numeric::kFormats.end());
        }
        return true;
    }
    return false;
}

bool readDigits(std::string_view text, Request& r) {
    // At most nine characters keep n below 10^9, so it cannot overflow. Leading zeros count as
    // characters: 000000012 is 12, but one more zero in front is refused.
    if (text.empty() || text.size() > 9) return false;
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > kMostDigits) return false;
    r.options.digits = n;
    return true;
}

// The arguments read as GNU programs read theirs: long options anywhere before "--", each
// shortened to any prefix that names only it, with its value after "=" or as the next argument;
// every other argument is a value (there are no short options, so -1.5 is a value, and - is the
// standard input). --help is done once it is reached.
Request readArguments(const std::vector<std::string_view>& arguments) {
    Request r;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // After "--" even text such as --json is a value.
        if (optionsEnd || !argument.starts_with("--")) {
            r.values.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        // For --f=x87 equals is 3 and the name is "f". Without "=" equals is npos, and substr
        // stops at the end of the argument.
        const std::string_view name = argument.substr(2, equals - 2);
        const bool hasValue = equals != std::string_view::npos;
        static constexpr std::string_view kOptions[] = {"format", "json", "digits", "help"};
        std::string_view option;
        int matches = 0;
        for (std::string_view o : kOptions) {
            // An empty name, as in --=5, would be a prefix of each option, so it is kept from
            // matching and reported as unrecognized. The names differ in their first letter, so
            // one letter is enough to choose.
            if (!name.empty() && o.starts_with(name)) {
                option = o;
                ++matches;
            }
        }
        if (matches != 1) {
            return usageError((matches == 0 ? "unrecognized option '" : "ambiguous option '") +
                              std::string(argument) + "'");
        }
        // Messages give the option's full name even where a prefix was typed.
        const std::string shown = "--" + std::string(option);
        if (option == "help" || option == "json") {
            if (hasValue) return usageError("option '" + shown + "' doesn't allow an argument");
            if (option == "help") {
                // Returning here passes over the check for values, so --help can stand alone. An
                // error in an earlier argument has already been returned by then.
                r.action = Request::Action::Help;
                return r;
            }
            r.json = true;
            r.options.operandErrors = true;
            continue;
        }
        std::string_view value;
        if (hasValue) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so --format --json is an invalid
            // format. The increment keeps it from being read a second time as a value or option.
            value = arguments[++i];
        } else {
            return usageError("option '" + shown + "' requires an argument");
        }
        if (option == "format" && !readFormat(value, r)) {
            return usageError("invalid format '" + std::string(value) +
                              "': binary16 (half), bfloat16, binary32 (single, REAL(4)), "
                              "binary64 (double, REAL(8)), x87 (extended), binary128 (quad, "
                              "REAL(16)) or all");
        }
        if (option == "digits" && !readDigits(value, r)) {
            return usageError("invalid digit count '" + std::string(value) +
                              "': a whole number from 1 to " + std::to_string(kMostDigits));
        }
    }
    if (r.values.empty()) return usageError("no value to explain");
    return r;
}

// The text with the console's line end after each of its lines.
std::string consoleLines(std::string_view lineEnd, std::string_view text) {
    // For the help and usage errors only; explanations get the line end as an argument of
    // appendText and appendJson.
    std::string lines;
    for (char c : text) {
        if (c == '\n') {
            lines += lineEnd;
        } else {
            lines += c;
        }
    }
    return lines;
}

// A value as an error line shows it: control characters as \xNN, so that it stays one line.
std::string shownText(std::string_view text) {
    std::string shown;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text stays as typed. A tab, 0x09, becomes
        // \x09: the 0 from its high four bits, the 9 from its low four.
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string widthsOf(const std::vector<const Format*>& formats) {
    // One format allows exact counts: 32 bits make 8 hexadecimal digits or 32 binary ones.
    if (formats.size() == 1) {
        const Format& f = *formats[0];
        return "0x and " + std::to_string(f.encodingBits / 4) + " hexadecimal digits or 0b and " +
               std::to_string(f.encodingBits) + " bits for " + std::string(f.name);
    }
    return "0x and the format's width in hexadecimal digits (4, 8, 16, 20 or 32) or 0b and "
           "as many bits";
}

// The words after "cannot read": why a number's encoding fits none of the formats.
std::string widthProblem(const ValueText& value, const std::vector<const Format*>& formats) {
    // Called once the value has fitted none of the formats. The first encoding whose width matches
    // none of them is named; decimals and other forms have no width to blame.
    for (const NumberText& n : value.operands) {
        if (n.form != NumberText::Form::Encoding) continue;
        bool fits = false;
        for (const Format* f : formats)
            fits = fits || n.width == f->encodingBits;
        if (fits) continue;
        // The width is held in bits, but the message counts in the digits the user typed, so the
        // prefix decides the unit.
        const bool hex = n.text.size() > 1 && (n.text[1] == 'x' || n.text[1] == 'X');
        std::string why = std::string(n.text) + " has " +
                          (hex ? std::to_string(n.width / 4) + " hexadecimal digits"
                               : std::to_string(n.width) + " bits");
        if (formats.size() == 1) {
            // With binary32 asked for, 0x3DCC is told as 4 hexadecimal digits where 8 belong.
            return why + ", and an encoding of " + std::string(formats[0]->name) + " has " +
                   std::to_string(hex ? formats[0]->encodingBits / 4 : formats[0]->encodingBits);
        }
        // readFormat leaves either one format or the whole list, so a width that fits nothing here
        // belongs to no format at all.
        return why + ", and no format has encodings of " + std::to_string(n.width) + " bits";
    }
    // Each width fits some format, but no format fits them all, as in 0x3DCC + 0x3DCCCCCD with 16
    // and 32 bits.
    return "its encodings are of different formats";
}

// Carries one request through. It refers to the system and the request, so both must outlive it.
// The helpers return false only after setting outcome_.failure, and run then stops; a refused
// value sets outcome_.status, which later values do not reset.
class Command {
  public:
    Command(os::System& system, const Request& request)
        : system_(system), request_(request), lineEnd_(system.consoleLineEnd()) {}

    Outcome run() {
        for (std::string_view value : request_.values) {
            // Only an argument that is exactly "-" means the standard input. A line "-" within
            // that input goes to explainOne like other text.
            if (value == "-") {
                if (!readStandardInput()) return outcome_;
            } else if (!explainOne(value)) {
                return outcome_;
            }
        }
        return outcome_;
    }

  private:
    // One value in each format asked for, written in one piece; false once the output failed.
    bool explainOne(std::string_view text) {
        // Blanks at the ends go before parsing, so that messages and explanations show the value
        // without them.
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        out_.clear();
        ValueText value;
        std::string reason;
        if (!readValue(text, value, reason)) {
            // No format is passed, since the text failed before any was tried.
            refuse(text, nullptr, reason);
        } else {
            bool any = false;
            for (const Format* f : request_.formats) {
                // An encoding is passed over in formats it does not fit, which is no error as long
                // as one of them takes it; with --format all, only the fitting ones are shown.
                if (!fitsFormat(value, *f)) continue;
                any = true;
                const Explanation e = explain(text, value, *f, request_.options);
                if (request_.json) {
                    appendJson(e, request_.options, lineEnd_, out_);
                } else {
                    // The separating line goes before a block, not after it, so the output does
                    // not end in a blank line. written_ lasts across values, so blocks of
                    // different values are parted too.
                    if (written_) out_ += lineEnd_;
                    written_ = true;
                    appendText(e, request_.options, lineEnd_, out_);
                }
            }
            if (!any) {
                refuse(text, request_.formats.size() == 1 ? request_.formats[0] : nullptr,
                       widthProblem(value, request_.formats));
            }
        }
        // A value refused in text mode leaves nothing for the standard output; in JSON mode out_
        // holds its error object and is written below.
        if (out_.empty()) return true;
        if (system_.writeOutput(out_.data(), out_.size()) != 0) {
            outcome_.failure = Outcome::Failure::Write;
            return false;
        }
        return true;
    }

    // Reports a value that cannot be read and lets the run go on. The message goes to the error
    // output at once; the JSON object waits in out_ for explainOne to write it, in the value's
    // place among the others.
    void refuse(std::string_view text, const Format* format, const std::string& reason) {
        outcome_.status = kUsageError;
        // The reason may quote a character of the value: it is shown as the value is.
        system_.writeError("realbits explain: cannot read '" + shownText(text) +
                           "': " + shownText(reason) +
                           "; a value is a decimal (0.1, -1.5e-7), inf, infinity or nan, a "
                           "hexadecimal float (0x1.8p-3), an encoding (" +
                           widthsOf(request_.formats) +
                           "), or one operation: A + B, A - B, A * B, A / B, sqrt(A), "
                           "fma(A, B, C)" +
                           std::string(lineEnd_));
        if (request_.json) appendJsonError(text, format, reason, lineEnd_, out_);
    }

    // One value a line until the end of the input; blank lines are passed over. The line is
    // the only thing held, so memory does not grow with the number of lines.
    bool readStandardInput() {
        // Kept outside the read loop, so that a value split between two reads is joined.
        std::string line;
        char buffer[65536];
        for (;;) {
            const os::ReadResult r = system_.readInput(buffer, sizeof buffer);
            // A negative count is a failed read, and an unfinished line is then dropped; a count
            // of 0 is the end of the input.
            if (r.count < 0) {
                outcome_.failure = Outcome::Failure::Read;
                return false;
            }
            if (r.count == 0) break;
            for (long i = 0; i < r.count; ++i) {
                if (buffer[i] != '\n') {
                    line += buffer[i];
                    continue;
                }
                if (!takeLine(line)) return false;
                line.clear();
            }
        }
        // The last line may lack its newline. After a final newline the line is empty, and
        // takeLine passes over it.
        return takeLine(line);
    }

    bool takeLine(std::string_view line) {
        // One carriage return is dropped, for input with CRLF line ends. This comes before the
        // blank test, which does not count \r as a blank.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
        return explainOne(line);
    }

    os::System& system_;
    const Request& request_;
    std::string_view lineEnd_;
    std::string out_;
    bool written_ = false;  // a text block is out: the next one follows a blank line
    Outcome outcome_;
};

}  // namespace

Outcome runExplain(os::System& system, const std::vector<std::string_view>& arguments) {
    const Request request = readArguments(arguments);
    switch (request.action) {
        case Request::Action::Help: {
            const std::string text = consoleLines(system.consoleLineEnd(), kUsage);
            // A failed write is told in the failure field, apart from the status, which stays 0.
            if (system.writeOutput(text.data(), text.size()) != 0) {
                return {0, Outcome::Failure::Write};
            }
            return {};
        }
        case Request::Action::UsageError:
            system.writeError(consoleLines(
                system.consoleLineEnd(),
                "realbits explain: " + request.problem + "; try 'realbits explain --help'\n"));
            return {kUsageError, Outcome::Failure::None};
        case Request::Action::Explain:
            break;
    }
    // request is a local that outlives the temporary Command, as the reference held there needs.
    return Command(system, request).run();
}

}  // namespace realbits::explain
