#include "textio/result_file.h"

#include <cstdlib>
#include <string>

namespace realbits::textio {

std::string_view failureMessage(int number) {
    switch (number) {
        case failure::kPermissionDenied:
            return "permission to access file denied, unit %d, file %s";
        case failure::kEndOfFile:
            return "end-of-file during read, unit %d, file %s";
        case failure::kFileNotFound:
            return "file not found, unit %d, file %s";
        case failure::kOpenFailure:
            return "open failure, unit %d, file %s";
        case failure::kWriteError:
            return "error during write, unit %d, file %s";
        case failure::kReadError:
            return "error during read, unit %d, file %s";
        case failure::kNoSuchDevice:
            return "no such device, unit %d, file %s";
        case failure::kFileNameError:
            return "file name specification error, unit %d, file %s";
        case failure::kReadOnlyFile:
            return "write to READONLY file, unit %d, file %s";
        case failure::kSyntaxError:
            return "list-directed I/O syntax error, unit %d, file %s";
        case failure::kTypeMismatch:
            return "format/variable-type mismatch, unit %d, file %s";
        case failure::kConversionError:
            return "input conversion error, unit %d, file %s";
        case failure::kFormatExpression:
            return "variable format expression value error, unit %d, file %s";
        case failure::kOutOfMemory:
            return "cannot allocate memory for the file buffer - out of memory, unit %d, file %s";
        default:
            return "unexpected failure, unit %d, file %s";
    }
}

std::string fatalReportLine(int number, Unit unit) {
    std::string line = "realbits: severe (" + std::to_string(number) + "): ";
    std::string_view message = failureMessage(number);
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 'd') {
            line += std::to_string(unit.number);
            ++i;
        } else if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's') {
            line += unit.fileName;
            ++i;
        } else {
            line += message[i];
        }
    }
    return line;
}

namespace {

// The name as the file system sees it: leading blanks and trailing blanks and NULs dropped, and
// a NUL inside ending it.
std::string trimmedName(std::string_view name) {
    std::size_t begin = name.find_first_not_of(' ');
    if (begin == std::string_view::npos) return {};
    std::size_t end = name.find_last_not_of(std::string_view(" \0", 2));
    std::string trimmed(name.substr(begin, end + 1 - begin));
    if (std::size_t nul = trimmed.find('\0'); nul != std::string::npos) trimmed.resize(nul);
    return trimmed;
}

}  // namespace

void ResultFile::openResultFile(std::string_view name) {
    std::string path = trimmedName(name);
    fullPath_ = system_.fullPath(path);
    os::FileOpening opened = system_.openResultFile(path);
    if (opened.handle < 0) fatalIoReport(opened.failure);
    handle_ = opened.handle;
    readOnly_ = opened.readOnly;
    truncateOnFirstWrite_ = !opened.readOnly;
}

void ResultFile::writeFirstOrRefused(std::string_view bytes) {
    if (readOnly_) fatalIoReport(failure::kReadOnlyFile);
    // The first record and the cut after it are one step: a stop cannot come between them and
    // leave an earlier run's tail behind this run's first record.
    int error = truncateOnFirstWrite_ ? system_.writeFileAndCut(handle_, bytes.data(), bytes.size())
                                      : system_.writeFile(handle_, bytes.data(), bytes.size());
    if (error != 0) fatalIoReport(failure::kWriteError);
    truncateOnFirstWrite_ = false;
}

void ResultFile::closeAllFiles() {
    if (handle_ < 0) return;
    int handle = handle_;
    handle_ = -1;
    if (system_.closeFile(handle) != 0) fatalIoReport(failure::kWriteError);
}

void ResultFile::fatalIoReport(int number, Unit unit) {
    // The report is the last word: a stop event from here on changes neither its line nor the
    // exit status.
    system_.holdStopEvents();
    // The failing file is the result file or the console; closing first keeps the report's
    // order (close the failing file, report, close the others) for either.
    std::string line = fatalReportLine(number, unit);
    line += system_.consoleLineEnd();
    int handle = handle_;
    handle_ = -1;
    if (handle >= 0) (void)system_.closeFile(handle);
    system_.writeError(line);
    system_.exitProcess(number);
    std::abort();  // exitProcess does not return
}

void ResultFile::endRun() {
    closeAllFiles();
    system_.exitProcess(0);
    std::abort();  // exitProcess does not return
}

}  // namespace realbits::textio
