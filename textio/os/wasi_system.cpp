// The System of a WebAssembly build (WASI): the console is the descriptors 0, 1 and 2 as the host
// gives them, the result file lives in the host's pre-opened folder, and errno holds WASI's error
// numbers under the usual names, so the failure numbers come out as on POSIX.
//
// WASI has no signals. The host delivers the console's control-C event through the console: it
// makes the pending or the next read of the standard input fail with EINTR (a console read that
// is interrupted), and that read ends the run as the control-C event does on POSIX: its line on
// the error output, every open file closed, exit status 0.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "textio/os/system.h"


namespace realbits::os {
namespace {

// Handles of the open files, closed by the control-C event.
constexpr int kMaxOpenFiles = 8;
int openHandles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1};

void rememberHandle(int fd) {
    for (int& h : openHandles) {
        if (h < 0) {
            h = fd;
            return;
        }
    }
}

void forgetHandle(int fd) {
    for (int& h : openHandles) {
        if (h == fd) {
            h = -1;
            return;
        }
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

// A write that failed part-way at the end of a regular file (a full disk, a host's quota) is taken
// back, so that the file ends with the last write that went out whole.
void takeBack(int fd, std::size_t written) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_size != position || static_cast<std::size_t>(position) < written) return;
    off_t start = position - static_cast<off_t>(written);
    if (::ftruncate(fd, start) == 0) (void)::lseek(fd, start, SEEK_SET);
}

constexpr char kControlC[] = "realbits: error (200): program aborting due to control-C event\n";

[[noreturn]] void stopOnControlC() {
    (void)writeAll(STDERR_FILENO, kControlC, sizeof kControlC - 1);
    for (int& h : openHandles) {
        if (h >= 0) ::close(h);
        h = -1;
    }
    std::_Exit(0);
}

class WasiSystem final : public System {
  public:
    // WASI has no current directory; the C library keeps one, "/" at the start. A host that gives
    // the program its own current directory (pre-opened under its name) names it in PWD, as a
    // shell does, and relative names then refer to it, as on POSIX.
    WasiSystem() {
        const char* host = std::getenv("PWD");
        if (host != nullptr && *host == '/') (void)::chdir(host);
    }

    ReadResult readInput(char* buffer, std::size_t size) override {
        ssize_t n = ::read(STDIN_FILENO, buffer, size);
        if (n >= 0) return {static_cast<long>(n), 0};
        if (errno == EINTR) stopOnControlC();
        return {-1, errno};
    }

    int writeOutput(const char* data, std::size_t size) override {
        return writeAll(STDOUT_FILENO, data, size);
    }

    void writeError(std::string_view text) override {
        (void)writeAll(STDERR_FILENO, text.data(), text.size());
    }

    OpenResult openFile(const char* path, bool writeAccess) override {
        // The empty name is the pre-opened folder itself to WASI; to the program it names no file.
        if (*path == '\0') return {-1, ENOENT};
        int fd = ::open(path, (writeAccess ? O_RDWR : O_RDONLY) | O_CREAT, 0666);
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
        return ::ftruncate(handle, position) == 0 ? 0 : errno;
    }

    int closeFile(int handle) override {
        forgetHandle(handle);
        return ::close(handle) == 0 ? 0 : errno;
    }

    // The C library's current directory: the host's PWD, otherwise "/".
    std::string currentDirectory() override {
        char path[PATH_MAX];
        if (::getcwd(path, sizeof path) == nullptr) return {};
        std::string directory(path);
        if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
        return directory;
    }

    [[noreturn]] void exitProcess(int status) override { std::exit(status); }
};

}  // namespace

System& hostSystem() {
    static WasiSystem system;
    return system;
}

// There are no signals to register: the control-C event comes through the console's reads.
void installStopHandlers() {}

}  // namespace realbits::os
