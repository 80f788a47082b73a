// The System of the WebAssembly build (WASI): the console is the descriptors 0, 1 and 2 as the
// host gives them, the result file lives in a folder that the host has pre-opened, and errno
// holds WASI's error numbers under the POSIX names, so the failure numbers are those of POSIX.
//
// WASI has no signals. The host delivers the console's control-C event through the console: it
// makes the pending or the next read of the standard input fail with EINTR (a console read that
// was interrupted), and that read ends the run as the control-C event does: its line on the error
// output, every open file closed (a last line left open ended first), exit status 0. So a stop
// event can arrive only while the program waits for input, never inside an opening, between the
// first record and its cut, or within a line that several statements build.
//
// WASI has no file locks either: the run goes on without one, as on a file system that cannot
// lock.
//
// A host whose console input arrives while the host itself goes on (a page in a browser) suspends
// the program in a console read and resumes it once the input is there. The page's module is
// transformed after linking so that it can be suspended that way (binaryen's Asyncify): while the
// program waits, what its WebAssembly call stack held is kept in an area of its memory, which
// the host finds at realbits_suspension_area.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "textio/failure.h"
#include "textio/os/posix_files.h"
#include "textio/os/posix_rules.h"
#include "textio/os/stop_event.h"
#include "textio/os/system.h"

namespace realbits::os {
namespace {

// A stop arrives only at a console read: no call needs to hold it back.
struct NoHold {};

class WasiSystem final : public posix::FileSystem<NoHold> {
  public:
    // WASI has no current directory; the C library keeps one, "/" at the start. A host that gives
    // the program its own current directory (pre-opened under its name) names it in PWD, as a
    // shell does, and relative names then refer to it, as on POSIX.
    WasiSystem() {
        const char* host = std::getenv("PWD");
        if (host != nullptr && *host == '/') (void)::chdir(host);
    }

    ReadResult readInput(char* buffer, std::size_t size) override {
        for (;;) {
            ssize_t n = ::read(STDIN_FILENO, buffer, size);
            if (n >= 0) return {static_cast<long>(n), 0};
            if (errno != EINTR) return {-1, errno};
            // The control-C event, unless stop events are held: then it changes nothing.
            if (!stopsHeld_) {
                posix::StopSteps steps;
                stopProcess(steps, StopEvent::ControlC);
            }
        }
    }

    int writeOutput(const char* data, std::size_t size) override {
        return posix::writeAll(STDOUT_FILENO, data, size);
    }

    FileOpening openResultFile(const std::string& name) override {
        // The empty name is the pre-opened folder itself to WASI; to the program it names no
        // file, as on POSIX.
        if (name.empty()) return {-1, textio::failure::kFileNotFound, false};
        const char* path = name.c_str();
        bool created = false;
        bool readOnly = false;
        struct stat st {};
        int failure = 0;
        int fd = openChecked(path, created, readOnly, st, failure);
        if (fd < 0) return {-1, failure, false};
        // The file must not take the place of a standard handle that the host left out.
        if (fd <= STDERR_FILENO) {
            if (created) posix::removeFile(path, fd);
            ::close(fd);
            return {-1, textio::failure::kOpenFailure, false};
        }
        return opened(fd, readOnly);
    }

    void holdStopEvents() override { stopsHeld_ = true; }

  private:
    bool stopsHeld_ = false;
};

}  // namespace

System& hostSystem() {
    static WasiSystem system;
    return system;
}

// There are no signals to register: the control-C event comes through the console's reads.
void installStopHandlers() {}
void restoreDefaultStopEvents() {}

// The area where a suspended program's call stack is kept: the address of the end of what is
// kept, the address of the end of the area, then the area (64 KiB). It is set up before the
// program starts, so a host can use it at the first read; the linker exports its address (the
// build's linker flags).
constexpr std::size_t kSuspensionWords = 16384;
struct SuspensionArea {
    std::uint32_t* kept;
    std::uint32_t* end;
    std::uint32_t words[kSuspensionWords];
};

}  // namespace realbits::os

extern "C" {
constinit realbits::os::SuspensionArea realbits_suspension_area{
    &realbits_suspension_area.words[0],
    &realbits_suspension_area.words[0] + realbits::os::kSuspensionWords,
    {}};
}
