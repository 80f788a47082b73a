// Loaded into the program under test with LD_PRELOAD: the first write to a file (a descriptor
// above the standard ones) that does not go out whole, as one that meets the file-size limit,
// is followed at once by the stop signal numbered by $REALBITS_STOP_SIGNAL, as if the user's
// Ctrl+C came in that very moment. Every call is passed on to the C library.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace {

using Write = ssize_t (*)(int, const void*, std::size_t);

Write realWrite() {
    static Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
    return real;
}

bool stopped = false;

}  // namespace

// The C library declares it with names of its own.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* data, std::size_t size) {
    ssize_t n = realWrite()(fd, data, size);
    if (fd > 2 && !stopped && (n < 0 || static_cast<std::size_t>(n) < size)) {
        stopped = true;
        if (const char* number = std::getenv("REALBITS_STOP_SIGNAL")) ::raise(std::atoi(number));
    }
    return n;
}
