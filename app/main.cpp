// realbits: shows how a REAL(4), REAL(8) or REAL(16) value is stored; `realbits explain` tells one
// value's whole story in any of six IEEE formats.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/dialogue_driver.h"
#include "explain/explain_command.h"
#include "textio/failure.h"
#include "textio/os/system.h"
#include "textio/record_writer.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace {

using namespace realbits;

constexpr std::string_view kUsage =
    "Usage: realbits [--help | --version]\n"
    "   or: realbits explain [--format F] [--json] [--digits N] VALUE...\n"
    "\n"
    "Shows how a binary floating-point number is stored. The program asks on the\n"
    "console for the kind (4, 8 or 16: IEEE 754 binary32, binary64, binary128) and\n"
    "for a base name of at most 8 characters, then for values. Each value's bit\n"
    "pattern goes to the console; the full report (bit groups, sign, exponent and\n"
    "fraction fields, stored and unbiased exponent, significand, fraction of the\n"
    "model) goes to the result file NAME-KIND.rez in the current directory.\n"
    "\n"
    "realbits explain tells, in English, how each VALUE is stored in one of six IEEE\n"
    "formats (binary16, bfloat16, binary32, binary64, x87, binary128): its fields, its\n"
    "exact value, its shortest decimal, its neighbours; see realbits explain --help.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
#if defined(_WIN32)
    "See realbits.txt, beside realbits.exe, for the dialogue, the accepted values\n"
    "and the report.\n";
#else
    "See realbits(1) for the dialogue, the accepted values and the report.\n";
#endif

constexpr std::string_view kVersion =
    "realbits " REALBITS_VERSION
    "\n"
    "Copyright the realbits authors\n"
    "License Apache-2.0: Apache License, Version 2.0.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The console's stop events are handled from the start of the process, before any other code of
// the program runs (its static objects included): on ELF systems from the array of functions that
// run before every initializer, elsewhere from the first of the constructors.
void startStopHandlers(int, char**, char**) {
    os::installStopHandlers();
}
#if defined(__ELF__)
using StartFunction = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] const StartFunction kStartStopHandlers =
    startStopHandlers;
#else
[[gnu::constructor(101)]] void startStopHandlersFirst() {
    startStopHandlers(0, nullptr, nullptr);
}
#endif

// An exit status that no failure number or stop event uses.
constexpr int kUsageError = 3;

// What the command line asks for.
struct Request {
    enum class Action { Dialogue, Help, Version, UsageError } action = Action::Dialogue;
    std::string problem;  // for a usage error
};

// Reads the arguments as GNU programs do: options in order, up to "--"; a long option may be
// shortened to any prefix that names only it; the first of --help and --version is done at once,
// so an option after it is not looked at; an unknown option ends the reading; the program takes
// no operands, so one is refused once the options are read.
Request readCommandLine(int argc, char** argv) {
    std::optional<std::string_view> operand;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnd || argument == "-" || !argument.starts_with('-')) {
            if (!operand) operand = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string_view name = argument.substr(2, equals - 2);
            const bool hasValue = equals != std::string_view::npos;
            for (const auto& [option, action] :
                 {std::pair{std::string_view("help"), Request::Action::Help},
                  std::pair{std::string_view("version"), Request::Action::Version}}) {
                if (name.empty() || !option.starts_with(name)) continue;
                if (hasValue) {
                    return {Request::Action::UsageError,
                            "option '--" + std::string(option) + "' doesn't allow an argument"};
                }
                return {action, ""};
            }
        }
        return {Request::Action::UsageError, "unrecognized option '" + std::string(argument) + "'"};
    }
    if (operand)
        return {Request::Action::UsageError, "extra operand '" + std::string(*operand) + "'"};
    return {};
}

// The text with the console's line end after each of its lines.
std::string consoleLines(const os::System& system, std::string_view text) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') {
            lines += system.consoleLineEnd();
        } else {
            lines += c;
        }
    }
    return lines;
}

// Writes the lines to the standard output; a failed write ends the run with failure 38 of the
// console, as in the dialogue.
int print(os::System& system, textio::ResultFile& resultFile, std::string_view text) {
    const std::string lines = consoleLines(system, text);
    if (system.writeOutput(lines.data(), lines.size()) != 0) {
        resultFile.fatalIoReport(textio::failure::kWriteError, textio::kConsoleOutput);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    os::System& system = os::hostSystem();
    textio::ResultFile resultFile(system);
    if (argc >= 2 && std::string_view(argv[1]) == "explain") {
        // A command of its own, whose stop is a plain tool's: the console's stop events end it
        // as the platform ends any program, with no line.
        os::restoreDefaultStopEvents();
        const std::vector<std::string_view> arguments(argv + 2, argv + argc);
        const explain::Outcome outcome = explain::runExplain(system, arguments);
        switch (outcome.failure) {
            case explain::Outcome::Failure::Write:
                resultFile.fatalIoReport(textio::failure::kWriteError, textio::kConsoleOutput);
            case explain::Outcome::Failure::Read:
                resultFile.fatalIoReport(textio::failure::kReadError, textio::kConsoleInput);
            case explain::Outcome::Failure::None:
                break;
        }
        return outcome.status;
    }
    const Request request = readCommandLine(argc, argv);
    switch (request.action) {
        case Request::Action::Help:
            return print(system, resultFile, kUsage);
        case Request::Action::Version:
            return print(system, resultFile, kVersion);
        case Request::Action::UsageError:
            system.writeError(
                consoleLines(system, "realbits: " + request.problem + "; try 'realbits --help'\n"));
            return kUsageError;
        case Request::Action::Dialogue:
            break;
    }

    textio::RecordWriter writer(system, resultFile);
    textio::ValueReader reader(system, resultFile);
    dialogue::DialogueDriver(writer, reader).run();
    resultFile.endRun();
}
