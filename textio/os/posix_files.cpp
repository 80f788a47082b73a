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

int openRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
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

void takeBack(int fd, std::size_t written) {
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (st.st_size != position || static_cast<std::size_t>(position) < written) return;
    off_t start = position - static_cast<off_t>(written);
    if (::ftruncate(fd, start) == 0) (void)::lseek(fd, start, SEEK_SET);
}

void endOpenLine(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position <= 0 || position != st.st_size) return;
    char last = '\n';
    if (::lseek(fd, position - 1, SEEK_SET) < 0) return;
    ssize_t n;
    do {
        n = ::read(fd, &last, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1) {
        (void)::lseek(fd, position, SEEK_SET);
        return;
    }
    if (last == '\n') return;
    std::size_t written = 0;
    if (writeAll(fd, kFileLineEnd.data(), kFileLineEnd.size(), written) != 0 && written > 0) {
        takeBack(fd, written);
    }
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
