// Whole dialogues on arbitrary bytes: the real driver, record writer, reader and result file over
// a system held in memory, with the console input from the fuzzer and faults chosen by the
// first two bytes (reads split anywhere, a small console buffer and a buffer limit, a failing
// console or file write after some writes, a refused or read-only opening, a failing cut, a
// failing read once the input is used up). Every run ends through the end of the process
// (os::ProcessExit): with status 0, or with one failure number and its report line. What the
// console and the result file received must agree: every record is in its place and nothing is
// lost or doubled. Any other outcome aborts.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dialogue/dialogue_driver.h"
#include "textio/os/memory_system.h"
#include "textio/record_writer.h"
#include "textio/result_file.h"
#include "textio/value_reader.h"

namespace {

using namespace realbits;

// Aborts, naming the condition that failed.
#define require(condition) \
    ((condition) ? (void)0 : (std::fprintf(stderr, "failed: %s\n", #condition), std::abort()))

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++n;
    }
    return n;
}

// The memory system with faults that start after a number of writes, and a record of what the
// result file was given.
class FaultySystem final : public os::System {
  public:
    FaultySystem(std::string input, std::size_t readChunk) : memory(std::move(input), readChunk) {}

    os::ReadResult readInput(char* buffer, std::size_t size) override {
        return memory.readInput(buffer, size);
    }
    int writeOutput(const char* data, std::size_t size) override {
        if (consoleWritesLeft >= 0 && consoleWritesLeft-- == 0) return EPIPE;
        return memory.writeOutput(data, size);
    }
    void writeError(std::string_view text) override { memory.writeError(text); }
    std::string fullPath(const std::string& name) override { return memory.fullPath(name); }
    os::FileOpening openResultFile(const std::string& name) override {
        ++opens;
        return memory.openResultFile(name);
    }
    int writeFile(int handle, const char* data, std::size_t size) override {
        if (fileWritesLeft >= 0 && fileWritesLeft-- == 0) return ENOSPC;
        int error = memory.writeFile(handle, data, size);
        if (error == 0) given.append(data, size);
        return error;
    }
    int writeFileAndCut(int handle, const char* data, std::size_t size) override {
        if (fileWritesLeft >= 0 && fileWritesLeft-- == 0) return ENOSPC;
        int error = memory.writeFileAndCut(handle, data, size);
        // A failing cut comes after the bytes went out.
        if (error == 0 || error == memory.truncateError) given.append(data, size);
        return error;
    }
    int closeFile(int handle) override { return memory.closeFile(handle); }
    void holdStopEvents() override { memory.holdStopEvents(); }
    [[noreturn]] void exitProcess(int status) override { memory.exitProcess(status); }

    os::MemorySystem memory;
    int consoleWritesLeft = -1;  // the console write that fails (counting from 0); -1: none
    int fileWritesLeft = -1;     // the same for the result file
    int opens = 0;
    std::string given;  // the bytes of every file write that succeeded
};

constexpr std::string_view kTitle = " Reprezentarea numerelor reale\r\n";
constexpr std::string_view kQuestion = " Alt \"x\" (Y,y,/char): ";
constexpr std::string_view kSeparator =
    "\r\n--------------------------------------------------\r\n";
constexpr std::string_view kInvalidConsole = "  Valoare invalida!\n";
constexpr std::string_view kInvalidFile = ": Valoare invalida!\r\n";

// control: bits 0-2 the bytes per read (1 to 128), bit 3 a console buffer of 16 bytes, bit 4 a
// buffer limit of 512 bytes (failure 98), bits 5-7 the fault: none, a console write, a file
// write, the opening refused (not found), read-only, refused (access denied), the cut, the read
// after the input. writeCount: the write at which a write fault strikes.
void runDialogue(std::string_view input, std::uint8_t control, std::uint8_t writeCount) {
    FaultySystem system(std::string(input), std::size_t{1} << (control & 7u));
    const int fault = control >> 5;
    switch (fault) {
        case 1:
            system.consoleWritesLeft = writeCount;
            break;
        case 2:
            system.fileWritesLeft = writeCount;
            break;
        case 3:
            system.memory.openError = ENOENT;
            break;
        case 4:
            system.memory.openError = EACCES;
            break;
        case 5:
            system.memory.openError = EACCES;
            system.memory.readOnlyOpenError = EACCES;
            break;
        case 6:
            system.memory.truncateError = EINVAL;
            break;
        case 7:
            system.memory.inputError = EIO;
            break;
        default:
            break;
    }
    textio::ResultFile resultFile(system);
    textio::RecordWriter writer(system, resultFile);
    textio::ValueReader reader(system, resultFile,
                               (control & 8u) != 0 ? 16 : textio::ConsoleInput::kInitialBufferSize,
                               (control & 16u) != 0 ? 512 : textio::ConsoleInput::kNoBufferLimit);

    int status = -1;
    try {
        dialogue::DialogueDriver(writer, reader).run();
        resultFile.endRun();
    } catch (const os::ProcessExit& exit) {
        status = exit.status;
    }

    const std::string& console = system.memory.output;
    const std::string& error = system.memory.error;
    switch (status) {
        case 0:
        case 24:  // the end of the input
        case 39:  // a failed read
        case 59:  // a value longer than 2049 characters
        case 98:  // the buffer limit
            break;
        case 38:  // a failed write or cut
            require(fault == 1 || fault == 2 || fault == 6);
            break;
        case 29:  // refused as not found, or a base name that begins with a NUL: no name at all
            break;
        case 47:
            require(fault == 4);
            break;
        case 9:
            require(fault == 5);
            break;
        default:
            require(false);
    }
    require(system.memory.openFiles == 0);
    require(system.opens <= 1);

    // One report line for a failure, none for a run that went well.
    if (status == 0) {
        require(error.empty());
    } else {
        std::string start = "realbits: severe (" + std::to_string(status) + "): ";
        require(error.starts_with(start) && error.ends_with("\n") && occurrences(error, "\n") == 1);
    }

    // The result file holds exactly what it was given, in order.
    const auto& files = system.memory.files;
    require(files.size() <= 1);
    const std::string file = files.empty() ? std::string() : files.begin()->second;
    // A run that stopped inside a line (the line of bit groups) had it ended at the close.
    const bool lineLeftOpen = !system.given.empty() && !system.given.ends_with("\n");
    require(file == (lineLeftOpen ? system.given + "\r\n" : system.given));
    require(file.empty() || file.ends_with("\r\n"));
    if (!file.empty()) require(file.starts_with(kTitle));
    // Every record of the file ends with CR LF, every console record with LF alone.
    for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 1)) {
        require(at > 0 && file[at - 1] == '\r');
    }
    if (status == 0) require(file.ends_with(kSeparator.substr(2)) && console.ends_with(kQuestion));

    // Without a failed write, both sinks saw every value: one question per report, one message
    // per rejected value.
    if (status == 0 || status == 24 || status == 39 || status == 59 || status == 98) {
        require(occurrences(console, kQuestion) == occurrences(file, kSeparator));
        require(occurrences(console, kInvalidConsole) == occurrences(file, kInvalidFile));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    runDialogue(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2), data[0],
                data[1]);
    return 0;
}
