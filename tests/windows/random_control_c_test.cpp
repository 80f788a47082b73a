// Ctrl+C at random moments of a long REAL(16) batch (sent by the helper console_events, as in
// console_event_test.cpp): every run writes the one line of the event and ends with status 0, and
// leaves a result file that is a prefix of the uninterrupted run's file made of whole lines (a
// line of bit groups that the stop found open ended with CR LF), or no file, or an empty one. The
// stop, arriving on a thread of its own, waits for the dialogue's file step in progress: an
// opening, the first record and its cut, a write. The seed is fixed and printed with the figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "bench/dialogue_generator.h"
#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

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
RunResult runBatch(const TempDir& dir, const std::string& input, bool stop,
                   std::chrono::microseconds delay, const std::string& console = {},
                   std::chrono::microseconds* taken = nullptr) {
    RunOptions options;
    options.binary = REALBITS_CONSOLE_EVENTS;
    options.binaryThroughRunner = true;
    options.arguments = {"ctrl-c", programPath(programUnderTest().binary)};
    LiveProgram program(dir, options);
    EXPECT_TRUE(program.waitForOutputEnding(kKindPrompt, std::chrono::seconds(60)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.sendAll(input));
    if (stop) {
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
    TempDir wholeDir;
    RunResult whole = runProgram(wholeDir, input);
    expectFailure(whole, 24, kEndOfInput);
    const std::string wholeFile = wholeDir.read("bench-16.rez").value_or("");

    // The moments span the time the batch takes, measured twice: the faster counts.
    std::chrono::microseconds span = std::chrono::seconds(60);
    for (int i = 0; i < 2; ++i) {
        TempDir dir;
        std::chrono::microseconds taken{0};
        runBatch(dir, input, false, {}, whole.out, &taken);
        span = std::min(span, taken);
    }

    std::mt19937 random(kSeed);
    std::uniform_int_distribution<long> delays(0, span.count());
    int stopped = 0;
    int wholeFiles = 0;
    int endedLines = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::chrono::microseconds delay(delays(random));
        SCOPED_TRACE("run " + std::to_string(run) + ": Ctrl+C after " +
                     std::to_string(delay.count()) + " us");
        TempDir dir;
        RunResult result = runBatch(dir, input, true, delay);
        EXPECT_EQ(result.err, kControlCLine);
        EXPECT_EQ(result.exitStatus, 0);
        stopped += result.err == kControlCLine ? 1 : 0;
        const std::string kept = dir.read("bench-16.rez").value_or("");
        const StoppedFile file = stoppedFile(kept, wholeFile);
        EXPECT_TRUE(file.whole) << kept.size() << " bytes, ending with "
                                << kept.substr(kept.size() -
                                               std::min<std::size_t>(kept.size(), 40));
        wholeFiles += file.whole ? 1 : 0;
        endedLines += file.endedOpenLine ? 1 : 0;
    }
    std::cout << "random Ctrl+C (seed " << kSeed << ", " << span.count()
              << " us of batch): " << kRuns << " runs, " << stopped << " stopped (" << endedLines
              << " inside the line of bit groups), " << wholeFiles << " files whole\n";
}

}  // namespace
}  // namespace realbits::testing
