// Random dialogues run by the Windows program and by the Linux build side by side: the console
// the same once CR LF is taken as LF, the files left behind byte for byte the same, the same
// error output and exit status. The dialogues come from the batch benchmark's generator (values
// from across each kind's range, subnormals, REAL(16)'s largest exponents, infinities, NaNs and
// invalid answers), some with an invalid kind or ended early.
//
//   REALBITS_RANDOM_DIALOGUES=N sets their number (1,000 by default).
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/dialogue_generator.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

long dialogueCount() {
    const char* count = std::getenv("REALBITS_RANDOM_DIALOGUES");
    return count != nullptr && *count != '\0' ? std::atol(count) : 1000;
}

// Dialogue number i: a kind in turn, 1 to 12 values; every seventh with an invalid kind (the
// run takes kind 4), every fifth ended before its last line (the run ends with failure 24).
std::string dialogue(long i) {
    const int kinds[] = {4, 8, 16};
    std::string input = bench::makeDialogue(kinds[i % 3], 1 + (i * 7919) % 12,
                                            20261220u + static_cast<unsigned>(i));
    if (i % 7 == 3) {
        std::string invalidKind = "7";
        input = invalidKind.append(input, input.find('\n'));
    }
    if (i % 5 == 4) input.erase(input.rfind('\n', input.size() - 2) + 1);
    return input;
}

struct Run {
    RunResult result;
    std::map<std::string, std::string> files;
};

Run run(const std::string& input, const std::string& binary) {
    TempDir dir;
    RunOptions options;
    options.input = input;
    options.binary = binary;
    Run r{runProgram(dir, options), {}};
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        std::string name = entry.path().filename().string();
        r.files[name] = dir.read(name).value_or("");
    }
    return r;
}

// What differs between the two runs, or nothing.
std::string difference(const Run& windows, const Run& other) {
    auto firstDifference = [](const std::string& a, const std::string& b) {
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        return " from byte " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" against \"" +
               b.substr(at, 40) + "\"";
    };
    if (windows.result.exitStatus != other.result.exitStatus) {
        return "exit status " + std::to_string(windows.result.exitStatus) + " against " +
               std::to_string(other.result.exitStatus) + ", error output \"" + windows.result.err +
               "\" against \"" + other.result.err + "\"";
    }
    if (windows.result.out != other.result.out) {
        return "console" + firstDifference(windows.result.out, other.result.out);
    }
    if (windows.result.err != other.result.err) {
        return "error output" + firstDifference(windows.result.err, other.result.err);
    }
    for (const auto& [name, bytes] : other.files) {
        auto it = windows.files.find(name);
        if (it == windows.files.end()) return "no file " + name;
        if (it->second != bytes) return name + firstDifference(it->second, bytes);
    }
    if (windows.files.size() != other.files.size()) return "a file more";
    return {};
}

// Compares the dialogues first, first + step, ... below n, writing a line to `out` for each that
// differs ("dialogue I: what differs") and a last line with the counts ("= PASSED FAILED").
void compareDialogues(long first, long step, long n, int out) {
    long passed = 0;
    long failed = 0;
    auto send = [out](const std::string& line) {
        for (std::size_t at = 0; at < line.size();) {
            ssize_t written = ::write(out, line.data() + at, line.size() - at);
            if (written <= 0) return;
            at += static_cast<std::size_t>(written);
        }
    };
    const ::testing::TestResult& recorded =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (long i = first; i < n; i += step) {
        std::string input = dialogue(i);
        int failuresBefore = recorded.total_part_count();
        std::string different = difference(run(input, ""), run(input, REALBITS_LINUX_BINARY));
        // A console line end without CR is a failure that runProgram has recorded.
        if (different.empty() && recorded.total_part_count() > failuresBefore) {
            different = "a console line end without CR";
        }
        if (different.empty()) {
            ++passed;
        } else {
            ++failed;
            send("dialogue " + std::to_string(i) + ": " + different + "\n");
        }
    }
    send("= " + std::to_string(passed) + " " + std::to_string(failed) + "\n");
}

// The dialogues are shared among worker processes, as each run mostly waits for Wine.
TEST(RandomDialogues, WindowsAndLinuxGiveTheSameRuns) {
    if (!programUnderTest().windows) GTEST_SKIP() << "the program under test is not Windows'";
    const long n = dialogueCount();
    const long workers = std::clamp<long>(std::thread::hardware_concurrency(), 2, 8);
    std::vector<std::pair<pid_t, int>> running;
    for (long w = 0; w < workers; ++w) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            compareDialogues(w, workers, n, fds[1]);
            ::_exit(0);
        }
        ::close(fds[1]);
        running.emplace_back(pid, fds[0]);
    }
    long passed = 0;
    long failed = 0;
    long reported = 0;
    for (auto [pid, fd] : running) {
        std::string lines;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (got > 0) lines.append(buffer, static_cast<std::size_t>(got));
            if (got < 0 && errno != EINTR) break;
        }
        ::close(fd);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a worker ended badly";
        std::istringstream in(lines);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("= ")) {
                long p = 0;
                long f = 0;
                std::istringstream(line.substr(2)) >> p >> f;
                passed += p;
                failed += f;
            } else if (++reported <= 5) {
                ADD_FAILURE() << line;
            }
        }
    }
    std::cout << passed << " passed, " << failed << " failed\n";
    EXPECT_EQ(passed + failed, n);
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace realbits::testing
