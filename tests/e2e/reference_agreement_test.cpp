// The program under test against another build of the same program, on random dialogues: the
// standard output, the error output, the exit status and every file left behind must be the same
// byte for byte. For a build that runs through a runner (the WebAssembly build under node, a
// cross build under an emulator), with the machine's own build as the reference, in one command
// (absolute paths: each run starts in a directory of its own):
//
//   REALBITS_RUNNER="node $PWD/tests/wasi/run.mjs"
//   REALBITS_BINARY=$PWD/build-wasm/app/realbits.wasm
//   REALBITS_REFERENCE_BINARY=$PWD/build/app/realbits build/tests/realbits_e2e_tests
//   --gtest_filter='ReferenceAgreement.*'
//
// Skipped without REALBITS_REFERENCE_BINARY. REALBITS_AGREEMENT_COUNT sets the number of
// dialogues (1,000).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/dialogue_generator.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// Dialogue `number`: a kind, a base name and 1 to 30 answers from the batch generator; now and
// then a kind answer in another form (no kind, no value, an empty line, a number to be
// truncated), or an input that ends early.
std::string randomDialogue(unsigned number) {
    std::mt19937 random(number);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    const int kinds[] = {4, 8, 16};
    int kind = kinds[pick(3)];
    std::string dialogue = bench::makeDialogue(kind, 1 + pick(30), 7000u + number);

    std::vector<std::string> lines;
    std::istringstream in(dialogue);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const char* const kindAnswers[] = {"5", "abc", ",", "-4", "1.6e1", "", "3*8"};
    if (pick(10) == 0) lines[0] = kindAnswers[pick(7)];
    std::string name;
    for (unsigned i = 0, length = pick(11); i < length; ++i)
        name += "abcdefghijklmnopqrstuvwxyz0123456789_"[pick(37)];
    lines[1] = name;
    if (pick(10) == 0) lines.resize(pick(static_cast<unsigned>(lines.size())));

    std::string input;
    for (const std::string& line : lines)
        input += line + "\n";
    return input;
}

// Everything a run leaves: its outputs, its exit status and the files in its directory.
struct Outcome {
    RunResult run;
    std::map<std::string, std::string> files;
};

Outcome runIn(const std::string& input, const std::string& binary) {
    TempDir dir;
    RunOptions options;
    options.input = input;
    options.binary = binary;  // empty: the program under test, through its runner
    Outcome outcome{runProgram(dir, options), {}};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        outcome.files[name] = dir.read(name).value_or("");
    }
    return outcome;
}

// The first difference between two texts, with a little of what follows it.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::size_t at =
        std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
        expected.begin();
    auto around = [at](const std::string& text) {
        return ::testing::PrintToString(text.substr(at < 20 ? 0 : at - 20, 60));
    };
    return "at byte " + std::to_string(at) + ": reference " + around(expected) + ", tested " +
           around(actual);
}

// What differs between the reference's outcome and the tested one; empty when nothing does.
std::string differences(const Outcome& reference, const Outcome& tested) {
    std::string found;
    if (tested.run.out != reference.run.out) {
        found += "\n  standard output " + firstDifference(reference.run.out, tested.run.out);
    }
    if (tested.run.err != reference.run.err) {
        found += "\n  error output " + firstDifference(reference.run.err, tested.run.err);
    }
    if (tested.run.exitStatus != reference.run.exitStatus) {
        found += "\n  exit status: reference " + std::to_string(reference.run.exitStatus) +
                 ", tested " + std::to_string(tested.run.exitStatus);
    }
    for (const auto& [name, bytes] : reference.files) {
        auto it = tested.files.find(name);
        if (it == tested.files.end()) {
            found += "\n  " + name + " is missing";
        } else if (it->second != bytes) {
            found += "\n  " + name + " " + firstDifference(bytes, it->second);
        }
    }
    for (const auto& entry : tested.files) {
        if (!reference.files.contains(entry.first)) found += "\n  " + entry.first + " is extra";
    }
    return found;
}

TEST(ReferenceAgreement, RandomDialoguesGiveTheSameOutputsFilesAndStatus) {
    const char* reference = std::getenv("REALBITS_REFERENCE_BINARY");
    if (reference == nullptr || *reference == '\0') {
        GTEST_SKIP() << "REALBITS_REFERENCE_BINARY names no build to compare with";
    }
    const char* countSetting = std::getenv("REALBITS_AGREEMENT_COUNT");
    unsigned count =
        countSetting != nullptr ? static_cast<unsigned>(std::atol(countSetting)) : 1000;

    std::atomic<unsigned> next{0};
    std::mutex lock;
    std::map<unsigned, std::string> failures;  // dialogue number -> what differs
    auto work = [&] {
        for (unsigned number; (number = next++) < count;) {
            std::string input = randomDialogue(number);
            std::string found = differences(runIn(input, reference), runIn(input, ""));
            if (!found.empty()) {
                std::lock_guard<std::mutex> guard(lock);
                failures[number] = "dialogue " + std::to_string(number) + " " +
                                   ::testing::PrintToString(input.substr(0, 200)) + found;
            }
        }
    };
    unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i)
        pool.emplace_back(work);
    for (std::thread& thread : pool)
        thread.join();

    int shown = 0;
    for (const auto& failure : failures) {
        if (++shown > 10) break;
        ADD_FAILURE() << failure.second;
    }
    std::cout << "random dialogues against " << reference << ": " << count - failures.size()
              << " passed, " << failures.size() << " failed\n";
}

}  // namespace
}  // namespace realbits::testing
