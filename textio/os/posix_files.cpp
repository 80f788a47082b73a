#include "textio/os/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "textio/os/posix_rules.h"
#include "textio/os/system.h"

namespace realbits::os::posix {
namespace {

// Handles of the open files, for a stop, which on POSIX runs in a signal handler: it cannot walk
// any structure that the dialogue might be changing.
constexpr int kMaxOpenFiles = 8;
std::atomic<int> openHandles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1};

// The opening does not wait for anything: a FIFO opened for reading only would wait for a writer
// (and a line device for its carrier) with the stop signals held, so that no stop could end the
// run. Once open, the handle waits again as the writes expect. (WASI has neither signals nor
// FIFOs to wait for.)
#if defined(__wasi__)
constexpr int kWithoutWaiting = 0;
#else
constexpr int kWithoutWaiting = O_NONBLOCK;
#endif

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | kWithoutWaiting, 0666);
    } while (fd < 0 && errno == EINTR);
    if (kWithoutWaiting != 0 && fd >= 0) {
        int status = ::fcntl(fd, F_GETFL);
        if (status >= 0) (void)::fcntl(fd, F_SETFL, status & ~kWithoutWaiting);
    }
    return fd;
}

ssize_t readAt(int fd, char* buffer, std::size_t size, off_t offset) {
    ssize_t n;
    do {
        n = ::pread(fd, buffer, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

// Cuts the file at `length` and puts the position there.
void cutAt(int fd, off_t length) {
    int result;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) (void)::lseek(fd, length, SEEK_SET);
}

// The offset just after the last line feed before `end`, 0 when there is none; -1 when the file
// cannot be read. It reads back from `end` in small pieces: an open line is short.
off_t lastLineEnd(int fd, off_t end) {
    char piece[256];
    while (end > 0) {
        off_t start =
            end > static_cast<off_t>(sizeof piece) ? end - static_cast<off_t>(sizeof piece) : 0;
        std::size_t size = static_cast<std::size_t>(end - start);
        if (readAt(fd, piece, size, start) != static_cast<ssize_t>(size)) return -1;
        for (std::size_t i = size; i > 0; --i) {
            if (piece[i - 1] == '\n') return start + static_cast<off_t>(i);
        }
        end = start;
    }
    return 0;
}

}  // namespace

int writeRest(int fd, const char* data, std::size_t size, ssize_t first, std::size_t& written) {
    written = 0;
    for (ssize_t n = first;; n = ::write(fd, data, size)) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
        written += static_cast<std::size_t>(n);
        if (size == 0) return 0;
    }
}

void takeBack(int fd, std::size_t written, bool first) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (static_cast<std::size_t>(position) < written || (!first && st.st_size != position)) return;
    cutAt(fd, position - static_cast<off_t>(written));
}

void endOpenLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position <= 0 || position != st.st_size) return;
    char last = '\n';
    if (readAt(fd, &last, 1, position - 1) != 1 || last == '\n') return;
    if (writeAll(fd, kFileLineEnd.data(), kFileLineEnd.size()) == 0) return;
    // The line end does not fit (the file-size limit, a full disk): the file goes back to the end
    // of its last whole line, with any piece of the line end that went out.
    if (off_t end = lastLineEnd(fd, position); end >= 0) cutAt(fd, end);
}

int openCreating(const char* path, int access, bool& created) {
    int fd = openRetrying(path, access);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = openRetrying(path, access | O_CREAT | O_EXCL);
    if (fd >= 0) {
        created = true;
        return fd;
    }
    if (errno != EEXIST) return fd;
    // Created by someone else in the meantime, or a symbolic link to a missing file: whatever
    // this open creates is not taken as this run's own.
    return openRetrying(path, access | O_CREAT);
}

int openForReadingAndWriting(const char* path, bool& created, bool& readOnly) {
    readOnly = false;
    int fd = openCreating(path, O_RDWR, created);
    if (fd < 0 && isAccessRefusal(errno)) {
        readOnly = true;
        fd = openCreating(path, O_RDONLY, created);
    }
    return fd;
}

std::string currentDirectory() {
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

void removeFile(const char* path, int fd) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) != 0 || ::stat(path, &named) != 0) return;
    if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) (void)::unlink(path);
}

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

void closeEveryFile() {
    for (auto& h : openHandles) {
        int fd = h.exchange(-1);
        if (fd < 0) continue;
        endOpenLine(fd);
        ::close(fd);
    }
}

}  // namespace realbits::os::posix
