// The command line: --help and --version answer and exit 0; any other argument is refused with
// status 3 and a hint; without arguments the dialogue starts.
#include <gtest/gtest.h>

#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

RunResult runWith(const TempDir& dir, std::vector<std::string> arguments,
                  const std::string& input = "") {
    RunOptions options;
    options.arguments = std::move(arguments);
    options.input = input;
    return runProgram(dir, options);
}

TEST(CommandLine, HelpPrintsUsageAndExitsZero) {
    TempDir dir;
    RunResult result = runWith(dir, {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind("Usage: realbits [--help | --version]\n", 0), 0u) << result.out;
    EXPECT_NE(result.out.find("realbits(1)"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST(CommandLine, VersionPrintsNameAndProjectVersion) {
    TempDir dir;
    RunResult result = runWith(dir, {"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "realbits " REALBITS_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

TEST(CommandLine, OtherArgumentsAreRefusedWithStatusThree) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"-h"}, "realbits: unrecognized argument '-h'; try 'realbits --help'\n"},
        {{"input.txt"}, "realbits: unrecognized argument 'input.txt'; try 'realbits --help'\n"},
        {{"--help", "extra"}, "realbits: unrecognized argument '--help'; try 'realbits --help'\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        RunResult result = runWith(dir, c.arguments, "8\nabc\n1\nn\n");
        EXPECT_EQ(result.exitStatus, 3);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.error);
        EXPECT_FALSE(dir.exists("abc-8.rez")) << "no dialogue runs";
    }
}

TEST(CommandLine, WithoutArgumentsTheDialogueRuns) {
    TempDir dir;
    RunResult result = runWith(dir, {}, "8\nabc\n1\nn\n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.rfind(" REAL(kind). Introdu \"kind\" (4;8;16): ", 0), 0u);
    EXPECT_TRUE(dir.exists("abc-8.rez"));
}

}  // namespace
}  // namespace realbits::testing
