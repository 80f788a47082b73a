#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
int lockForThisRun(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOTSUP) return 0;
        // EWOULDBLOCK: another run holds it; like any other refusal, an open failure.
        return textio::failure::kOpenFailure;
    }
    return 0;
}

// A terminal that has hung up (its window was closed) fails reads and writes with EIO, and the
// hang-up signal may come only after that: from the kernel a moment later, or from the shell that
// passes it on to its jobs. Whichever the program meets first is the window-CLOSE event.
void stopIfHungUp(int fd, int error) {
    if (error != EIO) return;
    pollfd state{fd, 0, 0};
    if (::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0) ::raise(SIGHUP);
}

// Once the terminal's hang-up has been processed, a read gives no bytes instead of EIO. A
// terminal (a character device) that reports POLLHUP has hung up; Ctrl+D on a live terminal does
// not report it, and neither does /dev/null. (A pipe reports POLLHUP at its end, which is the
// ordinary end of input: it is not a character device.)
void stopIfHungUpAtEnd(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return;
    pollfd state{fd, POLLIN, 0};
    if (::poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0) ::raise(SIGHUP);
}

class HostSystem final : public System {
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

    void writeError(std::string_view text) override {
        (void)writeAll(STDERR_FILENO, text.data(), text.size());
    }

    std::string fullPath(const std::string& name) override {
        return posix::fullPath(name.starts_with('/') ? std::string() : posix::currentDirectory(),
                               name);
    }

    FileOpening openResultFile(const std::string& name) override {
        // A stop event waits for the end of the opening: it finds the file open and known to the
        // stop handler, or not created. (Until the handle is moved, it may be that of the error
        // output, which the stop line must not reach.)
        StopHold hold;
        const char* path = name.c_str();
        bool created = false;
        bool readOnly = false;
        int fd = posix::openForReadingAndWriting(path, created, readOnly);
        if (fd < 0) return {-1, posix::openFailureNumber(errno), false};
        if (int failure = lockForThisRun(fd); failure != 0) {
            // Another run holds the file, even one that this opening created a moment before.
            ::close(fd);
            return {-1, failure, false};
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
        posix::rememberHandle(fd);
        return {fd, 0, readOnly};
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        std::size_t written = 0;
        int error = writeAll(handle, data, size, written);
        if (error != 0 && written > 0) takeBackHeld(handle, written);
        return error;
    }

    // Apart from writeFile, whose every call pays for what its body holds.
    [[gnu::noinline, gnu::cold]] static void takeBackHeld(int handle, std::size_t written) {
        // A stop event must not find the file between the cut and the move of the position.
        StopHold hold;
        posix::takeBack(handle, written);
    }

    int writeFileAndCut(int handle, const char* data, std::size_t size) override {
        StopHold hold;
        if (int error = writeFile(handle, data, size); error != 0) return error;
        off_t position = ::lseek(handle, 0, SEEK_CUR);
        if (position < 0) return errno;
        while (::ftruncate(handle, position) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    int closeFile(int handle) override {
        posix::endOpenLine(handle);
        posix::forgetHandle(handle);
        // A close interrupted by a signal has still released the handle on Linux: do not retry.
        if (::close(handle) != 0 && errno != EINTR) return errno;
        return 0;
    }

    void holdStopEvents() override {
        sigset_t signals = stopSignals();
        ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    }

    [[noreturn]] void exitProcess(int status) override { std::exit(status); }
};

// The steps of a stop, in the signal handler: async-signal-safe work only.
struct HandlerSteps {
    void writeStopLine(std::string_view line) {
        (void)writeAll(STDERR_FILENO, line.data(), line.size());
    }
    void closeEveryFile() { posix::closeEveryFile(); }
    [[noreturn]] void endProcess(int status) { ::_exit(status); }
};

extern "C" void onStopEvent(int signal) {
    HandlerSteps steps;
    stopProcess(steps, signal == SIGINT    ? StopEvent::ControlC
                       : signal == SIGQUIT ? StopEvent::ControlBreak
                                           : StopEvent::WindowClose);
}

}  // namespace

System& hostSystem() {
    static HostSystem system;
    return system;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = onStopEvent;
    sigfillset(&action.sa_mask);
    for (int signal : {SIGINT, SIGQUIT, SIGHUP})
        ::sigaction(signal, &action, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : {SIGPIPE, SIGXFSZ})
        ::sigaction(signal, &ignore, nullptr);
}

}  // namespace realbits::os
