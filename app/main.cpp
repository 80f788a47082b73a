// realbits: shows how a REAL(4), REAL(8) or REAL(16) value is stored.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "dialogue/dialogue_driver.h"
#include "textio/os/system.h"
#include "textio/record_writer.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: realbits [--help | --version]\n"
    "\n"
    "Shows how a binary floating-point number is stored. The program asks on the\n"
    "console for the kind (4, 8 or 16: IEEE 754 binary32, binary64, binary128) and\n"
    "for a base name of at most 8 characters, then for values. Each value's bit\n"
    "pattern goes to the console; the full report (bit groups, sign, exponent and\n"
    "fraction fields, stored and unbiased exponent, significand, fraction of the\n"
    "model) goes to the result file NAME-KIND.rez in the current directory.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See realbits(1) for the dialogue, the accepted values and the report.\n";

// An exit status that no failure number or stop event uses.
constexpr int kUsageError = 3;

int printTo(std::FILE* stream, std::string_view text, int status) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return std::fflush(stream) == 0 ? status : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace realbits;
    if (argc > 1) {
        std::string_view argument = argv[1];
        if (argc == 2 && argument == "--help") return printTo(stdout, kUsage, 0);
        if (argc == 2 && argument == "--version") {
            return printTo(stdout, "realbits " REALBITS_VERSION "\n", 0);
        }
        std::string line = "realbits: unrecognized argument '" + std::string(argument) +
                           "'; try 'realbits --help'\n";
        return printTo(stderr, line, kUsageError);
    }

    os::installStopHandlers();
    os::System& system = os::hostSystem();
    textio::ResultFile resultFile(system);
    textio::RecordWriter writer(system, resultFile);
    textio::ValueReader reader(system, resultFile);
    dialogue::DialogueDriver(writer, reader).run();
    resultFile.endRun();
}
