// The System of a POSIX host (Linux): the console is the standard input and output, the result
// file is opened with open(2) and locked with flock(2), and the console's stop events are the
// signals SIGINT, SIGQUIT and SIGHUP, handled from the start of the process on.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textio/failure.h"
#include "textio/os/posix_files.h"
#include "textio/os/posix_rules.h"
#include "textio/os/stop_event.h"
#include "textio/os/system.h"

namespace realbits::os {
namespace {

using posix::writeAll;

// The console's stop signals.
sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP})
        sigaddset(&signals, signal);
    return signals;
}

// Holds the stop signals back while it lives; one that arrives meanwhile is handled at its end.
class StopHold {
  public:
    StopHold() {
        sigset_t signals = stopSignals();
        ::sigprocmask(SIG_BLOCK, &signals, &old_);
    }
    ~StopHold() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    StopHold(const StopHold&) = delete;
    StopHold& operator=(const StopHold&) = delete;

  private:
    sigset_t old_;
};

// Locks the file for this run alone: 0, or failure 30 when another run holds it. A file that is
// not a regular file (a device, a FIFO) and a file system that cannot lock go without the lock.
int lockForThisRun(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) return 0;
        // EWOULDBLOCK: another run holds it; like any other refusal, an open failure.
        return textio::failure::kOpenFailure;
    }
    return 0;
}

extern "C" void onStopEvent(int signal);

// Whether the dialogue's stop handlers are in place (installStopHandlers), not given back.
bool dialogueStops = false;

struct sigaction stopAction() {
    struct sigaction action {};
    action.sa_handler = onStopEvent;
    sigfillset(&action.sa_mask);
    return action;
}

// The terminal has hung up: the window-CLOSE event, as its signal would give. A hang-up signal
// that the program was started with ignored (a shell's `trap '' HUP`, nohup) keeps the program
// going when only the signal comes; but its terminal is gone now, and the dialogue cannot go on
// without it, so the event is taken all the same.
void windowClosed() {
    if (dialogueStops) {
        const struct sigaction action = stopAction();
        ::sigaction(SIGHUP, &action, nullptr);
    }
    ::raise(SIGHUP);
}

// A terminal that has hung up (its window was closed) fails reads and writes with EIO, and the
// hang-up signal may come only after that: from the kernel a moment later, or from the shell that
// passes it on to its jobs. Whichever the program meets first is the window-CLOSE event.
void stopIfHungUp(int fd, int error) {
    if (error != EIO) return;
    pollfd state{fd, 0, 0};
    if (::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0) windowClosed();
}

// Once the terminal's hang-up has been processed, a read gives no bytes instead of EIO. A
// terminal (a character device) that reports POLLHUP has hung up; Ctrl+D on a live terminal does
// not report it, and neither does /dev/null. (A pipe reports POLLHUP at its end, which is the
// ordinary end of input: it is not a character device.)
void stopIfHungUpAtEnd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return;
    pollfd state{fd, POLLIN, 0};
    if (::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0) windowClosed();
}

class PosixSystem final : public posix::FileSystem<StopHold> {
  public:
    ReadResult readInput(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, buffer, size);
            if (n == 0) stopIfHungUpAtEnd(STDIN_FILENO);
            if (n >= 0) return {static_cast<long>(n), 0};
            if (errno == EINTR) continue;
            int error = errno;
            stopIfHungUp(STDIN_FILENO, error);
            return {-1, error};
        }
    }

    int writeOutput(const char* data, std::size_t size) override {
        int error = writeAll(STDOUT_FILENO, data, size);
        stopIfHungUp(STDOUT_FILENO, error);
        return error;
    }

    FileOpening openResultFile(const std::string& name) override {
        // A stop event waits for the end of the opening: it finds the file open and known to the
        // stop handler, or not created. (Until the handle is moved, it may be that of the error
        // output, which the stop line must not reach.)
        StopHold hold;
        const char* path = name.c_str();
        bool created = false;
        bool readOnly = false;
        struct stat st {};
        int failure = 0;
        int fd = openChecked(path, created, readOnly, st, failure);
        if (fd < 0) return {-1, failure, false};
        // Another run may hold the file, even one that this opening created a moment before.
        if (int locked = lockForThisRun(fd, st); locked != 0) {
            ::close(fd);
            return {-1, locked, false};
        }
        // A new handle goes above the standard ones: a file that took the place of a closed
        // standard output or error output would receive the console's records or the report
        // lines. The open-file limit can forbid that (EMFILE, or EINVAL when the limit is 3).
        if (fd <= STDERR_FILENO) {
            int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            if (moved < 0) {
                if (created) posix::removeFile(path, fd);
                ::close(fd);
                return {-1, textio::failure::kOpenFailure, false};
            }
            ::close(fd);
            fd = moved;
        }
        return opened(fd, readOnly);
    }

    void holdStopEvents() override {
        sigset_t signals = stopSignals();
        ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    }
};

extern "C" void onStopEvent(int signal) {
    posix::StopSteps steps;
    stopProcess(steps, signal == SIGINT    ? StopEvent::ControlC
                       : signal == SIGQUIT ? StopEvent::ControlBreak
                                           : StopEvent::WindowClose);
}

}  // namespace

System& hostSystem() {
    // Never destroyed: the process may end in any state (with no handle left, for one), and the
    // system is needed until its very end.
    static PosixSystem& system = *new PosixSystem;
    return system;
}

void installStopHandlers() {
    dialogueStops = true;
    const struct sigaction action = stopAction();
    for (int signal : {SIGINT, SIGQUIT, SIGHUP}) {
        // Ignored by the process that started this one (nohup, a shell's job in the background):
        // it stays so, as that process expects.
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ})
        ::sigaction(signal, &ignore, nullptr);

    // A stop signal that the starting process held back is pending now, and handled at once.
    sigset_t signals = stopSignals();
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

void restoreDefaultStopEvents() {
    dialogueStops = false;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onStopEvent) {
            ::sigaction(signal, &byDefault, nullptr);
        }
    }
}

}  // namespace realbits::os
