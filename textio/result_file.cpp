#include "textio/result_file.h"

#include <cerrno>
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

// The opening's errno, as a failure number.
int openFailureNumber(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return failure::kFileNotFound;
        case EMFILE:
        case ENFILE:
            return failure::kOpenFailure;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return failure::kPermissionDenied;
        case ENXIO:
        case ENODEV:
            return failure::kNoSuchDevice;
        case ENAMETOOLONG:
        case EINVAL:
            return failure::kFileNameError;
        default:
            return failure::kOpenFailure;
    }
}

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
    if (!path.empty() && path.front() == '/') {
        fullPath_ = path;
    } else {
        // The root directory already ends with its slash.
        fullPath_ = system_.currentDirectory();
        if (fullPath_.empty() || fullPath_.back() != '/') fullPath_ += '/';
        fullPath_ += path;
    }

    os::OpenResult opened = system_.openFile(path.c_str(), true);
    bool writable = true;
    if (opened.handle < 0 &&
        (opened.error == EACCES || opened.error == EPERM || opened.error == EROFS)) {
        opened = system_.openFile(path.c_str(), false);
        writable = false;
    }
    if (opened.handle < 0) fatalIoReport(openFailureNumber(opened.error));
    handle_ = opened.handle;
    readOnly_ = !writable;
    truncateOnFirstWrite_ = writable;
}

void ResultFile::write(std::string_view bytes) {
    if (readOnly_) fatalIoReport(failure::kReadOnlyFile);
    if (system_.writeFile(handle_, bytes.data(), bytes.size()) != 0) {
        fatalIoReport(failure::kWriteError);
    }
    if (truncateOnFirstWrite_) {
        if (system_.truncateFile(handle_) != 0) fatalIoReport(failure::kWriteError);
        truncateOnFirstWrite_ = false;
    }
}

void ResultFile::closeAllFiles() {
    if (handle_ < 0) return;
    int handle = handle_;
    handle_ = -1;
    if (system_.closeFile(handle) != 0) fatalIoReport(failure::kWriteError);
}

void ResultFile::fatalIoReport(int number, Unit unit) {
    // The failing file is the result file or the console; closing first keeps the report's
    // order (close the failing file, report, close the others) for either.
    std::string line = fatalReportLine(number, unit);
    line += '\n';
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
