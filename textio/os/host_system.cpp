#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "textio/os/system.h"

namespace realbits::os {
namespace {

// Handles of the open files, for the stop-event handler, which may only do async-signal-safe
// work: it cannot walk any structure that the dialogue might be changing.
constexpr int kMaxOpenFiles = 8;
std::atomic<int> openHandles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1};

void rememberHandle(int fd) {
    for (auto& h : openHandles) {
        int expected = -1;
        if (h.compare_exchange_strong(expected, fd)) return;
    }
}

void forgetHandle(int fd) {
    for (auto& h : openHandles) {
        int expected = fd;
        if (h.compare_exchange_strong(expected, -1)) return;
    }
}

// Writes all bytes, going on after short writes; `written` counts the bytes that went out.
int writeAll(int fd, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

int writeAll(int fd, const char* data, std::size_t size) {
    std::size_t written;
    return writeAll(fd, data, size, written);
}

// A write that failed part-way at the end of a regular file (the file-size limit, a full disk)
// is taken back, so that the file ends with the last write that went out whole and holds no
// piece of a record. Bytes that replaced an earlier run's content cannot be taken back and stay.
void takeBack(int fd, std::size_t written) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_size != position || static_cast<std::size_t>(position) < written) return;
    off_t start = position - static_cast<off_t>(written);
    if (::ftruncate(fd, start) == 0) (void)::lseek(fd, start, SEEK_SET);
}

// Moves a new handle above the standard ones: a file that took the place of a closed standard
// output or error output would receive the console's records or the report lines.
int aboveStandardHandles(int fd) {
    if (fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int error = errno;
    ::close(fd);
    errno = error;
    return moved;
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

    OpenResult openFile(const char* path, bool writeAccess) override {
        int flags = (writeAccess ? O_RDWR : O_RDONLY) | O_CREAT | O_CLOEXEC;
        int fd;
        do {
            fd = ::open(path, flags, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) fd = aboveStandardHandles(fd);
        if (fd < 0) return {-1, errno};
        rememberHandle(fd);
        return {fd, 0};
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        std::size_t written = 0;
        int error = writeAll(handle, data, size, written);
        if (error != 0 && written > 0) takeBack(handle, written);
        return error;
    }

    int truncateFile(int handle) override {
        off_t position = ::lseek(handle, 0, SEEK_CUR);
        if (position < 0) return errno;
        while (::ftruncate(handle, position) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    int closeFile(int handle) override {
        forgetHandle(handle);
        // A close interrupted by a signal has still released the handle on Linux: do not retry.
        if (::close(handle) != 0 && errno != EINTR) return errno;
        return 0;
    }

    std::string currentDirectory() override {
        std::string path(PATH_MAX, '\0');
        for (;;) {
            if (::getcwd(path.data(), path.size()) != nullptr) {
                path.resize(std::char_traits<char>::length(path.c_str()));
                if (path.size() > 1 && path.back() == '/') path.pop_back();
                return path;
            }
            if (errno != ERANGE) return {};
            path.resize(path.size() * 2);
        }
    }

    [[noreturn]] void exitProcess(int status) override { std::exit(status); }
};

// The stop-event line and exit status of each handled signal.
struct StopEvent {
    const char* line;
    std::size_t length;
    int status;
};

template <std::size_t N>
constexpr StopEvent stopEvent(const char (&line)[N], int status) {
    return {line, N - 1, status};
}

constexpr StopEvent kControlC =
    stopEvent("realbits: error (200): program aborting due to control-C event\n", 0);
constexpr StopEvent kControlBreak =
    stopEvent("realbits: error (200): program aborting due to control-BREAK event\n", 1);
constexpr StopEvent kWindowClose =
    stopEvent("realbits: error (200): program aborting due to window-CLOSE event\n", 2);

extern "C" void onStopEvent(int signal) {
    const StopEvent& event = signal == SIGINT    ? kControlC
                             : signal == SIGQUIT ? kControlBreak
                                                 : kWindowClose;
    (void)writeAll(STDERR_FILENO, event.line, event.length);
    for (auto& h : openHandles) {
        int fd = h.exchange(-1);
        if (fd >= 0) ::close(fd);
    }
    ::_exit(event.status);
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
