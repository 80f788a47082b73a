// The batch benchmark: per kind, a dialogue of 100,000 values through realbits with the result
// file on a memory file system and the standard output to /dev/null, against the floor of the
// same read and write calls without any formatting (syscall_floor replaying an strace capture).
// The calls are captured by the call recorder (an LD_PRELOAD library; strace gives the same,
// much more slowly: see syscall_floor.cpp). Runs both alternately, and reports values per second,
// CPU, peak memory, write calls per value, the median ratio of wall times, memory for 1,000 against
// 100,000 values, a 64 MiB answer line, and the instructions of one report (callgrind).
//
//   realbits_batch_bench [--values N] [--runs R] [--dir DIR] [--kinds 4,8,16]
//                        [--no-callgrind] [--no-long-line]
#include <fcntl.h>
#include <malloc.h>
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
#include <sstream>
#include <string>
#include <vector>

#include "bench/call_script.h"
#include "bench/dialogue_generator.h"

namespace {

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

// The write calls of a captured run. Reads the script piece by piece: a benchmark that held it
// in memory would lend its size to the peak memory of the next child, which counts its pages
// from before the exec.
long countWrites(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    long count = 0;
    realbits::bench::CallRecord record{};
    while (in.read(reinterpret_cast<char*>(&record), sizeof record)) {
        if (record.kind == realbits::bench::CallKind::Write) ++count;
        in.ignore(record.pathLength);
    }
    return count;
}

// The instructions callgrind counts for one run.
long instructions(const std::string& directory, const std::string& input) {
    std::string log = directory + "/callgrind.log";
    run({"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", REALBITS_BINARY},
        directory, input, "/dev/null", log);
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

}  // namespace

int main(int argc, char** argv) {
    long values = 100000;
    int runs = 5;
    std::string directory = "/dev/shm/realbits-bench";
    std::vector<int> kinds = {4, 8, 16};
    bool callgrind = true;
    bool longLine = true;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        auto next = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (option == "--values") {
            values = std::atol(next().c_str());
        } else if (option == "--runs") {
            runs = std::atoi(next().c_str());
        } else if (option == "--dir") {
            directory = next();
        } else if (option == "--kinds") {
            kinds.clear();
            std::istringstream list(next());
            for (std::string kind; std::getline(list, kind, ',');)
                kinds.push_back(std::stoi(kind));
        } else if (option == "--no-callgrind") {
            callgrind = false;
        } else if (option == "--no-long-line") {
            longLine = false;
        } else {
            std::fprintf(stderr,
                         "usage: realbits_batch_bench [--values N] [--runs R] [--dir DIR] "
                         "[--kinds 4,8,16] [--no-callgrind] [--no-long-line]\n");
            return 2;
        }
    }
    std::filesystem::create_directories(directory);
    std::printf(
        "realbits batch benchmark: %ld values per kind, %d alternating runs, files in %s\n\n",
        values, runs, directory.c_str());
    std::printf("%-8s %10s %8s %8s %9s %9s %11s %8s %8s\n", "kind", "values/s", "user s", "sys s",
                "peak KiB", "1k KiB", "writes/val", "floor s", "ratio");

    for (int kind : kinds) {
        std::string work = directory + "/kind" + std::to_string(kind);
        std::filesystem::create_directories(work);
        long accepted = 0;
        writeFile(work + "/in.txt",
                  realbits::bench::makeDialogue(kind, values, 20261220u, &accepted));
        writeFile(work + "/small.txt", realbits::bench::makeDialogue(kind, 1000));

        // The calls of one run, captured for the floor.
        run({REALBITS_BINARY}, work, work + "/in.txt", "/dev/null", "/dev/null",
            {{"LD_PRELOAD", CALL_RECORDER}, {"REALBITS_CALL_SCRIPT", work + "/script.bin"}});
        long writes = countWrites(work + "/script.bin");

        std::vector<double> walls, users, systems, floors, ratios;
        long peak = 0;
        for (int r = 0; r < runs; ++r) {
            Measure program = run({REALBITS_BINARY}, work, work + "/in.txt", "/dev/null");
            Measure floor =
                run({FLOOR_BINARY, work + "/script.bin"}, work, work + "/in.txt", "/dev/null");
            if (program.status != 0 || floor.status != 0) {
                std::fprintf(stderr, "kind %d: a run failed (%d, %d)\n", kind, program.status,
                             floor.status);
                return 1;
            }
            walls.push_back(program.wall);
            users.push_back(program.user);
            systems.push_back(program.system);
            floors.push_back(floor.wall);
            ratios.push_back(program.wall / floor.wall);
            peak = std::max(peak, program.peakKb);
        }
        Measure small = run({REALBITS_BINARY}, work, work + "/small.txt", "/dev/null");
        std::printf("REAL(%-2d) %10.0f %8.3f %8.3f %9ld %9ld %11.2f %8.3f %8.3f\n", kind,
                    static_cast<double>(accepted) / median(walls), median(users), median(systems),
                    peak, small.peakKb, static_cast<double>(writes) / static_cast<double>(values),
                    median(floors), median(ratios));
        std::fflush(stdout);
    }

    if (longLine) {
        // An answer line of 64 MiB whose first value is short.
        std::string work = directory + "/long";
        std::filesystem::create_directories(work);
        {
            std::ofstream in(work + "/in.txt", std::ios::binary);
            in << "8\nlong\n1.5";
            std::string blanks(1u << 20, ' ');
            for (int i = 0; i < 64; ++i)
                in << blanks;
            in << "\nn\n";
        }
        Measure m = run({REALBITS_BINARY}, work, work + "/in.txt", "/dev/null");
        std::printf("\n64 MiB answer line: %.3f s, peak %ld KiB (%.2f times the line), status %d\n",
                    m.wall, m.peakKb, static_cast<double>(m.peakKb) / (64.0 * 1024), m.status);
    }

    if (callgrind) {
        std::printf("\ninstructions of one report (callgrind):\n");
        for (int kind : kinds) {
            std::string work = directory + "/callgrind" + std::to_string(kind);
            std::filesystem::create_directories(work);
            std::string head = std::to_string(kind) + "\ncg\n";
            std::string value = typicalValue(kind);
            std::string one = head + value + "\nn\n";
            std::string eleven = head;
            for (int i = 0; i < 10; ++i)
                eleven += value + "\ny\n";
            eleven += value + "\nn\n";
            writeFile(work + "/one.txt", one);
            writeFile(work + "/eleven.txt", eleven);
            long a = instructions(work, work + "/one.txt");
            long b = instructions(work, work + "/eleven.txt");
            std::printf("  REAL(%-2d) %-42s %9ld\n", kind, value.c_str(), (b - a) / 10);
        }
    }
    return 0;
}
