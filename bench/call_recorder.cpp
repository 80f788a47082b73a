// Captures the read, write, open, seek, truncate and close calls of a run for the floor, as
// strace would, at a fraction of strace's cost: loaded with LD_PRELOAD, it passes every call on
// and records it in memory, and writes the records to $REALBITS_CALL_SCRIPT when the process ends
// (the standard streams and the files the program opens itself; not the loader's). It also notes
// each call of the C library's binary128 conversions, the program's last resort.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/call_script.h"

namespace {

using realbits::bench::CallKind;
using realbits::bench::CallRecord;

std::string& script() {
    static std::string* calls = new std::string;  // outlives every static destructor
    return *calls;
}

bool tracked[128];

void record(CallKind kind, int fd, long size, const char* path = nullptr, int flags = 0) {
    if (fd < 0 || fd >= 128 || (fd > 2 && !tracked[fd])) return;
    std::size_t length = path != nullptr ? std::strlen(path) : 0;
    CallRecord r{kind, static_cast<std::int8_t>(fd), static_cast<std::uint16_t>(length), flags,
                 size};
    script().append(reinterpret_cast<const char*>(&r), sizeof r);
    if (path != nullptr) script().append(path, length);
}

void recordFallback() {
    CallRecord r{CallKind::Fallback, -1, 0, 0, 0};
    script().append(reinterpret_cast<const char*>(&r), sizeof r);
}

template <class F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

void save() {
    const char* path = std::getenv("REALBITS_CALL_SCRIPT");
    if (path == nullptr) return;
    using OpenFn = int (*)(const char*, int, ...);
    using WriteFn = ssize_t (*)(int, const void*, size_t);
    static OpenFn realOpen = next<OpenFn>("open");
    static WriteFn realWrite = next<WriteFn>("write");
    int fd = realOpen(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string& calls = script();
    for (std::size_t done = 0; fd >= 0 && done < calls.size();) {
        ssize_t n = realWrite(fd, calls.data() + done, calls.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) ::close(fd);
}

struct SaveAtExit {
    SaveAtExit() { std::atexit(save); }
} saveAtExit;

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    static auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    record(CallKind::Read, fd, static_cast<long>(size));
    return real(fd, buffer, size);
}

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    ssize_t n = real(fd, data, size);
    record(CallKind::Write, fd, n);
    return n;
}

int open(const char* path, int flags, ...) {
    static auto real = next<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    int mode = (flags & O_CREAT) != 0 ? va_arg(arguments, int) : 0;
    va_end(arguments);
    int fd = real(path, flags, mode);
    if (fd >= 0 && fd < 128) {
        tracked[fd] = true;
        record(CallKind::Open, fd, 0, path, flags & (O_ACCMODE | O_CREAT));
    }
    return fd;
}

off_t lseek(int fd, off_t offset, int whence) {
    static auto real = next<off_t (*)(int, off_t, int)>("lseek");
    record(CallKind::Seek, fd, 0);
    return real(fd, offset, whence);
}

int ftruncate(int fd, off_t length) {
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    record(CallKind::Truncate, fd, static_cast<long>(length));
    return real(fd, length);
}

__float128 strtof128(const char* text, char** end) {
    static auto real = next<__float128 (*)(const char*, char**)>("strtof128");
    recordFallback();
    return real(text, end);
}

int strfromf128(char* buffer, size_t size, const char* format, __float128 x) {
    static auto real = next<int (*)(char*, size_t, const char*, __float128)>("strfromf128");
    recordFallback();
    return real(buffer, size, format, x);
}

int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    record(CallKind::Close, fd, 0);
    if (fd >= 0 && fd < 128) tracked[fd] = false;
    return real(fd);
}
}
