// The batch benchmark: per kind and shape of answers (the realistic mixture, and the hard ones:
// 40-digit answers anywhere, at the kind's limits and among the smallest subnormals, exact input
// midpoints, output ties, 2,000-digit answers), a dialogue of 20,000 values through realbits with
// the result file on a memory file system and the standard output to /dev/null, against the floor
// of the same read and write calls without any formatting (syscall_floor replaying a capture of
// the calls). The calls are captured by the call recorder (an LD_PRELOAD library; strace gives the
// same, much more slowly: see syscall_floor.cpp), which also counts the calls of the C library's
// binary128 conversions, the program's last resort ("fallbacks"). The program and the floor run
// alternately; each pair gives one ratio of wall times, and the table shows their median with the
// smallest and the largest. With --baseline, a second build of the program (an older one, say)
// runs in the same rounds, so both are measured under the same load.
//
// Then: a 64 MiB answer line, the instructions of one report per kind and shape (callgrind: the
// difference between dialogues of 201 and of 1 answers, divided by 200; for batches of fewer than
// 20,000 values fewer answers), and the start-up: the time from exec to the first prompt against
// a program that only writes that prompt.
//
//   realbits_batch_bench [--values N] [--runs R] [--dir DIR] [--kinds 4,8,16] [--shapes 0,1,...]
//                        [--program PATH] [--baseline PATH] [--no-callgrind] [--no-long-line]
//                        [--no-start-up]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/call_script.h"
#include "bench/dialogue_generator.h"

namespace {

using realbits::bench::Shape;

struct Measure {
    double wall = 0;  // seconds
    double user = 0;
    double system = 0;
    long peakKb = 0;
    int status = -1;
};

// Runs a command with its standard input and output redirected, in `directory`.
Measure run(const std::vector<std::string>& command, const std::string& directory,
            const std::string& input, const std::string& output,
            const std::string& error = "/dev/null",
            const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(126);
        int in = ::open(input.c_str(), O_RDONLY);
        int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Measure m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    m.user = seconds(usage.ru_utime);
    m.system = seconds(usage.ru_stime);
    m.peakKb = usage.ru_maxrss;
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios with the smallest and the largest.
struct Spread {
    double median, low, high;
};
Spread spreadOf(const std::vector<double>& values) {
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes a dialogue to `path` from a child process, so that the benchmark's own memory does not
// grow with it (a child counts the pages it had before the exec in its peak); returns the number
// of answers the program accepts.
long writeDialogue(const std::string& path, int kind, long count, Shape shape) {
    pid_t pid = ::fork();
    if (pid == 0) {
        long accepted = 0;
        writeFile(path, realbits::bench::makeDialogue(kind, count, shape, 20261220u, &accepted));
        writeFile(path + ".accepted", std::to_string(accepted));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::atol(readFile(path + ".accepted").c_str());
}

// The calls of one kind in a captured run. Reads the script piece by piece: a benchmark that
// held it in memory would lend its size to the peak memory of the next child, which counts its
// pages from before the exec.
long countCalls(const std::string& path, realbits::bench::CallKind kind) {
    std::ifstream in(path, std::ios::binary);
    long count = 0;
    realbits::bench::CallRecord record{};
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        if (record.kind == kind) ++count;
        in.ignore(record.pathLength);
    }
    return count;
}

// Whether a program of that name is on the PATH.
bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The instructions callgrind counts for one run.
long instructions(const std::string& program, const std::string& directory,
                  const std::string& input) {
    std::string log = directory + "/callgrind.log";
    run({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program}, directory,
        input, "/dev/null", log);
    std::string text = readFile(log);
    std::size_t at = text.find("Collected : ");
    if (at == std::string::npos) return -1;
    return std::atol(text.c_str() + at + 12);
}

// A typical answer per kind for the instruction count of one report.
const char* typicalValue(int kind) {
    switch (kind) {
        case 4:
            return "-1.234567e-12";
        case 8:
            return "6.02214076e23";
        default:
            return "1.23456789012345678901234567890123e4000";
    }
}

// The instructions of one report: dialogues of 1 and of 1 + n reports, the difference over n.
long instructionsPerReport(const std::string& program, const std::string& work,
                           const std::vector<std::string>& answers, int kind) {
    std::string head = std::to_string(kind) + "\ncg\n";
    std::string one = head + answers[0] + "\nn\n";
    std::string many = head;
    for (std::size_t i = 0; i + 1 < answers.size(); ++i)
        many += answers[i] + "\ny\n";
    many += answers.back() + "\nn\n";
    writeFile(work + "/one.txt", one);
    writeFile(work + "/many.txt", many);
    long a = instructions(program, work, work + "/one.txt");
    long b = instructions(program, work, work + "/many.txt");
    return (b - a) / static_cast<long>(answers.size() - 1);
}

// The accepted answers of a shape, in order.
std::vector<std::string> validAnswers(int kind, Shape shape, std::size_t count) {
    realbits::bench::AnswerMaker maker(kind, 20261220u);
    std::vector<std::string> answers;
    while (answers.size() < count) {
        bool valid = true;
        std::string answer = maker.answer(shape, valid);
        if (valid) answers.push_back(answer);
    }
    return answers;
}

// The microseconds from fork and exec to the first byte on the standard output.
double firstOutput(const std::string& program) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open("/dev/null", O_RDWR);
        ::dup2(in, 0);
        ::dup2(pipeEnds[1], 1);
        ::dup2(in, 2);
        ::close(pipeEnds[0]);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char byte;
    ssize_t got = ::read(pipeEnds[0], &byte, 1);
    auto first = std::chrono::steady_clock::now();
    char rest[4096];
    while (::read(pipeEnds[0], rest, sizeof rest) > 0) {
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (got != 1) return -1;
    return std::chrono::duration<double, std::micro>(first - start).count();
}

std::vector<int> numberList(const std::string& text) {
    std::vector<int> numbers;
    std::istringstream list(text);
    for (std::string number; std::getline(list, number, ',');)
        numbers.push_back(std::stoi(number));
    return numbers;
}

struct Options {
    long values = 20000;
    int runs = 5;
    std::string directory = "/dev/shm/realbits-bench";
    std::vector<int> kinds = {4, 8, 16};
    std::vector<Shape> shapes{std::begin(realbits::bench::kShapes),
                              std::end(realbits::bench::kShapes)};
    std::string program = REALBITS_BINARY;
    std::string baseline;
    bool callgrind = true;
    bool longLine = true;
    bool startUp = true;
};

// One program's figures for one batch.
struct Figures {
    std::vector<double> walls, users, systems, ratios;
    long peak = 0;
    long fallbacks = 0;
};

void batches(const Options& options) {
    bool both = !options.baseline.empty();
    std::printf("%-8s %-20s %8s %7s %7s %8s %7s %7s %6s %7s %20s", "kind", "shape", "values/s",
                "user s", "sys s", "peak KiB", "1k KiB", "wr/val", "fb/rep", "floor s",
                "ratio (min-max)");
    if (both) std::printf(" %20s %6s %8s", "baseline (min-max)", "fb/rep", "peak KiB");
    std::printf("\n");
    for (int kind : options.kinds) {
        for (Shape shape : options.shapes) {
            std::string work = options.directory + "/kind" + std::to_string(kind) + "-" +
                               std::to_string(static_cast<int>(shape));
            std::filesystem::create_directories(work);
            long accepted = writeDialogue(work + "/in.txt", kind, options.values, shape);
            // The calls of one run, captured for the floor, and the fallbacks of each program.
            Figures program;
            Figures baseline;
            auto capture = [&](const std::string& binary, const std::string& script) {
                run({binary}, work, work + "/in.txt", "/dev/null", "/dev/null",
                    {{"LD_PRELOAD", CALL_RECORDER}, {"REALBITS_CALL_SCRIPT", script}});
                return countCalls(script, realbits::bench::CallKind::Fallback);
            };
            program.fallbacks = capture(options.program, work + "/script.bin");
            if (both) baseline.fallbacks = capture(options.baseline, work + "/baseline.bin");
            long writes = countCalls(work + "/script.bin", realbits::bench::CallKind::Write);

            std::vector<double> floors;
            for (int r = 0; r < options.runs; ++r) {
                Measure p = run({options.program}, work, work + "/in.txt", "/dev/null");
                Measure b;
                if (both) b = run({options.baseline}, work, work + "/in.txt", "/dev/null");
                Measure floor =
                    run({FLOOR_BINARY, work + "/script.bin"}, work, work + "/in.txt", "/dev/null");
                if (p.status != 0 || floor.status != 0 || (both && b.status != 0)) {
                    std::fprintf(stderr, "kind %d, %s: a run failed (%d, %d, %d)\n", kind,
                                 realbits::bench::shapeName(shape), p.status, b.status,
                                 floor.status);
                    std::exit(1);
                }
                floors.push_back(floor.wall);
                for (auto [figures, m] : {std::pair{&program, p}, std::pair{&baseline, b}}) {
                    figures->walls.push_back(m.wall);
                    figures->users.push_back(m.user);
                    figures->systems.push_back(m.system);
                    figures->ratios.push_back(m.wall / floor.wall);
                    figures->peak = std::max(figures->peak, m.peakKb);
                }
            }
            // The peak memory of a short run, for the mixture: the same as the long run's when
            // nothing grows with the number of values.
            std::string small = "-";
            if (shape == Shape::Mixed) {
                writeDialogue(work + "/small.txt", kind, 1000, Shape::Mixed);
                small = std::to_string(
                    run({options.program}, work, work + "/small.txt", "/dev/null").peakKb);
            }
            double reports = static_cast<double>(accepted);
            Spread ratio = spreadOf(program.ratios);
            char range[64];
            std::snprintf(range, sizeof range, "%.3f (%.3f-%.3f)", ratio.median, ratio.low,
                          ratio.high);
            std::printf("REAL(%-2d) %-20s %8.0f %7.3f %7.3f %8ld %7s %7.2f %6.2f %7.3f %20s", kind,
                        realbits::bench::shapeName(shape), reports / median(program.walls),
                        median(program.users), median(program.systems), program.peak, small.c_str(),
                        static_cast<double>(writes) / reports,
                        static_cast<double>(program.fallbacks) / reports, median(floors), range);
            if (both) {
                Spread before = spreadOf(baseline.ratios);
                std::snprintf(range, sizeof range, "%.3f (%.3f-%.3f)", before.median, before.low,
                              before.high);
                std::printf(" %20s %6.2f %8ld", range,
                            static_cast<double>(baseline.fallbacks) / reports, baseline.peak);
            }
            std::printf("\n");
            std::fflush(stdout);
            std::filesystem::remove(work + "/in.txt");
        }
    }
}

void longLine(const Options& options) {
    // An answer line of 64 MiB whose first value is short.
    std::string work = options.directory + "/long";
    std::filesystem::create_directories(work);
    {
        std::ofstream in(work + "/in.txt", std::ios::binary);
        in << "8\nlong\n1.5";
        std::string blanks(1u << 20, ' ');
        for (int i = 0; i < 64; ++i)
            in << blanks;
        in << "\nn\n";
    }
    Measure m = run({options.program}, work, work + "/in.txt", "/dev/null");
    std::printf("\n64 MiB answer line: %.3f s, peak %ld KiB (%.2f times the line), status %d\n",
                m.wall, m.peakKb, static_cast<double>(m.peakKb) / (64.0 * 1024), m.status);
    std::filesystem::remove(work + "/in.txt");
}

void callgrindCounts(const Options& options) {
    bool both = !options.baseline.empty();
    // 1 + 200 reports per shape for the full batches, fewer for small ones.
    auto reports = static_cast<std::size_t>(std::clamp(options.values / 100, 10L, 200L) + 1);
    std::printf("\ninstructions of one report (callgrind)%s:\n",
                both ? ", program and baseline" : "");
    for (int kind : options.kinds) {
        std::string work = options.directory + "/callgrind" + std::to_string(kind);
        std::filesystem::create_directories(work);
        std::vector<std::string> typical(11, typicalValue(kind));
        std::printf("  REAL(%-2d) %-42s %9ld", kind, typical[0].c_str(),
                    instructionsPerReport(options.program, work, typical, kind));
        if (both)
            std::printf(" %9ld", instructionsPerReport(options.baseline, work, typical, kind));
        std::printf("\n");
        for (Shape shape : options.shapes) {
            std::vector<std::string> answers = validAnswers(kind, shape, reports);
            std::printf("  REAL(%-2d) %-42s %9ld", kind, realbits::bench::shapeName(shape),
                        instructionsPerReport(options.program, work, answers, kind));
            if (both) {
                std::printf(" %9ld", instructionsPerReport(options.baseline, work, answers, kind));
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
}

void startUp(const Options& options) {
    // Alternating runs; the medians and the smallest and largest of each.
    constexpr int kRounds = 301;
    std::vector<std::string> programs = {options.program};
    if (!options.baseline.empty()) programs.push_back(options.baseline);
    programs.push_back(PROMPT_ONLY_BINARY);
    std::vector<std::vector<double>> times(programs.size());
    for (int r = 0; r < kRounds; ++r) {
        for (std::size_t i = 0; i < programs.size(); ++i)
            times[i].push_back(firstOutput(programs[i]));
    }
    std::printf("\nstart-up: microseconds from exec to the first prompt, median (min-max) of %d\n",
                kRounds);
    double floor = median(times.back());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        Spread s = spreadOf(times[i]);
        const char* name = i + 1 == programs.size() ? "prompt only"
                           : i == 0                 ? "program"
                                                    : "baseline";
        std::printf("  %-12s %8.0f (%.0f-%.0f)  %.2f times the prompt only\n", name, s.median,
                    s.low, s.high, s.median / floor);
    }
    if (options.callgrind) {
        std::string work = options.directory + "/start";
        std::filesystem::create_directories(work);
        writeFile(work + "/empty.txt", "");
        std::printf("  instructions of a run of no input (callgrind):");
        for (const std::string& program : programs)
            std::printf(" %ld", instructions(program, work, work + "/empty.txt"));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (option == "--values") {
            options.values = std::atol(next().c_str());
        } else if (option == "--runs") {
            options.runs = std::atoi(next().c_str());
        } else if (option == "--dir") {
            options.directory = next();
        } else if (option == "--kinds") {
            options.kinds = numberList(next());
        } else if (option == "--shapes") {
            options.shapes.clear();
            for (int shape : numberList(next())) {
                if (shape < 0 || shape >= static_cast<int>(std::size(realbits::bench::kShapes))) {
                    std::fprintf(stderr, "realbits_batch_bench: no shape %d\n", shape);
                    return 2;
                }
                options.shapes.push_back(realbits::bench::kShapes[shape]);
            }
        } else if (option == "--program") {
            options.program = std::filesystem::absolute(next()).string();
        } else if (option == "--baseline") {
            options.baseline = std::filesystem::absolute(next()).string();
        } else if (option == "--no-callgrind") {
            options.callgrind = false;
        } else if (option == "--no-long-line") {
            options.longLine = false;
        } else if (option == "--no-start-up") {
            options.startUp = false;
        } else {
            std::fprintf(stderr,
                         "usage: realbits_batch_bench [--values N] [--runs R] [--dir DIR] "
                         "[--kinds 4,8,16] [--shapes 0,1,...] [--program PATH] "
                         "[--baseline PATH] [--no-callgrind] [--no-long-line] [--no-start-up]\n");
            for (std::size_t s = 0; s < std::size(realbits::bench::kShapes); ++s) {
                std::fprintf(stderr, "  shape %zu: %s\n", s,
                             realbits::bench::shapeName(realbits::bench::kShapes[s]));
            }
            return 2;
        }
    }
    if (options.values < 1 || options.runs < 1) {
        std::fprintf(stderr, "realbits_batch_bench: --values and --runs take a number from 1 up\n");
        return 2;
    }
    if (options.callgrind && !onPath("valgrind")) {
        std::printf(
            "valgrind is not installed (Debian: valgrind): the instruction counts of callgrind\n"
            "are left out\n");
        options.callgrind = false;
    }
    std::filesystem::create_directories(options.directory);
    std::printf(
        "realbits batch benchmark: %ld values per batch, %d alternating runs, files in %s\n",
        options.values, options.runs, options.directory.c_str());
    std::printf("program %s%s%s\n\n", options.program.c_str(),
                options.baseline.empty() ? "" : ", baseline ", options.baseline.c_str());
    batches(options);
    if (options.longLine) longLine(options);
    if (options.callgrind) callgrindCounts(options);
    if (options.startUp) startUp(options);
    return 0;
}
