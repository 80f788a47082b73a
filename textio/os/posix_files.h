// File work that the POSIX system and the WebAssembly (WASI) system do alike with the C library's
// POSIX calls: whole writes, taking back a write that broke off, ending a last line left open,
// opening and creating the result file, the current directory, and the handles that a stop
// closes. What a stop uses (the writes, takeBack, endOpenLine, closeEveryFile) is
// async-signal-safe, as the POSIX stop handler calls it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string>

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

// A write that failed part-way at the end of a regular file (the file-size limit, a full disk)
// is taken back, so that the file ends with the last write that went out whole and holds no
// piece of a record. Bytes that replaced an earlier run's content cannot be taken back and stay.
void takeBack(int fd, std::size_t written);

// Ends the file's last line when the bytes written end inside one: the file is a regular file
// that ends at the position (nothing of an earlier run follows), and the byte before the
// position is not a line feed. A line end that goes out only in part is taken back.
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

}  // namespace realbits::os::posix
