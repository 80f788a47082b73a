// The result file (unit 1), the fatal I/O report and the end of the run.
#pragma once

#include <string>
#include <string_view>

#include "textio/failure.h"
#include "textio/os/system.h"

namespace realbits::textio {

class ResultFile {
  public:
    explicit ResultFile(os::System& system) : system_(system) {}
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // Opens the file named by the blank-padded `name` (status "unknown", form "formatted"): for
    // reading and writing, or for reading only when writing is refused, and for this run alone.
    // A failure is fatal.
    void openResultFile(std::string_view name);

    // Hands the bytes of one or more whole records to the operating system. The first write cuts
    // the file after it, so nothing of an earlier run survives. A failure is fatal.
    void write(std::string_view bytes) {
        if (readOnly_ || truncateOnFirstWrite_) return writeFirstOrRefused(bytes);
        if (system_.writeFile(handle_, bytes.data(), bytes.size()) != 0) {
            fatalIoReport(failure::kWriteError);
        }
    }

    // Closes every open file.
    void closeAllFiles();

    // Writes the fatal report line for the failure and unit, closes every file (a last line left
    // open is ended first) and ends the process with the failure number as its exit status. From
    // its start on, no stop event changes the line or the status.
    [[noreturn]] void fatalIoReport(int number, Unit unit);
    [[noreturn]] void fatalIoReport(int number) { fatalIoReport(number, unit()); }

    // The end of a run that went well: every file closed, exit status 0.
    [[noreturn]] void endRun();

    bool isOpen() const { return handle_ >= 0; }
    bool isReadOnly() const { return readOnly_; }
    // The result file as the fatal report names it.
    Unit unit() const { return {kResultFileUnit, fullPath_}; }
    os::System& system() { return system_; }

  private:
    // The first write, with its cut, or one to a file open for reading only.
    void writeFirstOrRefused(std::string_view bytes);

    os::System& system_;
    int handle_ = -1;
    bool readOnly_ = false;
    bool truncateOnFirstWrite_ = false;
    std::string fullPath_;
};

// The fatal report line, without its line end.
std::string fatalReportLine(int number, Unit unit);

}  // namespace realbits::textio
