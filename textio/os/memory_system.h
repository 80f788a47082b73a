// A System held in memory, for tests and fuzzers: standard input from a byte string, the outputs
// and the files collected in strings, and the end of the process turned into an exception. It
// stands for a POSIX system: faults are given as errno values. A stop event or a fault can be
// made to arrive at a chosen moment of the run, as a signal or a failing device would strike the
// host there.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "textio/os/stop_event.h"
#include "textio/os/system.h"

namespace realbits::os {

// Thrown by MemorySystem::exitProcess, and by a stop, in place of the end of the process.
struct ProcessExit {
    int status;
};

class MemorySystem final : public System {
  public:
    explicit MemorySystem(std::string input = {}, std::size_t readChunk = 4096);

    ReadResult readInput(char* buffer, std::size_t size) override;
    int writeOutput(const char* data, std::size_t size) override;
    void writeError(std::string_view text) override;
    std::string fullPath(const std::string& name) override;
    FileOpening openResultFile(const std::string& name) override;
    int writeFile(int handle, const char* data, std::size_t size) override;
    int writeFileAndCut(int handle, const char* data, std::size_t size) override;
    int closeFile(int handle) override;
    void holdStopEvents() override { heldForGood_ = true; }
    [[noreturn]] void exitProcess(int status) override;

    // What the run left behind.
    std::string output;
    std::string error;
    std::map<std::string, std::string> files;
    int openFiles = 0;

    // Faults to inject: the errno of every standard-output write, of every file write.
    int outputError = 0;
    int fileWriteError = 0;
    // The errno of every open for reading and writing, of every open for reading only, of every
    // cut of a file.
    int openError = 0;
    int readOnlyOpenError = 0;
    int truncateError = 0;
    // Files that another run holds.
    std::set<std::string> heldByAnotherRun;

    // The current directory of fullPath.
    std::string directory = "/mem";

    // The standard input once its bytes are used up: the errno of every further read (0: each
    // read gives no bytes, the end of input). More input can arrive after an end was met, as
    // on a terminal where the user goes on typing.
    int inputError = 0;
    void appendInput(std::string_view bytes) { input_.append(bytes); }

    // A moment of the run.
    struct Moment {
        enum class Kind {
            BeforeFileWrite,  // a file write is asked for: none of its bytes are out yet
            AfterFileWrite,   // a file write's bytes are out (the first record's: before its cut)
            AfterErrorWrite,  // a line has gone to the error output
        };
        Kind kind;
        // The first moment of its kind at which the file written ends with this text; for an
        // error write, and when empty, the first moment of its kind.
        std::string fileEndsWith = {};
    };
    // What happens at that moment: a stop event arrives (handled as the host handles its signal,
    // or held back where the host holds it back), or from then on every console or file write
    // fails with the errno given.
    struct Happening {
        Moment at;
        std::optional<StopEvent> stop = {};
        int outputError = 0;
        int fileWriteError = 0;
    };
    std::optional<Happening> happening;

  private:
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
        bool writable = false;
    };

    int writeBytes(OpenFile& file, const char* data, std::size_t size);
    void reach(Moment::Kind kind, const std::string* file);
    void arrive(StopEvent event);
    void deliverHeldStop();
    void endOpenLine(OpenFile& file);

    // The steps of a stop.
    template <class Platform>
    friend void stopProcess(Platform& platform, StopEvent event);
    void writeStopLine(std::string_view line) { error.append(line); }
    void closeEveryFile();
    [[noreturn]] void endProcess(int status) { throw ProcessExit{status}; }

    std::string input_;
    std::size_t inputPosition_ = 0;
    std::size_t readChunk_;
    std::map<int, OpenFile> handles_;
    int nextHandle_ = 3;

    bool happened_ = false;
    int holdDepth_ = 0;         // inside a step that holds stop events back
    bool heldForGood_ = false;  // holdStopEvents was called
    std::optional<StopEvent> heldStop_;
};

}  // namespace realbits::os
