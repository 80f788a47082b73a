#include <fcntl.h>
#include <signal.h>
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

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

class HostSystem final : public System {
  public:
    ReadResult readInput(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, buffer, size);
            if (n >= 0) return {static_cast<long>(n), 0};
            if (errno == EINTR) continue;
            return {-1, errno};
        }
    }

    int writeOutput(const char* data, std::size_t size) override {
        return writeAll(STDOUT_FILENO, data, size);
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
        if (fd < 0) return {-1, errno};
        rememberHandle(fd);
        return {fd, 0};
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        return writeAll(handle, data, size);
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
