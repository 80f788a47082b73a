// Stop events at random moments of a long batch, the procedure of the POSIX signal test and of the
// Windows Ctrl+C test: the uninterrupted run gives the whole file and the console; the fastest of
// a few timed runs gives the span of the batch; then each run sends a stop at a random moment of
// that span and must write the stop's line, end with its status and leave a prefix of the whole
// file made of whole lines. A batch that ends with a failure of its own (a file-size limit) may
// meet it before the stop: then the failure's line and status stand. The figures are printed
// with the seed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {

// One stop event a run may get: how the trace names it, what the run sends (a signal number, for
// example), the line it writes on the error output, the exit status it ends with.
struct RandomStop {
    std::string name;
    int code;
    std::string line;
    int exitStatus;
};

struct RandomStopPlan {
    std::string what;  // the figures' first words, e.g. "random stops"
    unsigned seed;
    int runs;
    int timings;  // timed runs without a stop; the fastest gives the span
    std::string input;
    std::string fileName;
    std::vector<RandomStop> stops;  // one is drawn for each run when there are several
    // The batch's own failure, with the line it writes in the run's directory: a stop that comes
    // after it finds the run ended. None for a batch that runs to its end.
    std::optional<std::pair<int, std::function<std::string(const TempDir&)>>> failure = {};
    // One run in `dir`: with a stop, the stop `delay` after the whole input has gone in; without
    // one (nullptr), the time until the console shows all of `console` goes to `taken`.
    std::function<RunResult(const TempDir& dir, const RandomStop* stop,
                            std::chrono::microseconds delay, const std::string& console,
                            std::chrono::microseconds* taken)>
        run;
};

inline void expectRandomStopsLeaveWholeLines(const RandomStopPlan& plan) {
    TempDir wholeDir;
    RunResult whole = runProgram(wholeDir, plan.input);
    expectFailure(whole, 24, kEndOfInput);
    const std::string wholeFile = wholeDir.read(plan.fileName).value_or("");

    std::chrono::microseconds span = std::chrono::seconds(60);
    for (int i = 0; i < plan.timings; ++i) {
        TempDir dir;
        std::chrono::microseconds taken{0};
        plan.run(dir, nullptr, {}, whole.out, &taken);
        span = std::min(span, taken);
    }

    std::mt19937 random(plan.seed);
    std::uniform_int_distribution<long> delays(0, span.count());
    std::uniform_int_distribution<int> stops(0, static_cast<int>(plan.stops.size()) - 1);
    int stopped = 0;
    int failedFirst = 0;
    int wholeFiles = 0;
    int endedLines = 0;  // stopped inside the line of bit groups
    for (int run = 0; run < plan.runs; ++run) {
        const RandomStop& stop =
            plan.stops[plan.stops.size() > 1 ? static_cast<std::size_t>(stops(random)) : 0];
        std::chrono::microseconds delay(delays(random));
        SCOPED_TRACE("run " + std::to_string(run) + ": " + stop.name + " after " +
                     std::to_string(delay.count()) + " us");
        TempDir dir;
        RunResult result = plan.run(dir, &stop, delay, {}, nullptr);
        if (plan.failure && result.err == plan.failure->second(dir)) {
            EXPECT_EQ(result.exitStatus, plan.failure->first);
            ++failedFirst;
        } else {
            EXPECT_EQ(result.err, stop.line);
            EXPECT_EQ(result.exitStatus, stop.exitStatus);
            stopped += result.err == stop.line ? 1 : 0;
        }

        // What the run wrote before the stop; a line it left open (the line of bit groups) has
        // been ended with CR LF.
        const std::string kept = dir.read(plan.fileName).value_or("");
        const StoppedFile file = stoppedFile(kept, wholeFile);
        EXPECT_TRUE(file.whole) << kept.size() << " bytes, ending with "
                                << kept.substr(kept.size() -
                                               std::min<std::size_t>(kept.size(), 40));
        wholeFiles += file.whole ? 1 : 0;
        endedLines += file.endedOpenLine ? 1 : 0;
    }
    std::cout << plan.what << " (seed " << plan.seed << ", " << span.count()
              << " us of batch): " << plan.runs << " runs, " << stopped << " stopped ("
              << endedLines << " inside the line of bit groups), ";
    if (plan.failure) std::cout << failedFirst << " ended by their failure first, ";
    std::cout << wholeFiles << " files whole\n";
}

}  // namespace realbits::testing
