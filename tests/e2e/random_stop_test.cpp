// Stop signals at random moments of a long batch: every run writes exactly the one line of its
// event and ends with its status, and leaves a result file that is a prefix of the uninterrupted
// run's file and ends with a whole line (a line of bit groups that the stop found open ended with
// CR LF), or no file, or an empty one, when the stop came before the first record. The seed is
// fixed and printed with the figures.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

constexpr unsigned kSeed = 20240611;

// 100 runs; fewer where each takes several times longer: under the address sanitizer, and
// through an emulator, which also takes a tenth of a second to start.
int runCount() {
#if defined(REALBITS_ADDRESS_SANITIZER)
    return 50;
#else
    return programUnderTest().runner.empty() ? 100 : 30;
#endif
}

// Few enough values for the console output to stay below a pipe's capacity: the program never
// waits for the test to take it.
constexpr int kValues = 150;

struct Stop {
    int signal;
    std::string line;
    int exitStatus;
};

const Stop kStops[] = {
    {SIGINT, "realbits: error (200): program aborting due to control-C event\n", 0},
    {SIGQUIT, "realbits: error (200): program aborting due to control-BREAK event\n", 1},
    {SIGHUP, "realbits: error (200): program aborting due to window-CLOSE event\n", 2},
};

// Kind 4 values of every class, each followed by the reply y, and an invalid one, which is asked
// again. After the last the program waits at the x prompt: a stop always finds it running.
std::string batch() {
    const char* values[] = {"1.5", "-0.1", "3.4028235e38", "1e-45", "abc", "0", "-inf", "nan"};
    std::string input = "4\nt\n";
    for (int i = 0; i < kValues; ++i) {
        std::string value = values[i % 8];
        input += value + (value == "abc" ? "\n" : "\ny\n");
    }
    return input;
}

// One run: once the program has started (its first prompt is out, its stop handlers are in
// place) the whole batch goes in, and `delay` later the signal; without a signal, `taken` is the
// time until the console shows all of `console`, the program waiting at its last prompt.
RunResult runBatch(const TempDir& dir, const std::string& input, std::chrono::microseconds delay,
                   int signal, const std::string& console = {},
                   std::chrono::microseconds* taken = nullptr) {
    LiveProgram program(dir);
    EXPECT_TRUE(program.waitForOutputEnding(kKindPrompt, std::chrono::seconds(60)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.sendAll(input));
    if (signal != 0) {
        std::this_thread::sleep_for(delay);
        program.signal(signal);
    } else {
        EXPECT_TRUE(program.waitForOutput([&](const std::string& out) { return out == console; },
                                          std::chrono::seconds(60)));
        *taken = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    return program.wait();
}

TEST(RandomStops, LeaveOneStopLineAndAPrefixOfWholeLines) {
    const std::string input = batch();
    // The uninterrupted run ends at the end of its input.
    TempDir wholeDir;
    RunResult whole = runProgram(wholeDir, input);
    expectFailure(whole, 24, kEndOfInput);
    const std::string wholeFile = wholeDir.read("t-4.rez").value_or("");

    // The stop moments span the time the batch takes, measured three times: the fastest counts.
    std::chrono::microseconds span = std::chrono::seconds(60);
    for (int i = 0; i < 3; ++i) {
        TempDir dir;
        std::chrono::microseconds taken{0};
        runBatch(dir, input, {}, 0, whole.out, &taken);
        span = std::min(span, taken);
    }

    std::mt19937 random(kSeed);
    std::uniform_int_distribution<long> delays(0, span.count());
    std::uniform_int_distribution<int> stops(0, 2);
    int stopped = 0;
    int wholeLines = 0;
    int endedLines = 0;  // stopped inside the line of bit groups
    const int runs = runCount();
    for (int run = 0; run < runs; ++run) {
        const Stop& stop = kStops[stops(random)];
        std::chrono::microseconds delay(delays(random));
        SCOPED_TRACE("run " + std::to_string(run) + ": signal " + std::to_string(stop.signal) +
                     " after " + std::to_string(delay.count()) + " us");
        TempDir dir;
        RunResult result = runBatch(dir, input, delay, stop.signal);
        EXPECT_EQ(result.err, stop.line);
        EXPECT_EQ(result.exitStatus, stop.exitStatus);
        EXPECT_EQ(result.signal, 0);
        stopped += result.err == stop.line ? 1 : 0;

        // What the run wrote before the stop; a line it left open (the line of bit groups) has
        // been ended with CR LF.
        const std::string kept = dir.read("t-4.rez").value_or("");
        const StoppedFile file = stoppedFile(kept, wholeFile);
        EXPECT_TRUE(file.whole) << kept.size() << " bytes, ending with "
                                << kept.substr(kept.size() -
                                               std::min<std::size_t>(kept.size(), 40));
        wholeLines += file.whole ? 1 : 0;
        endedLines += file.endedOpenLine ? 1 : 0;
    }
    std::cout << "random stops (seed " << kSeed << ", " << span.count() << " us of batch): " << runs
              << " runs, " << stopped << " stopped (" << endedLines
              << " inside the line of bit groups), " << wholeLines << " files whole\n";
}

}  // namespace
}  // namespace realbits::testing
