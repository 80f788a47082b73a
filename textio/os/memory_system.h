// A System held in memory, for tests and fuzzers: standard input from a byte string, the outputs
// and the files collected in strings, and the end of the process turned into an exception.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "textio/os/system.h"

namespace realbits::os {

// Thrown by MemorySystem::exitProcess in place of the end of the process.
struct ProcessExit {
    int status;
};

class MemorySystem final : public System {
  public:
    explicit MemorySystem(std::string input = {}, std::size_t readChunk = 4096);

    ReadResult readInput(char* buffer, std::size_t size) override;
    int writeOutput(const char* data, std::size_t size) override;
    void writeError(std::string_view text) override;
    OpenResult openFile(const char* path, bool writeAccess) override;
    int writeFile(int handle, const char* data, std::size_t size) override;
    int truncateFile(int handle) override;
    int closeFile(int handle) override;
    std::string currentDirectory() override { return directory; }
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

    // What currentDirectory gives.
    std::string directory = "/mem";

    // The standard input once its bytes are used up: the errno of every further read (0: each
    // read gives no bytes, the end of input). More input can arrive after an end was met, as
    // on a terminal where the user goes on typing.
    int inputError = 0;
    void appendInput(std::string_view bytes) { input_.append(bytes); }

  private:
    std::string input_;
    std::size_t inputPosition_ = 0;
    std::size_t readChunk_;
    struct OpenFile {
        std::string path;
        std::size_t position = 0;
        bool writable = false;
    };
    std::map<int, OpenFile> handles_;
    int nextHandle_ = 3;
};

}  // namespace realbits::os
