// Complete runs recorded byte for byte: the standard input, the standard output, the exit status
// and the result file of each.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// Replays a recorded standard input in a fresh temporary directory and compares the outcome with
// the other files of the same folder under golden/, so a new run needs both its folder and an
// entry in the value list.
struct GoldenRun {
    const char* folder;
    // Names both the file the run must leave in its directory and the recorded copy in the folder.
    const char* resultFile;
};

class Golden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(Golden, MatchesByteForByte) {
    const GoldenRun& run = GetParam();
    std::string folder = std::string("golden/") + run.folder + "/";
    TempDir dir;
    RunResult result = runProgram(dir, testData(folder + "stdin.txt"));
    EXPECT_EQ(result.out, testData(folder + "stdout.txt"));
    EXPECT_EQ(result.err, "");
    // The recorded status is text ending in a line feed: status 0 must match "0\n".
    EXPECT_EQ(std::to_string(result.exitStatus) + "\n", testData(folder + "exit-status.txt"));
    EXPECT_EQ(dir.read(run.resultFile), testData(folder + run.resultFile));
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden,
                         ::testing::Values(GoldenRun{"kind4", "ab-4.rez"},
                                           GoldenRun{"kind8", "x-8.rez"},
                                           GoldenRun{"kind16", "q16-16.rez"},
                                           GoldenRun{"invalid-kind", "longname-4.rez"}),
                         [](const ::testing::TestParamInfo<GoldenRun>& run) {
                             std::string name = run.param.folder;
                             // GoogleTest allows no dash in a parameter name, so "invalid-kind"
                             // becomes "invalid_kind"; the folder itself keeps its dash.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace realbits::testing
