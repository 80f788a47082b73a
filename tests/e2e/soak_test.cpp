// A long run per kind: 100,000 answers of mixed kinds (numbers in every written form, special
// values, null values, quoted texts, rejected texts) through one process. The result file holds
// one report per accepted value and one line per rejected one, and the peak memory of the run
// is that of a run of 1,000 answers. Opt-in, as it takes a while:
//
//   REALBITS_SOAK=1 ctest --test-dir build -R Soak --output-on-failure
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// The answers of one run and what they must give.
struct Dialogue {
    std::string input;  // all of it but the last reply
    std::size_t accepted = 0;
    std::size_t rejected = 0;
};

// `count` answers to the x prompt, each accepted one followed by a reply that continues; the
// last answer is an accepted one. Whether an answer is accepted is known from its form: the
// numbers stay within the range of every kind.
Dialogue makeDialogue(int kind, std::size_t count) {
    std::mt19937 random(20260101u + static_cast<unsigned>(kind));
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digits = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('0' + pick(10));
        return text;
    };
    const char* const specials[] = {"inf", "-Infinity", "nan", "+NaN(q1)", "T",      "false",
                                    ".5",  "-0",        "1d3", "3*2.5",    "1.5Q-2", "25-1"};
    const char* const invalid[] = {"abc", "1.5x", "1-2-3", "1e9999999", "'x1'", "--1", "1..5"};
    const char* const replies[] = {"y", "Y", "yes", "Yes"};

    Dialogue d;
    d.input = std::to_string(kind) + "\nsoak\n";
    bool textAccepted = false;  // whether the text kept from the last answer is accepted
    auto answer = [&](const std::string& text, bool accepted) {
        d.input += text + "\n";
        if (accepted) {
            ++d.accepted;
            d.input += std::string(replies[pick(4)]) + "\n";
        } else {
            ++d.rejected;
        }
    };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        int form = i == 0 ? 0 : pick(20);
        if (form < 12) {
            // A number: sign, 1 to 6 digits, a fraction of up to 15 digits, an exponent of at
            // most 20: within the finite range of REAL(4).
            const char* const signs[] = {"", "", "-", "+"};
            std::string text = signs[pick(4)];
            text.append(digits(1 + pick(6)));
            if (pick(2) == 0) text.append(".").append(digits(pick(16)));
            if (pick(2) == 0) {
                text += "eEdq"[pick(4)];
                text += pick(3) == 0 ? "-" : pick(2) == 0 ? "+" : "";
                text += std::to_string(pick(21));
            }
            answer(text, true);
            textAccepted = true;
        } else if (form < 15) {
            answer(specials[pick(std::size(specials))], true);
            textAccepted = true;
        } else if (form < 16) {
            // A null value or a slash keeps the text of the last answer.
            answer(pick(2) == 0 ? "," : "/", textAccepted);
        } else if (form < 17) {
            // A quoted empty text: no value, the current one is reported.
            answer("''", true);
            textAccepted = true;
        } else {
            answer(invalid[pick(std::size(invalid))], false);
            textAccepted = false;
        }
    }
    // The last answer, without its reply: the run then waits at the question for it.
    d.input += "1.5\n";
    ++d.accepted;
    return d;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

struct SoakRun {
    std::size_t reports = 0;        // separator lines in the result file
    std::size_t rejectedLines = 0;  // invalid-value lines in the result file
    long peakResidentKb = 0;        // at the last question
};

SoakRun soak(int kind, const Dialogue& d) {
    TempDir dir;
    LiveProgram program(dir);
    SoakRun run;
    EXPECT_TRUE(program.sendAll(d.input));
    // Wait for the question after the last value; counted as the output grows.
    std::size_t questions = 0;
    std::size_t scanned = 0;
    bool waiting = program.waitForOutput(
        [&](const std::string& out) {
            for (std::size_t at = out.find(kQuestion, scanned); at != std::string::npos;
                 at = out.find(kQuestion, at + kQuestion.size())) {
                ++questions;
                scanned = at + kQuestion.size();
            }
            return questions == d.accepted;
        },
        std::chrono::minutes(20));
    EXPECT_TRUE(waiting) << questions << " questions of " << d.accepted;
    if (std::optional<ProcessMemory> memory = processMemory(program.pid())) {
        run.peakResidentKb = memory->peakResidentKb;
    }
    program.send("n\n");
    RunResult result = program.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    std::string file = dir.read("soak-" + std::to_string(kind) + ".rez").value_or("");
    run.reports = occurrences(file, "\r\n" + std::string(50, '-') + "\r\n");
    run.rejectedLines = occurrences(file, ": Valoare invalida!\r\n");
    return run;
}

class Soak : public ::testing::TestWithParam<int> {};

TEST_P(Soak, HundredThousandAnswersInOneRunLoseNothingAndDoNotGrow) {
    if (std::getenv("REALBITS_SOAK") == nullptr) {
        GTEST_SKIP() << "the soak run is opt-in: set REALBITS_SOAK=1";
    }
    const int kind = GetParam();
    Dialogue small = makeDialogue(kind, 1000);
    Dialogue large = makeDialogue(kind, 100000);
    SoakRun first = soak(kind, small);
    SoakRun second = soak(kind, large);
    EXPECT_EQ(first.reports, small.accepted);
    EXPECT_EQ(first.rejectedLines, small.rejected);
    EXPECT_EQ(second.reports, large.accepted);
    EXPECT_EQ(second.rejectedLines, large.rejected);
#if defined(REALBITS_ADDRESS_SANITIZER)
    std::cout << "peak memory not compared under the address sanitizer\n";
#else
    ASSERT_GT(first.peakResidentKb, 0);
    EXPECT_LE(second.peakResidentKb, first.peakResidentKb * 11 / 10)
        << "peak of 1,000 answers " << first.peakResidentKb << " KiB, of 100,000 "
        << second.peakResidentKb << " KiB";
#endif
}

INSTANTIATE_TEST_SUITE_P(Kinds, Soak, ::testing::Values(4, 8, 16),
                         [](const ::testing::TestParamInfo<int>& p) {
                             return "kind" + std::to_string(p.param);
                         });

}  // namespace
}  // namespace realbits::testing
