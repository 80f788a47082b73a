// The only door to the operating system: console input and output, the error output, the result
// file, the end of the process and the console's stop events. Everything above it talks to a
// System, so that tests and fuzzers can run a whole dialogue in memory. Each platform has its own
// implementation, which maps its own errors to the program's failure numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How the program's texts name its manual: the page realbits(1), or on Windows the text
// realbits.txt that comes beside realbits.exe.
#if defined(_WIN32)
#define REALBITS_MANUAL "realbits.txt"
#else
#define REALBITS_MANUAL "realbits(1)"
#endif

namespace realbits::os {

struct ReadResult {
    long count;  // bytes read; 0 at the end of input; -1 on failure
    int error;   // the platform's error code of a failure, 0 otherwise
};

// The outcome of opening the result file.
struct FileOpening {
    int handle = -1;        // -1 when the opening failed
    int failure = 0;        // then its failure number (9, 29, 30, 42 or 43)
    bool readOnly = false;  // open for reading only, because writing was refused
};

// The line end of the result file's records.
inline constexpr std::string_view kFileLineEnd = "\r\n";

class System {
  public:
    virtual ~System() = default;

    // One read from the standard input.
    virtual ReadResult readInput(char* buffer, std::size_t size) = 0;
    // Writes all bytes to the standard output; returns 0 or the error code of the failure.
    virtual int writeOutput(const char* data, std::size_t size) = 0;
    // Writes a line to the standard error output, as well as it can.
    virtual void writeError(std::string_view text) = 0;
    // The line end of the console's records and of the error output's lines: LF alone, as on
    // POSIX, where the terminal supplies the carriage return; CR LF on Windows.
    virtual std::string_view consoleLineEnd() const { return "\n"; }

    // The full path by which messages name the file `name` (as the file system is given it),
    // formed from the current directory when the name does not hold one.
    virtual std::string fullPath(const std::string& name) = 0;

    // Opens the result file `name`, as one step:
    // - for reading and writing, creating it when it is missing; when writing is refused (access
    //   denied, a write-protected medium), for reading only, still creating it when missing;
    // - an existing file is not changed, and the position is its start;
    // - for this run alone until its handle is closed: a file that another run holds is not
    //   opened (failure 30) and stays as it is; where the file system or the device cannot be
    //   locked, the file is opened all the same;
    // - the handle is never one of the standard input, output or error output, even when they
    //   are closed; when the process has no other handle left, the opening fails with 30;
    // - an opening that fails after it created the file removes the file again;
    // - a stop event that arrives meanwhile takes effect once the opening is done, and the
    //   opening does not wait for anything (a FIFO for a writer).
    virtual FileOpening openResultFile(const std::string& name) = 0;

    // Writes all bytes at the file's position; returns 0 or the error code. A write that fails at
    // the end of the file leaves none of its bytes there.
    virtual int writeFile(int handle, const char* data, std::size_t size) = 0;
    // writeFile, then cuts the file directly after the bytes written; returns 0 or the error code
    // of the one that failed. The two are one step with respect to stop events: one that arrives
    // in between takes effect after the cut. A write that fails is taken back and the file cut
    // where it began (also when none of its bytes went out), so that no byte of an earlier run
    // follows a byte of this run. A file that has nothing to cut (a device, a FIFO) is not cut,
    // and its write, which may wait for a reader, is an ordinary writeFile, open to stop events.
    virtual int writeFileAndCut(int handle, const char* data, std::size_t size) = 0;
    // Closes the file; returns 0 or the error code. When the bytes written end inside a line
    // (their last byte is not a line feed, LF), the line is first ended with kFileLineEnd, so
    // that the file ends with a whole line; where that write fails, the file is cut back to the
    // end of its last whole line. The stop events close every open file the same way.
    virtual int closeFile(int handle) = 0;

    // From this call until the process ends, no stop event is handled: one that arrives changes
    // neither the error output nor the exit status.
    virtual void holdStopEvents() = 0;

    [[noreturn]] virtual void exitProcess(int status) = 0;
};

// The process's real operating system.
System& hostSystem();

// Registers the handlers of the console's stop events (stop_event.h) and, on POSIX, ignores the
// signals that would otherwise end the process silently on a failed write (SIGPIPE, SIGXFSZ). A
// stop signal that the process was started with ignored (by nohup, or by a shell for a job in
// the background) stays ignored.
void installStopHandlers();

// Gives the console's stop events back to the platform, for a command other than the dialogue:
// on POSIX each stop signal that installStopHandlers handles takes its default action again (it
// ends the process, status 128 + the signal's number in a shell, with no line); on Windows the
// console's own handling ends the process. WASI has none to give back: there a stop comes as a
// failed console read.
void restoreDefaultStopEvents();

}  // namespace realbits::os
