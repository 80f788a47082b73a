// The only door to the operating system: console input and output, the error output, the result
// file, the current directory, the end of the process and the console's stop events.
// Everything above it talks to a System, so that tests and fuzzers can run a whole dialogue in
// memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace realbits::os {

struct ReadResult {
    long count;  // bytes read; 0 at the end of input; -1 on failure
    int error;   // errno of a failure, 0 otherwise
};

struct OpenResult {
    int handle;  // -1 when the open failed
    int error;   // errno of the failure
};

class System {
  public:
    virtual ~System() = default;

    // One read from the standard input.
    virtual ReadResult readInput(char* buffer, std::size_t size) = 0;
    // Writes all bytes to the standard output; returns 0 or the errno of the failure.
    virtual int writeOutput(const char* data, std::size_t size) = 0;
    // Writes a line to the standard error output, as well as it can.
    virtual void writeError(std::string_view text) = 0;

    // Opens (creating when missing) a file for reading and writing, or for reading only. The
    // handle is never one of the standard input, output or error output, even when they are
    // closed.
    virtual OpenResult openFile(const char* path, bool writeAccess) = 0;
    // Writes all bytes at the file's position; returns 0 or errno. A write that fails at the end
    // of the file leaves none of its bytes there.
    virtual int writeFile(int handle, const char* data, std::size_t size) = 0;
    // Cuts the file at its current position; returns 0 or errno.
    virtual int truncateFile(int handle) = 0;
    // Returns 0 or errno.
    virtual int closeFile(int handle) = 0;

    // The current directory, without a trailing slash; empty when it cannot be had.
    virtual std::string currentDirectory() = 0;

    [[noreturn]] virtual void exitProcess(int status) = 0;
};

// The process's real operating system.
System& hostSystem();

// Registers the handlers of the console's stop events (interrupt, quit, hang-up) and ignores the
// signals that would otherwise end the process silently on a failed write (SIGPIPE, SIGXFSZ).
void installStopHandlers();

}  // namespace realbits::os
