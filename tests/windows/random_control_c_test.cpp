// Ctrl+C at random moments of a long REAL(16) batch (sent by the helper console_events, as in
// console_event_test.cpp): every run writes the one line of the event and ends with status 0, and
// leaves a result file that is a prefix of the uninterrupted run's file made of whole lines (a
// line of bit groups that the stop found open ended with CR LF), or no file, or an empty one. The
// stop, arriving on a thread of its own, waits for the dialogue's file step in progress: an
// opening, the first record and its cut, a write. The seed is fixed and printed with the figures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/dialogue_generator.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"
#include "tests/support/random_stops.h"

namespace realbits::testing {
namespace {

constexpr unsigned kSeed = 20261221;
constexpr int kRuns = 30;

// The batch without its last reply: the program then waits at the question, so that a stop always
// finds it running. Its console output stays below a pipe's capacity.
std::string batch() {
    std::string input = bench::makeDialogue(16, 60);
    input.erase(input.rfind('\n', input.size() - 2) + 1);
    return input;
}

// One run through the helper: once the first prompt is out, the whole batch goes in, and `delay`
// later the event; without an event, `taken` is the time until the console shows all of
// `console`.
RunResult runBatch(const TempDir& dir, const std::string& input, const RandomStop* stop,
                   std::chrono::microseconds delay, const std::string& console,
                   std::chrono::microseconds* taken) {
    RunOptions options;
    options.binary = REALBITS_CONSOLE_EVENTS;
    options.binaryThroughRunner = true;
    options.arguments = {"ctrl-c", programPath(programUnderTest().binary)};
    LiveProgram program(dir, options);
    EXPECT_TRUE(program.waitForOutputEnding(kKindPrompt, std::chrono::seconds(60)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.sendAll(input));
    if (stop != nullptr) {
        std::this_thread::sleep_for(delay);
        dir.write("console-event", "");
        EXPECT_TRUE(program.waitForEnd(std::chrono::seconds(60)));
    } else {
        EXPECT_TRUE(program.waitForOutput([&](const std::string& out) { return out == console; },
                                          std::chrono::seconds(60)));
        *taken = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    return program.wait();
}

TEST(RandomControlC, LeavesOneStopLineAndAPrefixOfWholeLines) {
    if (!programUnderTest().windows) GTEST_SKIP() << "the program under test is not Windows'";
    const std::string input = batch();
    expectRandomStopsLeaveWholeLines({
        .what = "random Ctrl+C",
        .seed = kSeed,
        .runs = kRuns,
        .timings = 2,
        .input = input,
        .fileName = "bench-16.rez",
        .stops = {{"Ctrl+C", 0, kControlCLine, 0}},
        .run =
            [&](const TempDir& dir, const RandomStop* stop, std::chrono::microseconds delay,
                const std::string& console, std::chrono::microseconds* taken) {
                return runBatch(dir, input, stop, delay, console, taken);
            },
    });
}

}  // namespace
}  // namespace realbits::testing
