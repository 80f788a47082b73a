/*
 * Starts a program in a child process with its standard streams on pipes, and gathers its output
 * and the way it ended for the tests. One path runs from start to end in a single call with all
 * the input given beforehand; the other keeps the child alive so that a test can send input, wait
 * for output and signal it in turn. Both fork under a held signal mask, set up the child in the
 * same order before the exec, and pass output through a text collector that turns Windows line
 * ends into plain ones. Temporary directories serve as the child's working directory, and the
 * choice of program and runner is made once per process.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace realbits::testing {
namespace {

// Must come straight after the call that failed, because the message is made from the current
// errno.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is available from fd into `into`; false once the other end has closed.
bool drain(int fd, ConsoleText& into) {
    // The descriptor must be non-blocking: the loop reads until nothing is left, and with a
    // blocking one it would hang while the other end stays open.
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        // EAGAIN means empty for now but still open. Other read errors count as closed, so callers
        // stop polling the descriptor.
        return errno == EAGAIN;
    }
}

// Sets only the field that fits the way the child ended: the exit status after a normal exit, the
// signal number after a death by signal. The other keeps its default.
RunResult statusOf(int status) {
    RunResult result;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

[[noreturn]] void execChild(const std::string& dir, const RunOptions& options);

// Holds the stop signals of `options` back in the calling thread while it lives: a child forked
// meanwhile starts with them blocked, and keeps them so.
class HeldSignals {
  public:
    explicit HeldSignals(const RunOptions& options) {
        sigset_t signals;
        sigemptyset(&signals);
        // Signals that are to be pending must be blocked as well, or the child would be hit by
        // them when it sends them to itself just before the exec.
        for (const auto* list : {&options.signalsHeldAtStart, &options.signalsPendingAtStart}) {
            for (int s : *list)
                sigaddset(&signals, s);
        }
        ::pthread_sigmask(SIG_BLOCK, &signals, &old_);
    }
    // The object is copied by the fork and destroyed in both processes. In the child getpid
    // differs from the stored parent_, so the mask stays blocked there; only the parent gets its
    // old mask back.
    ~HeldSignals() {
        if (::getpid() == parent_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t old_;
    pid_t parent_ = ::getpid();
};

// In a child: gives up root for `user`, its supplementary groups (root's) included.
bool becomeUser(uid_t user) {
    // The order matters: once setuid has given up root, the groups could no longer be changed. The
    // group id is set to the same number as the user id.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0;
}

// In the child, after the standard input and output: the error output (the pipe, or closed),
// no other descriptors, then the program.
[[noreturn]] void redirectErrorAndExec(const TempDir& dir, const RunOptions& options,
                                       int errorPipe) {
    if (options.stderrMode == RunOptions::Stderr::Closed) {
        ::close(2);
    } else {
        ::dup2(errorPipe, 2);
    }
    // This also closes the child's copies of the pipe ends. If it kept the write end of its own
    // input pipe, it would never meet the end of input.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    execChild(dir.path(), options);
}

// In the child: limits, user, then the program.
[[noreturn]] void execChild(const std::string& dir, const RunOptions& options) {
    // Exit status 126 marks a setup step that failed and 127 a failed exec, so a test can see
    // these in the run's exit status.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    // Soft and hard limit get the same value. This happens before the change of user, while root
    // may still raise a hard limit.
    for (auto [resource, value] : options.limits) {
        rlimit limit{value, value};
        if (::setrlimit(resource, &limit) != 0) ::_exit(126);
    }
    if (options.runAs && !becomeUser(*options.runAs)) ::_exit(126);
    // Signals that the test runner ignores are not ignored in the program.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGXFSZ})
        ::signal(s, SIG_DFL);
    // Comes after the reset to the defaults, so a signal named in both lists ends up ignored.
    // Ignored signals stay ignored through the exec.
    for (int s : options.signalsIgnoredAtStart)
        ::signal(s, SIG_IGN);
    for (const auto& [name, value] : options.environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    // The command line is the runner's words, the binary, then the arguments: runner "r -q",
    // binary "b" and argument "x" give r, -q, b, x. A binary named in the options goes without the
    // runner unless binaryThroughRunner is set.
    std::vector<std::string> words;
    if (options.binary.empty() || options.binaryThroughRunner) words = programUnderTest().runner;
    words.push_back(options.binary.empty() ? programUnderTest().binary : options.binary);
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    // The pointers lead into the strings of `words`, which must not change from here until the
    // exec. The closing null pointer is required by execvp.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Blocked since the fork: they stay pending through the exec.
    for (int s : options.signalsPendingAtStart)
        ::kill(::getpid(), s);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Whether the run's console output is that of a Windows program.
bool consoleOfWindows(const RunOptions& options) {
    // A binary started directly is not the program under test, so its output is taken as it comes.
    return (options.binary.empty() || options.binaryThroughRunner) && programUnderTest().windows;
}

// Splits at white space and knows no quoting, so a word cannot contain a space. A null pointer
// gives an empty list.
std::vector<std::string> words(const char* text) {
    std::vector<std::string> result;
    std::istringstream in(text == nullptr ? "" : text);
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

}  // namespace

// Worked out on the first call and then kept, so later changes to the environment have no effect.
// Callers that fork make sure this has happened before the fork.
const ProgramUnderTest& programUnderTest() {
    static const ProgramUnderTest program = [] {
        ProgramUnderTest p;
        const char* binary = std::getenv("REALBITS_BINARY");
        // An empty variable counts as unset here and gives way to the path built in.
        p.binary = binary != nullptr && *binary != '\0' ? binary : REALBITS_BINARY;
        const char* runner = std::getenv("REALBITS_RUNNER");
#if defined(REALBITS_DEFAULT_RUNNER)
        // Only an unset variable takes the default. One set to the empty string gives no words,
        // and so switches the runner off.
        if (runner == nullptr) runner = REALBITS_DEFAULT_RUNNER;
#endif
        p.runner = words(runner);
        // Windows executables begin with the letters MZ. The array starts as zeros, so a file that
        // cannot be read counts as not Windows.
        char magic[2] = {};
        std::ifstream(p.binary, std::ios::binary).read(magic, sizeof magic);
        p.windows = magic[0] == 'M' && magic[1] == 'Z';
        return p;
    }();
    return program;
}

// For a Windows program, "/tmp/a" becomes "Z:\tmp\a"; otherwise the path is returned unchanged.
std::string programPath(const std::string& path) {
    if (!programUnderTest().windows) return path;
    std::string windowsPath = "Z:" + path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    return windowsPath;
}

// For a Windows program CR LF becomes LF, while a CR not followed by LF is kept: "a\r\nb" gives
// "a\nb", and "\r\r\n" gives "\r\n". A chunk may end between CR and LF, so the pending CR is
// carried over to the next call.
void ConsoleText::append(const char* bytes, std::size_t size) {
    if (!windows_) {
        text_.append(bytes, size);
        return;
    }
    for (std::size_t i = 0; i < size; ++i, ++received_) {
        char c = bytes[i];
        if (crPending_) {
            crPending_ = false;
            if (c == '\n') {
                text_ += '\n';
                continue;
            }
            text_ += '\r';
        }
        if (c == '\r') {
            crPending_ = true;
            continue;
        }
        // Remembers just the first LF without a CR, as an offset in the bytes received and not in
        // the converted text, which is shorter.
        if (c == '\n' && loneLineFeedAt_ < 0) loneLineFeedAt_ = received_;
        text_ += c;
    }
}

// To be called once the output has ended: a CR still pending is then known to stand alone and is
// added. A lone LF fails the current test but does not stop it.
const std::string& ConsoleText::finish() {
    if (crPending_) text_ += '\r';
    crPending_ = false;
    if (loneLineFeedAt_ >= 0) {
        ADD_FAILURE() << "the Windows program ended a console line with LF alone, at byte "
                      << loneLineFeedAt_ << " of its output:\n"
                      << text_;
    }
    return text_;
}

// Empty when the program runs directly. Otherwise the reason names the first word of the runner.
std::string runnerPreventsReason() {
    const ProgramUnderTest& program = programUnderTest();
    if (program.runner.empty()) return {};
    return "the program runs through " + program.runner.front() +
           ", to which limits, memory measures and terminals would apply";
}

TempDir::TempDir() {
    // mkdtemp overwrites the X characters in place, so it needs a writable string, which
    // afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "realbits-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    path_ = pattern;
    ::chmod(path_.c_str(), 0777);  // runs as another user write here too
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Make everything removable again (tests take permissions away).
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        // A directory is opened up when it is visited, before the iterator goes down into it.
        // Symbolic links are left out because chmod would follow them and change their target.
        if (!entry.is_symlink()) ::chmod(entry.path().c_str(), 0777);
    }
    std::filesystem::remove_all(path_, ignored);
}

// No value means that the file could not be opened; an empty file gives an empty string.
std::optional<std::string> TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

// lstat does not follow links, so a symbolic link whose target is missing still exists here.
bool TempDir::exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(file(name).c_str(), &st) == 0;
}

RunResult runProgram(const TempDir& dir, const std::string& input) {
    RunOptions options;
    options.input = input;
    return runProgram(dir, options);
}

// The parent feeds the input and collects both outputs in one loop, since writing everything first
// could leave both sides waiting on full pipes. The loop ends when both outputs have closed or the
// timeout has passed; then the child is reaped and its status joined with the text.
RunResult runProgram(const TempDir& dir, const RunOptions& options) {
    // The input goes through a pipe that is closed once every byte is written, so the program
    // meets the end of input exactly where the bytes end.
    int inPipe[2] = {-1, -1};
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) fail("pipe");
    if (options.stdinMode == RunOptions::Stdin::Pipe && ::pipe(inPipe) != 0) fail("pipe");
    // Before the fork: the child must find the program under test known (when another thread
    // was finding it at the fork, the child would wait for that thread for ever).
    const bool windows = consoleOfWindows(options);

    pid_t pid;
    {
        // The scope ends right after the fork, so the parent's signals are held back no longer
        // than needed.
        HeldSignals held(options);
        pid = ::fork();
    }
    if (pid < 0) fail("fork");
    if (pid == 0) {
        switch (options.stdinMode) {
            case RunOptions::Stdin::Pipe:
                ::dup2(inPipe[0], 0);
                break;
            case RunOptions::Stdin::Closed:
                ::close(0);
                break;
            case RunOptions::Stdin::Directory: {
                // Gives the program a standard input that is open but fails on every read, as a
                // directory cannot be read like a file.
                int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
                ::dup2(fd, 0);
                break;
            }
        }
        switch (options.stdoutMode) {
            case RunOptions::Stdout::Pipe:
            case RunOptions::Stdout::ReaderGone:
                ::dup2(outPipe[1], 1);
                break;
            case RunOptions::Stdout::DevFull: {
                // Opening this device works, but each write to it fails as on a full disk.
                int fd = ::open("/dev/full", O_WRONLY);
                ::dup2(fd, 1);
                break;
            }
            case RunOptions::Stdout::Closed:
                ::close(1);
                break;
        }
        redirectErrorAndExec(dir, options, errPipe[1]);
    }

    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent must give up its copies of the child's ends. While it held a write end of an
    // output pipe, that output would never reach its end.
    if (inPipe[0] >= 0) ::close(inPipe[0]);
    // With the only read end gone, the program's writes to standard output meet a broken pipe.
    if (options.stdoutMode == RunOptions::Stdout::ReaderGone) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    int inFd = inPipe[1];
    std::size_t written = 0;
    if (inFd >= 0) {
        setNonBlocking(inFd);
        // With nothing to write, the pipe is closed at once and the program meets the end of input
        // on its first read.
        if (options.input.empty()) {
            ::close(inFd);
            inFd = -1;
        }
    }
    if (outPipe[0] >= 0) setNonBlocking(outPipe[0]);
    setNonBlocking(errPipe[0]);

    RunResult result;
    ConsoleText out(windows);
    ConsoleText err(windows);
    bool outOpen = outPipe[0] >= 0;
    bool errOpen = true;
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    ::signal(SIGPIPE, SIG_IGN);
    while (outOpen || errOpen) {
        std::vector<pollfd> fds;
        if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
        if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
        if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
        // Waits at most 100 ms, so the deadline below is checked even when the program is silent.
        // The ready flags are not looked at: the descriptors are non-blocking, so trying each one
        // costs little.
        int ready = ::poll(fds.data(), fds.size(), 100);
        if (ready < 0 && errno != EINTR) fail("poll");
        if (outOpen) outOpen = drain(outPipe[0], out);
        if (errOpen) errOpen = drain(errPipe[0], err);
        if (inFd >= 0) {
            // Writes until the pipe is full; `written` keeps the place for the next round.
            while (written < options.input.size()) {
                ssize_t n =
                    ::write(inFd, options.input.data() + written, options.input.size() - written);
                if (n <= 0) break;
                written += static_cast<std::size_t>(n);
            }
            // SIGPIPE is ignored in this process, so a program that has closed its input shows up
            // as EPIPE. The rest of the input is then dropped and the run goes on.
            if (written == options.input.size() || errno == EPIPE) {
                ::close(inFd);
                inFd = -1;
            }
        }
        // A program still running at this point is reported as ended by SIGKILL, with the output
        // gathered so far.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    if (inFd >= 0) ::close(inFd);
    if (outPipe[0] >= 0) ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult ended = statusOf(status);
    result.out = out.finish();
    result.err = err.finish();
    result.exitStatus = ended.exitStatus;
    result.signal = ended.signal;
    return result;
}

LiveProgram::LiveProgram(const TempDir& dir, std::vector<std::string> arguments)
    : LiveProgram(dir, [&] {
          RunOptions options;
          options.arguments = std::move(arguments);
          return options;
      }()) {}

// Input and output are always pipes here, whatever the options say about them; the error output
// follows its option. The initializers look up the program under test, so it is known before the
// fork.
LiveProgram::LiveProgram(const TempDir& dir, const RunOptions& options)
    : out_(consoleOfWindows(options)), err_(consoleOfWindows(options)) {
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    if (::pipe(inPipe) != 0 || ::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) fail("pipe");
    {
        HeldSignals held(options);
        pid_ = ::fork();
    }
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        ::dup2(inPipe[0], 0);
        ::dup2(outPipe[1], 1);
        redirectErrorAndExec(dir, options, errPipe[1]);
    }
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    in_ = inPipe[1];
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    // Only the outputs become non-blocking, as draining them requires. The input stays blocking,
    // which send relies on to wait for room.
    setNonBlocking(outFd_);
    setNonBlocking(errFd_);
    ::signal(SIGPIPE, SIG_IGN);
}

// Kills and reaps a program that was not waited for, so that no process outlives the test. After
// wait, pid_ is -1 and only the descriptors are left to close.
LiveProgram::~LiveProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, outFd_, errFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

// Blocks until the pipe has taken every byte and reads no output meanwhile. For input large enough
// to make the program fill its output pipe, sendAll is the one to use. A program that has closed
// its input makes this throw.
void LiveProgram::send(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(in_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("write to the program");
        written += static_cast<std::size_t>(n);
    }
}

// May be called repeatedly: -1 marks the descriptor as closed, so neither a second call nor the
// destructor closes it again.
void LiveProgram::closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

void LiveProgram::pump(std::chrono::milliseconds timeout) {
    // A closed output has the descriptor -1, which poll skips. If both are closed, this just
    // sleeps for the timeout.
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(timeout.count()));
    drainOutputs();
}

// Takes what the program has written so far; an output whose other end has closed is closed.
void LiveProgram::drainOutputs() {
    if (outFd_ >= 0 && !drain(outFd_, out_)) {
        ::close(outFd_);
        outFd_ = -1;
    }
    if (errFd_ >= 0 && !drain(errFd_, err_)) {
        ::close(errFd_);
        errFd_ = -1;
    }
}

// The text is compared after line end conversion, so `text` uses LF alone even for a Windows
// program. It is checked before the deadline, so output already gathered counts even with a
// timeout of zero.
bool LiveProgram::waitForOutputEnding(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string& out = out_.text();
        // The size check keeps the start position from wrapping below zero. With 4 characters
        // gathered and a text of 2, the comparison starts at position 2.
        if (out.size() >= text.size() &&
            out.compare(out.size() - text.size(), text.size(), text) == 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline || (outFd_ < 0 && errFd_ < 0)) return false;
        pump(std::chrono::milliseconds(20));
    }
}

void LiveProgram::signal(int number) {
    ::kill(pid_, number);
}

// Closes the input first, so a program reading to the end of its input can finish, then drains
// until both outputs have closed. It has no time limit; waitForEnd can be called before it for
// that.
RunResult LiveProgram::wait() {
    closeInput();
    while (outFd_ >= 0 || errFd_ >= 0)
        pump(std::chrono::milliseconds(50));
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // The number may be given to another process once the child is reaped, so the destructor must
    // no longer signal it.
    pid_ = -1;
    RunResult result = statusOf(status);
    result.out = out_.finish();
    result.err = err_.finish();
    return result;
}

// Sends while taking the program's output, so neither side gets stuck on a full pipe. Returns
// false if the program closed its input before taking everything; other errors throw. The input is
// non-blocking only during the call, and is set back for send.
bool LiveProgram::sendAll(const std::string& bytes) {
    ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    bool taken = true;
    while (written < bytes.size()) {
        ssize_t n = ::write(in_, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            if (errno != EPIPE) fail("write to the program");
            taken = false;
            break;
        }
        // The pipe is full: wait until it has room or there is output to take, since the program
        // may read on only after its own output has been drained.
        pollfd fds[3] = {{in_, POLLOUT, 0}, {outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        ::poll(fds, 3, 100);
        drainOutputs();
    }
    ::fcntl(in_, F_SETFL, ::fcntl(in_, F_GETFL) & ~O_NONBLOCK);
    return taken;
}

// `done` is given the whole output so far each time, not just the new part. The last output is
// still checked after both pipes have closed.
bool LiveProgram::waitForOutput(const std::function<bool(const std::string&)>& done,
                                std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done(out_.text())) return true;
        if (std::chrono::steady_clock::now() > deadline || (outFd_ < 0 && errFd_ < 0)) {
            return false;
        }
        pump(std::chrono::milliseconds(20));
    }
}

// The end here means that both outputs are closed. The program is not reaped, so wait is still
// needed for its status.
bool LiveProgram::waitForEnd(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (outFd_ >= 0 || errFd_ >= 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pump(std::chrono::milliseconds(20));
    }
    return true;
}

// Later writes of the program to its standard output meet a broken pipe, while the text gathered
// before stays available.
void LiveProgram::closeOutput() {
    if (outFd_ >= 0) ::close(outFd_);
    outFd_ = -1;
}

std::optional<ProcessMemory> processMemory(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    ProcessMemory memory;
    int found = 0;
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmRSS:   1234 kB" gives 1234: strtol starts after the colon, skips the
        // blanks and stops before the unit.
        long* field = line.starts_with("VmRSS:")    ? &memory.residentKb
                      : line.starts_with("VmHWM:")  ? &memory.peakResidentKb
                      : line.starts_with("VmSize:") ? &memory.addressSpaceKb
                                                    : nullptr;
        if (field == nullptr) continue;
        *field = std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
        ++found;
    }
    // All three values are required. A process that is gone, or has ended without being reaped,
    // has no such lines and gives no value.
    if (found != 3) return std::nullopt;
    return memory;
}

// A test run without root uses its own user. As root it takes the first of the two names that the
// system knows, or none.
std::optional<uid_t> unprivilegedUser() {
    if (::geteuid() != 0) return ::geteuid();
    for (const char* name : {"nobody", "daemon"}) {
        if (passwd* user = ::getpwnam(name)) return user->pw_uid;
    }
    return std::nullopt;
}

// Tries it out in a child, since giving up root cannot be undone in the test process. The child's
// exit status tells which step failed, and an empty answer means that the user can run the
// program.
std::string whyUserCannotRun(uid_t user) {
    TempDir probe;
    const std::string& directory = probe.path();
    const pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        // The child leaves through _exit so that its copy of `probe` is not destroyed, which would
        // remove the directory while the parent still uses it.
        if (!becomeUser(user)) ::_exit(3);
        if (::access(REALBITS_BINARY, X_OK) != 0) ::_exit(1);
        if (::access(directory.c_str(), W_OK | X_OK) != 0) ::_exit(2);
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    const std::string who = "user " + std::to_string(user);
    switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
        case 0:
            return "";
        case 1:
            return who + " may not start " REALBITS_BINARY
                         ": a folder on the way to it is closed to that user";
        case 2:
            return who + " may not write in the temporary directory " + directory;
        default:
            return "the tests cannot run as " + who;
    }
}

// A missing file throws instead of giving empty text, so a wrong path cannot pass for empty test
// data.
std::string testData(const std::string& relativePath) {
    std::ifstream in(std::string(REALBITS_TESTS_DIR) + "/" + relativePath, std::ios::binary);
    if (!in) throw std::runtime_error("no test data " + relativePath);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace realbits::testing
