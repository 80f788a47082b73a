// File work that the POSIX system and the WebAssembly (WASI) system do alike with the C library's
// POSIX calls: whole writes, taking back a write that broke off, ending a last line left open (or
// cutting the file back to its last whole line), opening and creating the result file, the
// current directory, the handles that a stop closes, and the System calls that the two systems
// make the same way. What a stop uses (the writes, endOpenLine, closeEveryFile) is
// async-signal-safe, as the POSIX stop handler calls it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/os/posix_rules.h"
#include "textio/os/system.h"

namespace realbits::os::posix {

// What is left of writeAll after its first call: going on after a short or interrupted write.
// `first` is what that call returned.
int writeRest(int fd, const char* data, std::size_t size, ssize_t first, std::size_t& written);

// Writes all bytes, going on after short writes; returns 0 or errno. `written` counts the bytes
// that went out. Every record goes through here, nearly always in one call that writes it
// whole: that call is inline, the rest apart.
inline int writeAll(int fd, const char* data, std::size_t size, std::size_t& written) {
    if (size == 0) {
        written = 0;
        return 0;
    }
    ssize_t n = ::write(fd, data, size);
    if (n > 0 && static_cast<std::size_t>(n) == size) {
        written = size;
        return 0;
    }
    return writeRest(fd, data, size, n, written);
}
inline int writeAll(int fd, const char* data, std::size_t size) {
    std::size_t written;
    return writeAll(fd, data, size, written);
}

// A write that failed part-way in a regular file (the file-size limit, a full disk) is taken
// back: the file is cut where the write began, so that it ends with the last write that went out
// whole and holds no piece of a record. For any write but the first record's, this happens only
// where the file ends with the write. The first record's write (`first`) is taken back even over
// an earlier, longer run's bytes, and also when none of its bytes went out: the file was to be
// cut after it anyway, and so it holds nothing of the earlier run.
void takeBack(int fd, std::size_t written, bool first = false);

// Ends the file's last line when the bytes written end inside one: the file is a regular file
// that ends at the position (nothing of an earlier run follows), and the byte before the
// position is not a line feed. Where the line end cannot be written whole, the file is cut back
// to the end of its last whole line. So a file closed here always ends with a whole line.
void endOpenLine(int fd);

// Opens `path` with the access mode `access`, creating the file when it is missing; `created`
// tells whether this call created it. Fails with the errno of the refusal.
int openCreating(const char* path, int access, bool& created);

// Opens the result file `path` for reading and writing or, when writing is refused, for reading
// only (`readOnly`), creating it when missing either way. Fails with the errno of the refusal.
int openForReadingAndWriting(const char* path, bool& created, bool& readOnly);

// The current directory, without a trailing slash; empty when it cannot be had.
std::string currentDirectory();

// Removes the file that `fd` has open, if `path` still names it.
void removeFile(const char* path, int fd);

// The open files that a stop closes.
void rememberHandle(int fd);
void forgetHandle(int fd);
// Ends the last line of every remembered file that needs it, and closes it.
void closeEveryFile();

// The steps of a stop (stop_event.h): async-signal-safe.
struct StopSteps {
    void writeStopLine(std::string_view line) {
        (void)writeAll(STDERR_FILENO, line.data(), line.size());
    }
    void closeEveryFile() { posix::closeEveryFile(); }
    [[noreturn]] void endProcess(int status) { ::_exit(status); }
};

// The System calls that the POSIX and the WASI systems make the same way. `Hold` holds the stop
// events back while an object of it lives, where a stop can strike between two calls.
template <class Hold>
class FileSystem : public System {
  public:
    void writeError(std::string_view text) override {
        (void)writeAll(STDERR_FILENO, text.data(), text.size());
    }

    std::string fullPath(const std::string& name) override {
        return posix::fullPath(name.starts_with('/') ? std::string() : currentDirectory(), name);
    }

    int writeFile(int handle, const char* data, std::size_t size) override {
        std::size_t written = 0;
        int error = writeAll(handle, data, size, written);
        if (error != 0 && written > 0) takeBackHeld(handle, written);
        return error;
    }

    int writeFileAndCut(int handle, const char* data, std::size_t size) override {
        // A device or a FIFO has no earlier content to cut away; the run goes on with it. Its
        // write may wait for ever (a full pipe that nobody reads), so it does not hold the stop
        // events: only a regular file's first record and its cut are one step.
        struct stat st {};
        if (::fstat(handle, &st) != 0) return errno;
        if (!S_ISREG(st.st_mode)) return writeFile(handle, data, size);
        [[maybe_unused]] Hold hold;
        std::size_t written = 0;
        if (int error = writeAll(handle, data, size, written); error != 0) {
            takeBack(handle, written, true);
            return error;
        }
        off_t position = ::lseek(handle, 0, SEEK_CUR);
        if (position < 0) return errno;
        while (::ftruncate(handle, position) != 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    int closeFile(int handle) override {
        {
            // A stop must not find the line end half written, or the handle forgotten but open.
            [[maybe_unused]] Hold hold;
            endOpenLine(handle);
            forgetHandle(handle);
        }
        // A close interrupted by a signal has still released the handle on Linux: do not retry.
        if (::close(handle) != 0 && errno != EINTR) return errno;
        return 0;
    }

    [[noreturn]] void exitProcess(int status) override { std::exit(status); }

  protected:
    // The opening's first steps: the file opened for reading and writing, or for reading only,
    // created when missing (`created`), and its type checked. Returns the handle with the file's
    // status in `st`, or -1 with the failure number in `failure` (the file closed again).
    static int openChecked(const char* path, bool& created, bool& readOnly, struct stat& st,
                           int& failure) {
        int fd = openForReadingAndWriting(path, created, readOnly);
        if (fd < 0) {
            failure = openFailureNumber(errno);
            return -1;
        }
        failure =
            ::fstat(fd, &st) != 0 ? textio::failure::kOpenFailure : openedFileFailure(st.st_mode);
        if (failure == 0) return fd;
        ::close(fd);
        return -1;
    }

    // The end of an opening that went well: the file is known to the stop, which closes it.
    static FileOpening opened(int fd, bool readOnly) {
        rememberHandle(fd);
        return {fd, 0, readOnly};
    }

  private:
    // Apart from writeFile, whose every call pays for what its body holds.
    [[gnu::noinline, gnu::cold]] static void takeBackHeld(int handle, std::size_t written) {
        // A stop event must not find the file between the cut and the move of the position.
        [[maybe_unused]] Hold hold;
        takeBack(handle, written);
    }
};

}  // namespace realbits::os::posix
