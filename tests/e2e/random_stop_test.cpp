// Stop signals at random moments of a long batch: every run writes exactly the one line of its
// event and ends with its status, and leaves a result file that is a prefix of the uninterrupted
// run's file and ends with a whole line (a line of bit groups that the stop found open ended with
// CR LF), or no file, or an empty one, when the stop came before the first record. The seed is
// fixed and printed with the figures.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"
#include "tests/support/random_stops.h"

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

const std::vector<RandomStop> kStops = {
    {"SIGINT", SIGINT, "realbits: error (200): program aborting due to control-C event\n", 0},
    {"SIGQUIT", SIGQUIT, "realbits: error (200): program aborting due to control-BREAK event\n", 1},
    {"SIGHUP", SIGHUP, "realbits: error (200): program aborting due to window-CLOSE event\n", 2},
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
RunResult runBatch(const TempDir& dir, const std::string& input, const RandomStop* stop,
                   std::chrono::microseconds delay, const std::string& console,
                   std::chrono::microseconds* taken) {
    LiveProgram program(dir);
    EXPECT_TRUE(program.waitForOutputEnding(kKindPrompt, std::chrono::seconds(60)));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(program.sendAll(input));
    if (stop != nullptr) {
        std::this_thread::sleep_for(delay);
        program.signal(stop->code);
    } else {
        EXPECT_TRUE(program.waitForOutput([&](const std::string& out) { return out == console; },
                                          std::chrono::seconds(60)));
        *taken = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
    }
    RunResult result = program.wait();
    EXPECT_EQ(result.signal, 0);
    return result;
}

TEST(RandomStops, LeaveOneStopLineAndAPrefixOfWholeLines) {
    const std::string input = batch();
    expectRandomStopsLeaveWholeLines({
        .what = "random stops",
        .seed = kSeed,
        .runs = runCount(),
        .timings = 3,
        .input = input,
        .fileName = "t-4.rez",
        .stops = kStops,
        .run =
            [&](const TempDir& dir, const RandomStop* stop, std::chrono::microseconds delay,
                const std::string& console, std::chrono::microseconds* taken) {
                return runBatch(dir, input, stop, delay, console, taken);
            },
    });
}

// Around a write that breaks off at the file-size limit: the stop lands before it, right after
// it (before the write is taken back or the open line ended), or after the failure's report has
// begun; the run ends with the stop's line and status, or with failure 38, and the file ends at a
// line end either way. The limits: inside a line of the header, and one byte into the second
// group of the first line of bit groups, where the line end no longer fits.
TEST(RandomStops, AroundABrokenWriteLeaveOneLineAndWholeLines) {
    if (std::string why = runnerPreventsReason(); !why.empty()) GTEST_SKIP() << why;
    const std::string input = "8\nt\n1.5\ny\n-0.1\ny\n2.5\ny\n";
    TempDir wholeDir;
    (void)runProgram(wholeDir, input);
    const std::string whole = wholeDir.read("t-8.rez").value_or("");
    const std::size_t secondGroup = whole.find("\r\nbx:") + 2 + 3 + 9;
    for (std::size_t limit : {std::size_t{220}, secondGroup + 1}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const auto run = [&](const TempDir& dir, const RandomStop* stop,
                             std::chrono::microseconds delay, const std::string&,
                             std::chrono::microseconds* taken) {
            RunOptions options;
            options.limits = {{RLIMIT_FSIZE, static_cast<rlim_t>(limit)}};
            LiveProgram program(dir, options);
            EXPECT_TRUE(program.waitForOutputEnding(kKindPrompt, std::chrono::seconds(60)));
            auto start = std::chrono::steady_clock::now();
            program.send(input);
            if (stop != nullptr) {
                std::this_thread::sleep_for(delay);
                program.signal(stop->code);
            } else {
                EXPECT_TRUE(program.waitForEnd(std::chrono::seconds(60)));
                *taken = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now() - start);
            }
            RunResult result = program.wait();
            EXPECT_EQ(result.signal, 0);
            return result;
        };
        expectRandomStopsLeaveWholeLines({
            .what = "random stops around a broken write at byte " + std::to_string(limit),
            .seed = kSeed,
            .runs = runCount(),
            .timings = 3,
            .input = input,
            .fileName = "t-8.rez",
            .stops = kStops,
            .failure = std::pair{38,
                                 [](const TempDir& dir) {
                                     return "realbits: severe (38): error during write, unit 1, "
                                            "file " +
                                            fullPath(dir, "t-8.rez") + "\n";
                                 }},
            .run = run,
        });
    }
}

// Stop signals in the first milliseconds of the process, which starts with them held back (blocked
// by the process that starts it, from before the fork): one sent before the program has installed
// its handlers is pending when it does, one sent later meets the handlers. Each is handled with
// its line and status, and leaves no file or a file of whole lines. (A signal that arrives while
// the system still loads a program started without them held ends it by its default action; no
// test reaches that moment.)
TEST(RandomStops, InTheFirstMillisecondsAreHandledAsLater) {
    const std::string input = "4\nt\n1.5\ny\n";
    expectRandomStopsLeaveWholeLines({
        .what = "random stops from the start",
        .seed = kSeed,
        .runs = runCount() / 2,
        .timings = 3,
        .input = input,
        .fileName = "t-4.rez",
        .stops = kStops,
        .run =
            [&](const TempDir& dir, const RandomStop* stop, std::chrono::microseconds delay,
                const std::string& console, std::chrono::microseconds* taken) {
                RunOptions options;
                options.signalsHeldAtStart = {SIGINT, SIGQUIT, SIGHUP};
                auto start = std::chrono::steady_clock::now();
                LiveProgram program(dir, options);
                program.send(input);
                if (stop != nullptr) {
                    std::this_thread::sleep_until(start + delay);
                    program.signal(stop->code);
                } else {
                    EXPECT_TRUE(program.waitForOutput(
                        [&](const std::string& out) { return out == console; },
                        std::chrono::seconds(60)));
                    *taken = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start);
                }
                RunResult result = program.wait();
                EXPECT_EQ(result.signal, 0);
                return result;
            },
    });
}

}  // namespace
}  // namespace realbits::testing
