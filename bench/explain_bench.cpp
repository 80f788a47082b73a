// The cost of one value's explanation, per format and form of the value: the facts and their
// text (and, apart, their JSON), in the process, on a pool of different values; next to it the
// dialogue's report of the same values where the dialogue has the format (REAL(4), REAL(8),
// REAL(16)), also in the process, on a system held in memory. Then the real program reading
// values from its standard input (`realbits explain -`): the time per value and the peak memory
// for a small and a ten times larger input, which must be the same.
//
//   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
//   cmake --build build -j "$(nproc)" --target realbits_explain_bench
//   ./build/bench/realbits_explain_bench [--values N] [--repetitions R] [--stream N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "explain/explanation.h"
#include "explain/layouts.h"
#include "tests/support/memory_dialogue.h"
#include "textio/numeric/format.h"

namespace {

using realbits::numeric::Format;
using realbits::numeric::uint128;
using Clock = std::chrono::steady_clock;

// Runs each form of value against each format as one table row. main builds a pool of texts from
// the form's maker, and the same strings go to explainCost for text, to explainCost for JSON and,
// for decimals in a format the dialogue has, to dialogueCost, so the columns of a row compare like
// with like. The makers draw from a generator the caller seeds, which makes the pools repeatable.
// After the table, stream feeds the real program from a temporary file, taking entries of forms()
// by index, so the order of that list matters.
struct Settings {
    int values = 400;
    int repetitions = 5;
    long stream = 100000;
};

// The forms of value timed, each a maker of one value's text.
struct Form {
    const char* name;
    std::function<std::string(const Format&, std::mt19937_64&)> make;
    bool dialogue;  // the dialogue reads it too (a decimal)
};

// Significant digits a person would type for the format.
int typedDigits(const Format& f) {
    // 0.30103 is log10(2): 24 bits give 7 + 2 = 9 digits, 53 give 17 and 113 give 36. The minimum
    // of 3 acts only for precisions below 4 bits.
    return std::max(3, static_cast<int>(f.precision * 0.30103) + 2);
}

// The first digit is 1 to 9, so that the text really has `digits` significant digits.
std::string mantissa(int digits, std::mt19937_64& rng) {
    std::string text(1, static_cast<char>('1' + rng() % 9));
    text += '.';
    for (int i = 1; i < digits; ++i)
        text += static_cast<char>('0' + rng() % 10);
    return text;
}

// Goes from the top four bits down and keeps leading zeros, so the text shows the full width: 16
// bits use shifts 12, 8, 4 and 0. encodingBits must be a multiple of 4, or the lowest bits would
// be left out.
std::string hexEncoding(const Format& f, uint128 bits) {
    std::string text = "0x";
    for (int shift = f.encodingBits - 4; shift >= 0; shift -= 4)
        text += "0123456789ABCDEF"[static_cast<int>(bits >> shift) & 15];
    return text;
}

// `field` is the stored exponent and goes in as it is, so the caller chooses the class of value
// with it; fraction and sign are random.
uint128 randomBits(const Format& f, std::mt19937_64& rng, int field) {
    uint128 bits = (uint128{rng()} << 64 | rng()) & f.fractionMask;
    // A format that stores its leading bit needs it set for a normal number; with field 0 it is
    // not set, as the value is to be subnormal.
    if (f.explicitIntegerBit && field != 0) bits |= f.integerBitMask;
    // The exponent lies above the fraction and, where there is one, the stored integer bit: 63
    // fraction bits and an integer bit put it at bit 64.
    const int shift = f.fractionBits + (f.explicitIntegerBit ? 1 : 0);
    return bits | (static_cast<uint128>(field) << shift) | (rng() % 2 == 0 ? f.signMask : 0);
}

// A decimal near 1, for the operations.
std::string nearOne(const Format& f, std::mt19937_64& rng) {
    // The exponent is -2 to 2, so values run from 0.01 to just under 1000. They carry no sign,
    // which keeps sqrt(a) real and a + b free of cancellation.
    return mantissa(typedDigits(f), rng) + "e" + std::to_string(static_cast<int>(rng() % 5) - 2);
}

// Built on the first call and then shared. stream() picks entries 0 and 2 by position, so a new
// form belongs after them or the indices there must change too.
const std::vector<Form>& forms() {
    static const std::vector<Form> all = {
        {"decimal",
         [](const Format& f, std::mt19937_64& rng) {
             // Across the normal range, by decimal exponent.
             const int low = static_cast<int>((f.minExponent + 1) * 0.30103);
             // high itself is not drawn, which keeps a mantissa near 10 from overflowing.
             // Exponents of -126 to 127 give low = -37 and high = 37, so e is -37 to 36.
             const int high = static_cast<int>((f.maxExponent - 1) * 0.30103);
             const int e = low + static_cast<int>(rng() % static_cast<unsigned>(high - low));
             return mantissa(typedDigits(f), rng) + "e" + std::to_string(e);
         },
         true},
        {"subnormal decimal",
         [](const Format& f, std::mt19937_64& rng) {
             // The casts cut towards zero, and the - 1 and + 1 move both ends back inside the
             // subnormals. With -126 and -149, high is -38 and low is -43, so e is -43 to -39, and
             // even 9.99e-39 is below the smallest normal number, about 1.18e-38. high must stay
             // above low for the modulo.
             const int high = static_cast<int>(f.minExponent * 0.30103) - 1;
             const int low = static_cast<int>(f.subnormalExponent * 0.30103) + 1;
             const int e = low + static_cast<int>(rng() % static_cast<unsigned>(high - low));
             return mantissa(typedDigits(f), rng) + "e" + std::to_string(e);
         },
         true},
        {"encoding",
         [](const Format& f, std::mt19937_64& rng) {
             // Draws 1 to maxStoredExponent - 1, leaving out field 0, the subnormals, and the top
             // value itself.
             const int field =
                 1 + static_cast<int>(rng() % static_cast<unsigned>(f.maxStoredExponent - 1));
             return hexEncoding(f, randomBits(f, rng, field));
         },
         false},
        {"subnormal encoding",
         [](const Format& f, std::mt19937_64& rng) {
             // The random fraction may also come out as 0, which makes the value a signed zero;
             // the shorter the fraction, the more often.
             return hexEncoding(f, randomBits(f, rng, 0));
         },
         false},
        {"largest binade",
         [](const Format& f, std::mt19937_64& rng) {
             return hexEncoding(f, randomBits(f, rng, f.maxStoredExponent - 1));
         },
         false},
        {"hexadecimal float",
         [](const Format&, std::mt19937_64& rng) {
             // Twenty digits are 80 bits after the point, more than the 52 of REAL(8) and fewer
             // than the 112 of REAL(16). The format plays no part, so equal seeds give equal texts
             // for every format.
             std::string text = "0x1.";
             for (int i = 0; i < 20; ++i)
                 text += "0123456789abcdef"[rng() % 16];
             return text + "p" + std::to_string(static_cast<int>(rng() % 21) - 10);
         },
         false},
        {"a + b",
         [](const Format& f, std::mt19937_64& rng) {
             return nearOne(f, rng) + " + " + nearOne(f, rng);
         },
         false},
        {"a * b",
         [](const Format& f, std::mt19937_64& rng) {
             return nearOne(f, rng) + " * " + nearOne(f, rng);
         },
         false},
        {"a / b",
         [](const Format& f, std::mt19937_64& rng) {
             return nearOne(f, rng) + " / " + nearOne(f, rng);
         },
         false},
        {"sqrt(a)",
         [](const Format& f, std::mt19937_64& rng) { return "sqrt(" + nearOne(f, rng) + ")"; },
         false},
        {"fma(a, b, c)",
         [](const Format& f, std::mt19937_64& rng) {
             // The minus sign before c sets it against the positive product a * b, so leading
             // digits can cancel.
             return "fma(" + nearOne(f, rng) + ", " + nearOne(f, rng) + ", -" + nearOne(f, rng) +
                    ")";
         },
         false},
    };
    return all;
}

// Sorts its own copy. An even count gives the upper of the two middle values, index 2 of 4; an
// empty vector is not allowed, which main ensures by asking for at least one repetition.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per value of explaining the pool, text or JSON, the median of the repetitions.
double explainCost(const Format& f, const std::vector<std::string>& pool, bool json,
                   int repetitions) {
    // Tries every text before the clock starts and ends the run at the first that cannot be read,
    // so the timed loop need not look at readValue's result.
    for (const std::string& text : pool) {
        std::string reason;
        realbits::explain::ValueText value;
        if (!realbits::explain::readValue(text, value, reason)) {
            std::fprintf(stderr, "cannot read %s: %s\n", text.c_str(), reason.c_str());
            std::exit(1);
        }
    }
    std::vector<double> times;
    std::string out;
    // Summing the output sizes and testing the sum after the loops makes the result of the timed
    // work count, and a run that wrote nothing ends with status 1.
    std::size_t bytes = 0;
    // As the command asks: the operands' errors for the JSON only.
    realbits::explain::Options options;
    options.operandErrors = json;
    for (int r = 0; r < repetitions; ++r) {
        // The time covers reading the text, explaining it and writing the result, for the whole
        // pool; dividing by the pool's size gives the cost of one value.
        const auto start = Clock::now();
        for (std::size_t i = 0; i < pool.size(); ++i) {
            out.clear();
            std::string reason;
            realbits::explain::ValueText value;
            realbits::explain::readValue(pool[i], value, reason);
            const realbits::explain::Explanation e =
                realbits::explain::explain(pool[i], value, f, options);
            if (json) {
                realbits::explain::appendJson(e, options, "\n", out);
            } else {
                realbits::explain::appendText(e, options, "\n", out);
            }
            bytes += out.size();
        }
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        times.push_back(took.count() / static_cast<double>(pool.size()));
    }
    if (bytes == 0) std::exit(1);
    return median(times);
}

// Microseconds per value of the dialogue's report of the same decimals in the kind.
double dialogueCost(int kind, const std::vector<std::string>& pool, int repetitions) {
    // Times a whole dialogue over the first `count` values, which must be at least 1 so that an
    // "n" ends it.
    auto run = [&](std::size_t count) {
        std::string input = std::to_string(kind) + "\nbench\n";
        for (std::size_t i = 0; i < count; ++i)
            input += pool[i] + (i + 1 < count ? "\ny\n" : "\nn\n");
        std::vector<double> times;
        for (int r = 0; r < repetitions; ++r) {
            // Each repetition gets its own system with the full input, made before the clock
            // starts so that its construction is not timed.
            realbits::os::MemorySystem system(input);
            const auto start = Clock::now();
            realbits::testing::runDialogue(system);
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            times.push_back(took.count());
        }
        return median(times);
    };
    // Subtracting a dialogue of one value removes the cost of starting and ending: with 400 values
    // the difference covers 399. The pool must hold at least two values, or this divides by zero.
    return (run(pool.size()) - run(1)) / static_cast<double>(pool.size() - 1);
}

// The real program on `count` values a line from its standard input, its output to /dev/null:
// seconds, and the peak resident memory in KiB.
bool stream(const Format& f, long count, double& seconds, long& peakKb) {
    // mkstemp writes the final name over the X's, so this must be a writable array; unlink needs
    // that name later.
    char name[] = "/tmp/realbits-explain-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return false;
    // The fixed seed makes the shorter input of a format the beginning of the longer one.
    std::mt19937_64 rng(7);
    std::string chunk;
    for (long i = 0; i < count; ++i) {
        // Even lines are decimals (entry 0), odd lines encodings (entry 2).
        chunk += forms()[i % 2 == 0 ? 0 : 2].make(f, rng) + "\n";
        // Writes out after 64 KiB and at the last value, so this process does not hold the whole
        // input in memory.
        if (chunk.size() > 65536 || i + 1 == count) {
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                return false;
            }
            chunk.clear();
        }
    }
    ::lseek(fd, 0, SEEK_SET);
    // The file is complete and rewound by now. The child shares its offset, so without the rewind
    // the program would start at the end and read nothing. The time includes starting and ending
    // the process.
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // execl returns only if it fails; _exit then leaves without flushing the output buffers
        // copied from the parent, and 127 reaches the parent as a failure.
        std::string format = "--format=" + std::string(f.name);
        ::execl(REALBITS_BINARY, REALBITS_BINARY, "explain", format.c_str(), "-", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // wait4 fills in the usage of this one child, so earlier runs do not raise the figure; Linux
    // counts ru_maxrss in KiB.
    peakKb = usage.ru_maxrss;
    ::close(fd);
    ::unlink(name);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the next argument and moves i past it. A missing or non-numeric one gives 0, which
        // is refused below for values and repetitions, while for --stream it turns that part off.
        auto next = [&] { return i + 1 < argc ? std::atol(argv[++i]) : 0L; };
        if (option == "--values") {
            settings.values = static_cast<int>(next());
        } else if (option == "--repetitions") {
            settings.repetitions = static_cast<int>(next());
        } else if (option == "--stream") {
            settings.stream = next();
        } else {
            std::fprintf(stderr,
                         "usage: realbits_explain_bench [--values N] [--repetitions R] "
                         "[--stream N]\n");
            return 2;
        }
    }
    // dialogueCost divides by the number of values less one, and median needs at least one time.
    if (settings.values < 2 || settings.repetitions < 1) return 2;
    std::printf(
        "realbits explain benchmark: %d different values per form, the median of %d "
        "repetitions, microseconds per value\n\n",
        settings.values, settings.repetitions);
    std::printf("| Format | Form | explain, text | explain, JSON | the dialogue's report |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Format* f : realbits::numeric::kFormats) {
        // Formats are told apart by address, so kFormats must point at these very objects; 0 means
        // the dialogue lacks the format and its cell stays empty.
        const int kind = f == &realbits::numeric::Binary32::format    ? 4
                         : f == &realbits::numeric::Binary64::format  ? 8
                         : f == &realbits::numeric::Binary128::format ? 16
                                                                      : 0;
        for (const Form& form : forms()) {
            // Seeding anew for each form keeps its pool the same whatever forms come before it.
            std::mt19937_64 rng(12345);
            std::vector<std::string> pool;
            pool.reserve(static_cast<std::size_t>(settings.values));
            for (int i = 0; i < settings.values; ++i)
                pool.push_back(form.make(*f, rng));
            const double text = explainCost(*f, pool, false, settings.repetitions);
            const double json = explainCost(*f, pool, true, settings.repetitions);
            std::string dialogue = "";
            if (form.dialogue && kind != 0) {
                char cell[32];
                std::snprintf(cell, sizeof cell, "%.1f",
                              dialogueCost(kind, pool, settings.repetitions));
                dialogue = cell;
            }
            std::printf("| %s | %s | %.1f | %.1f | %s |\n", std::string(f->name).c_str(), form.name,
                        text, json, dialogue.c_str());
            std::fflush(stdout);
        }
    }
    if (settings.stream > 0) {
        std::printf(
            "\nrealbits explain - (decimals and encodings, one a line; output to /dev/null)\n");
        for (const Format* f : realbits::numeric::kFormats) {
            // The default of 100000 gives runs of 10000 and 100000 values, whose peaks can then be
            // compared.
            for (long count : {settings.stream / 10, settings.stream}) {
                double seconds = 0;
                long peak = 0;
                if (!stream(*f, count, seconds, peak)) {
                    std::fprintf(stderr, "the run of %s failed\n", std::string(f->name).c_str());
                    return 1;
                }
                std::printf("  %-9s %7ld values: %.2f s, %.1f us per value, peak memory %ld KiB\n",
                            std::string(f->name).c_str(), count, seconds,
                            seconds * 1e6 / static_cast<double>(count), peak);
                std::fflush(stdout);
            }
        }
    }
    return 0;
}
