// Runs the real realbits binary for end-to-end tests: in a fresh temporary directory, with a
// dialogue on its standard input, collecting its standard output, error output, exit status and
// the files it leaves.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Defined in a build with the address sanitizer, under which memory limits and measurements
// do not hold.
#if defined(__SANITIZE_ADDRESS__)
#define REALBITS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REALBITS_ADDRESS_SANITIZER 1
#endif
#endif

namespace realbits::testing {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The bytes of a file in the directory; nullopt when it does not exist.
    std::optional<std::string> read(const std::string& name) const;
    void write(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;

  private:
    std::string path_;
};

struct RunOptions {
    std::string input;  // the bytes on the standard input
    enum class Stdin { Pipe, Closed, Directory } stdinMode = Stdin::Pipe;
    enum class Stdout { Pipe, DevFull, Closed, ReaderGone } stdoutMode = Stdout::Pipe;
    // Closed: the program starts without an error output (fd 2 closed).
    enum class Stderr { Pipe, Closed } stderrMode = Stderr::Pipe;
    std::vector<std::string> arguments;
    std::vector<std::pair<int, rlim_t>> limits;  // setrlimit(resource, soft = hard = value)
    std::optional<uid_t> runAs;                  // setgid/setuid to this user in the child
    std::string binary;                          // default: the program under test
    // `binary` is a program of the platform under test, started through its runner as the
    // program under test is (a helper of the Windows tests that starts the program in turn).
    bool binaryThroughRunner = false;
    // Stop signals that the program finds held back (blocked) when it starts; those of
    // `signalsPendingAtStart` have arrived already. Held from before the fork, so that a signal
    // sent at any moment after it reaches the program itself, however early.
    std::vector<int> signalsHeldAtStart;
    std::vector<int> signalsPendingAtStart;
    // Signals that the program is started with ignored (as nohup and a shell's background job
    // start a program); every other stop signal has its default action.
    std::vector<int> signalsIgnoredAtStart;
    // Variables added to the program's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    std::chrono::seconds timeout{60};
};

struct RunResult {
    std::string out;
    std::string err;
    int exitStatus = -1;  // the exit status, or -1 when a signal ended the process
    int signal = 0;       // the signal that ended it
};

// The program under test and how it is started: the built realbits, or the file named by the
// environment variable REALBITS_BINARY; directly, or through the command in REALBITS_RUNNER (words
// separated by blanks: an emulator, Wine, node), which for a cross build defaults to its emulator.
// A Windows program (realbits.exe under Wine) ends its console lines with CR LF and names files
// by Windows paths: runProgram and LiveProgram hand its console output on with LF line ends (a
// line end without CR is a test failure), and programPath gives its name of a file.
struct ProgramUnderTest {
    std::vector<std::string> runner;
    std::string binary;
    bool windows = false;  // a Windows program (its file starts with "MZ")
};
const ProgramUnderTest& programUnderTest();

// How the program under test names the file at the absolute path `path` of this machine: the path
// itself, or for a Windows program its path on Wine's drive Z: (Z:\tmp\...).
std::string programPath(const std::string& path);

// Why a test of this kind cannot run when the program runs through a runner (resource limits,
// memory measures and pseudo-terminals then apply to the runner, not to the program); empty when
// the program runs directly. Such tests skip with this reason.
std::string runnerPreventsReason();

// The console output of the program under test as the tests expect it, with LF line ends: a
// Windows program's CR LF taken as one LF as the bytes arrive.
class ConsoleText {
  public:
    explicit ConsoleText(bool windows = false) : windows_(windows) {}
    void append(const char* bytes, std::size_t size);
    const std::string& text() const { return text_; }
    // The end of the output: a last CR is kept, and a Windows program's first line end without
    // CR is a failure of the running test.
    const std::string& finish();

  private:
    bool windows_;
    std::string text_;
    bool crPending_ = false;    // a CR that may begin a line end
    long loneLineFeedAt_ = -1;  // the byte offset of the first LF without CR
    long received_ = 0;         // bytes received
};

// Runs the program in `dir` and waits for it to end.
RunResult runProgram(const TempDir& dir, const RunOptions& options);
RunResult runProgram(const TempDir& dir, const std::string& input);

// A program that runs while the test talks to it: input written piece by piece, output awaited,
// signals sent.
class LiveProgram {
  public:
    LiveProgram(const TempDir& dir, std::vector<std::string> arguments = {});
    // With the arguments, limits, user, binary and error output of `options` (its input and
    // standard output modes do not apply: both are pipes).
    LiveProgram(const TempDir& dir, const RunOptions& options);
    ~LiveProgram();
    LiveProgram(const LiveProgram&) = delete;
    LiveProgram& operator=(const LiveProgram&) = delete;

    void send(const std::string& bytes);
    void closeInput();
    // Waits until the standard output so far ends with `text`; false after the timeout.
    bool waitForOutputEnding(const std::string& text,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void signal(int number);
    RunResult wait();
    const std::string& outputSoFar() const { return out_.text(); }

    // Writes all bytes while collecting the outputs, so that a long input cannot block on a full
    // output pipe; false when the program closed its input (ended) before taking them all.
    bool sendAll(const std::string& bytes);
    // Waits until `done` holds for the standard output so far; false after the timeout or once
    // both outputs have closed.
    bool waitForOutput(const std::function<bool(const std::string&)>& done,
                       std::chrono::milliseconds timeout);
    // Waits, the input left open, until the program has closed both outputs (it has ended, as
    // after a stop event that arrives on its own); false after the timeout.
    bool waitForEnd(std::chrono::milliseconds timeout);
    // Closes the reading end of the standard output: the program's next console write fails.
    void closeOutput();
    pid_t pid() const { return pid_; }

  private:
    void pump(std::chrono::milliseconds timeout);
    void drainOutputs();

    pid_t pid_ = -1;
    int in_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    ConsoleText out_;
    ConsoleText err_;
};

// The memory of a running process, in KiB, from /proc/PID/status: the resident set now (VmRSS),
// its peak (VmHWM) and the address space (VmSize); nullopt when it cannot be read.
struct ProcessMemory {
    long residentKb = 0;
    long peakResidentKb = 0;
    long addressSpaceKb = 0;
};
std::optional<ProcessMemory> processMemory(pid_t pid);

// A user id that is not root, for runs where permission bits must count; nullopt when none can
// be had (then tests that need it skip, saying so).
std::optional<uid_t> unprivilegedUser();
// Why `user` cannot run the program in a temporary directory (a folder on the way to the program
// or to the directory that the user may not enter); empty when it can.
std::string whyUserCannotRun(uid_t user);

// The bytes of a file below the tests' folder (data/..., golden/...).
std::string testData(const std::string& relativePath);

}  // namespace realbits::testing
