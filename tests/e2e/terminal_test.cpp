// The program on a real terminal (a pseudo-terminal in canonical mode, with echo): every prompt
// is on the screen before the program waits for its answer, the screen shows the records as a
// user sees them (the terminal turns each line feed into CR LF and echoes what is typed), and
// Ctrl+C, Ctrl+\ and the closing of the terminal at each prompt stop the run with their line on
// the error output, their exit status, and every record written so far in the result file.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/expected_texts.h"
#include "tests/support/program_run.h"

namespace realbits::testing {
namespace {

// The screen: the program's line feeds arrive as CR LF; an answer typed with Enter is echoed
// with CR LF.
const std::string kScreenNamePart =
    "\r\n Nume fisier de iesire = \"C-kind.rez\"\r\n Introdu C (<=8 char): ";
const std::string kScreenRange4 =
    " xmax:  3.403E+38\r\n xmin:  1.175E-38      1.401E-45 (denormal)\r\n\r\n";
const std::string kScreen15 = " x:   1.500000    \r\n  11111111" + zeros(22) +
                              "\r\n"
                              "bx:00111111 11000000 00000000 00000000 ";
const std::string kScreenQuestion = "\r\n\r\n Alt \"x\" (Y,y,/char): ";

// The program on the slave side of a pseudo-terminal that is its controlling terminal, its
// standard input and its standard output; the error output is a pipe of its own.
class Terminal {
  public:
    // underShell: the program runs as the child of a shell that leads the terminal's session
    // and neither dies of the hang-up nor passes it on, so the program learns of it only from
    // the terminal itself. asJob: the program runs as a job of a shell with job control, in a
    // process group of its own that has the terminal (as an interactive shell starts it), so
    // that the terminal's suspend character stops it.
    explicit Terminal(const TempDir& dir, bool underShell = false, bool asJob = false) {
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) {
            throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
        }
        // A terminal as a user has it: lines edited by the terminal, echo, the interrupt and
        // quit characters, CR typed as LF, LF written as CR LF.
        termios mode{};
        ::tcgetattr(slave, &mode);
        mode.c_lflag |= ICANON | ECHO | ISIG;
        mode.c_iflag |= ICRNL;
        mode.c_oflag |= OPOST | ONLCR;
        mode.c_cc[VINTR] = '\x03';
        mode.c_cc[VQUIT] = '\x1c';
        mode.c_cc[VSUSP] = '\x1a';
        ::tcsetattr(slave, TCSANOW, &mode);

        int errPipe[2];
        if (::pipe(errPipe) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, 0);
            ::dup2(slave, 1);
            ::dup2(errPipe[1], 2);
            for (int fd = 3; fd < 1024; ++fd)
                ::close(fd);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGXFSZ})
                ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            if (asJob) runAsJob();
            if (underShell) {
                ::execl("/bin/sh", "sh", "-c", "trap '' HUP; \"$0\"; exit $?", REALBITS_BINARY,
                        static_cast<char*>(nullptr));
            } else {
                ::execl(REALBITS_BINARY, REALBITS_BINARY, static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
        ::close(slave);
        ::close(errPipe[1]);
        err_ = errPipe[0];
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    ~Terminal() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
        if (err_ >= 0) ::close(err_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Types on the keyboard.
    void type(const std::string& keys) {
        std::size_t written = 0;
        while (written < keys.size()) {
            ssize_t n = ::write(master_, keys.data() + written, keys.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                throw std::runtime_error(std::string("type: ") + std::strerror(errno));
            }
        }
    }

    // Waits until the screen so far ends with `text`; false after the timeout.
    bool waitForScreenEnding(const std::string& text,
                             std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!screen_.ends_with(text)) {
            if (std::chrono::steady_clock::now() > deadline || master_ < 0) return false;
            pollfd fd{master_, POLLIN, 0};
            ::poll(&fd, 1, 50);
            readScreen();
        }
        return true;
    }

    // Closes the terminal, as when its window is closed: the terminal hangs up.
    void hangUp() {
        ::close(master_);
        master_ = -1;
    }

    RunResult wait() {
        RunResult result;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(err_, buffer, sizeof buffer);
            if (n > 0) {
                result.err.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        return result;
    }

    const std::string& screen() const { return screen_; }

    // The program of a terminal started with asJob: the job, child of the shell.
    pid_t job() const {
        std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                               "/children");
        pid_t child = -1;
        children >> child;
        return child;
    }

    // Waits until the process is stopped (by a job-control signal); false after the timeout.
    static bool waitUntilStopped(pid_t pid, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the command name in parentheses.
            std::size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    // In the child that leads the terminal's session: the shell's part. It starts the program in
    // a process group of its own, gives that group the terminal and waits for the program's end
    // (not for its stops), then ends with its status. Returns in the program's process.
    static void runAsJob() {
        pid_t job = ::fork();
        if (job < 0) ::_exit(126);
        if (job == 0) {
            ::setpgid(0, 0);
            ::signal(SIGTTOU, SIG_IGN);
            ::tcsetpgrp(0, ::getpid());
            ::signal(SIGTTOU, SIG_DFL);
            return;
        }
        ::setpgid(job, job);
        for (int fd = 0; fd < 3; ++fd)
            ::close(fd);
        int status = 0;
        while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }

    void readScreen() {
        char buffer[4096];
        for (;;) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                screen_.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // EIO: every program on the terminal has ended.
            if (n < 0 && errno == EINTR) continue;
            return;
        }
    }

    int master_ = -1;
    int err_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
};

TEST(Terminal, EveryPromptIsOnTheScreenBeforeTheAnswerIsTyped) {
    if (std::string reason = runnerPreventsReason(); !reason.empty()) GTEST_SKIP() << reason;
    TempDir dir;
    Terminal terminal(dir);
    const std::pair<std::string, std::string> steps[] = {
        {kKindPrompt, "4\r"},
        {"4\r\n" + kScreenNamePart, "t\r"},
        {"t\r\n" + kScreenRange4 + kValuePrompt, "1.5\r"},
        {"1.5\r\n" + kScreen15 + kScreenQuestion, "n\r"},
    };
    std::string screen;
    for (const auto& [shown, typed] : steps) {
        screen += shown;
        ASSERT_TRUE(terminal.waitForScreenEnding(screen)) << terminal.screen();
        EXPECT_EQ(terminal.screen(), screen);
        terminal.type(typed);
    }
    // The last answer's echo.
    EXPECT_TRUE(terminal.waitForScreenEnding(screen + "n\r\n")) << terminal.screen();
    RunResult result = terminal.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
}

// At a terminal, Ctrl+Z does not end the input: the terminal suspends the program, as it does
// any job, and the run goes on where it was once the job is resumed (the shell's fg). The byte 26
// ends the input only where it arrives as a byte of a line (piped input, a Windows console).
TEST(Terminal, CtrlZSuspendsTheProgramAndTheRunGoesOnWhenItIsResumed) {
    if (std::string reason = runnerPreventsReason(); !reason.empty()) GTEST_SKIP() << reason;
    TempDir dir;
    Terminal terminal(dir, false, true);
    ASSERT_TRUE(terminal.waitForScreenEnding(kKindPrompt)) << terminal.screen();
    terminal.type("4\rt\r");
    ASSERT_TRUE(terminal.waitForScreenEnding(kScreenRange4 + kValuePrompt)) << terminal.screen();
    const pid_t job = terminal.job();
    ASSERT_GT(job, 0);
    terminal.type("\x1a");
    ASSERT_TRUE(Terminal::waitUntilStopped(job, std::chrono::seconds(10)));
    ASSERT_EQ(::kill(job, SIGCONT), 0);
    terminal.type("1.5\r");
    ASSERT_TRUE(terminal.waitForScreenEnding(kScreen15 + kScreenQuestion)) << terminal.screen();
    terminal.type("n\r");
    RunResult result = terminal.wait();
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(dir.read("t-4.rez"), kHeader4 + kReport15);
}

enum class Stop { ControlC, ControlBreak, WindowClose, WindowCloseUnderShell };

struct StopCase {
    Stop stop;
    const char* event;
    int exitStatus;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.event;
}

class TerminalStop : public ::testing::TestWithParam<StopCase> {};

// The dialogue up to each of its prompts in turn, then the stop: the file holds what was written
// up to that prompt (before the name is answered there is none).
TEST_P(TerminalStop, AtEachPromptKeepsEveryRecordWrittenSoFar) {
    if (std::string reason = runnerPreventsReason(); !reason.empty()) GTEST_SKIP() << reason;
    const StopCase& c = GetParam();
    struct Prompt {
        const char* name;
        std::optional<std::string> file;
    };
    const Prompt prompts[] = {
        {"kind", std::nullopt},
        {"name", std::nullopt},
        {"first x", kHeader4},
        {"reply", kHeader4 + kReport15},
        {"second x", kHeader4 + kReport15 + " \r\n"},
    };
    const std::pair<std::string, std::string> steps[] = {
        {kKindPrompt, "4\r"},     {kScreenNamePart, "t\r"},     {kValuePrompt, "1.5\r"},
        {kScreenQuestion, "y\r"}, {"y\r\n" + kValuePrompt, ""},
    };
    for (std::size_t stopAt = 0; stopAt < std::size(prompts); ++stopAt) {
        SCOPED_TRACE(std::string("at the ") + prompts[stopAt].name + " prompt");
        TempDir dir;
        Terminal terminal(dir, c.stop == Stop::WindowCloseUnderShell);
        for (std::size_t i = 0;; ++i) {
            ASSERT_TRUE(terminal.waitForScreenEnding(steps[i].first)) << terminal.screen();
            if (i == stopAt) break;
            terminal.type(steps[i].second);
        }
        switch (c.stop) {
            case Stop::ControlC:
                terminal.type("\x03");
                break;
            case Stop::ControlBreak:
                terminal.type("\x1c");
                break;
            case Stop::WindowClose:
            case Stop::WindowCloseUnderShell:
                terminal.hangUp();
                break;
        }
        RunResult result = terminal.wait();
        EXPECT_EQ(result.err, std::string("realbits: error (200): program aborting due to ") +
                                  c.event + " event\n");
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(dir.read("t-4.rez"), prompts[stopAt].file);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, TerminalStop,
                         ::testing::Values(StopCase{Stop::ControlC, "control-C", 0},
                                           StopCase{Stop::ControlBreak, "control-BREAK", 1},
                                           StopCase{Stop::WindowClose, "window-CLOSE", 2},
                                           StopCase{Stop::WindowCloseUnderShell, "window-CLOSE",
                                                    2}),
                         [](const ::testing::TestParamInfo<StopCase>& p) {
                             return p.param.stop == Stop::ControlC       ? "ControlC"
                                    : p.param.stop == Stop::ControlBreak ? "ControlBreak"
                                    : p.param.stop == Stop::WindowClose  ? "WindowClose"
                                                                         : "WindowCloseUnderShell";
                         });

}  // namespace
}  // namespace realbits::testing
