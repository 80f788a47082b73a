/*
 * Plays the host's part with strings: reads hand out slices of the input, and each handle leads by
 * its path to the content in files, so two handles on one name share the bytes but keep their own
 * positions. File writes pass through reach, which can set off the one planned happening: a fault
 * that later calls return, or a stop. A stop runs stopProcess at once, or waits in heldStop_ while
 * a write and its cut are under way, or for good after holdStopEvents.
 */
#include "textio/os/memory_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "textio/failure.h"
#include "textio/os/posix_rules.h"

namespace realbits::os {

// A chunk of 0 would make each read look like the end of input, so at least 1 is taken.
MemorySystem::MemorySystem(std::string input, std::size_t readChunk)
    : input_(std::move(input)), readChunk_(std::max<std::size_t>(readChunk, 1)) {}

ReadResult MemorySystem::readInput(char* buffer, std::size_t size) {
    std::size_t n = std::min({size, readChunk_, input_.size() - inputPosition_});
    if (n == 0 && size > 0 && inputError != 0) return {-1, inputError};
    std::memcpy(buffer, input_.data() + inputPosition_, n);
    inputPosition_ += n;
    return {static_cast<long>(n), 0};
}

int MemorySystem::writeOutput(const char* data, std::size_t size) {
    if (outputError != 0) return outputError;
    output.append(data, size);
    return 0;
}

void MemorySystem::writeError(std::string_view text) {
    error.append(text);
    reach(Moment::Kind::AfterErrorWrite, nullptr);
}

std::string MemorySystem::fullPath(const std::string& name) {
    return posix::fullPath(directory, name);
}

FileOpening MemorySystem::openResultFile(const std::string& name) {
    int refusal = name.empty() ? ENOENT : openError;
    bool writable = true;
    // A refusal for lack of access is tried again as a read-only open, which can still give a
    // handle; writeBytes then answers EBADF for it.
    if (refusal != 0 && posix::isAccessRefusal(refusal)) {
        refusal = readOnlyOpenError;
        writable = false;
    }
    if (refusal != 0) return {-1, posix::openFailureNumber(refusal), false};
    if (heldByAnotherRun.count(name) != 0) return {-1, textio::failure::kOpenFailure, false};
    int handle = nextHandle_++;
    handles_[handle] = OpenFile{name, 0, writable};
    files.try_emplace(name);
    ++openFiles;
    return {handle, 0, !writable};
}

int MemorySystem::writeFile(int handle, const char* data, std::size_t size) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EBADF;
    reach(Moment::Kind::BeforeFileWrite, &files[it->second.path]);
    return writeBytes(it->second, data, size);
}

int MemorySystem::writeFileAndCut(int handle, const char* data, std::size_t size) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EBADF;
    reach(Moment::Kind::BeforeFileWrite, &files[it->second.path]);
    // From here a stop waits until the cut is done; one that came at BeforeFileWrite has already
    // struck, with the file untouched.
    ++holdDepth_;
    // A write that fails leaves the file cut where it began, as a cut that follows it would.
    int failed = writeBytes(it->second, data, size);
    if (failed == 0 && truncateError != 0) {
        failed = truncateError;
    } else {
        files[it->second.path].resize(it->second.position);
    }
    --holdDepth_;
    deliverHeldStop();
    return failed;
}

int MemorySystem::writeBytes(OpenFile& file, const char* data, std::size_t size) {
    if (!file.writable) return EBADF;
    if (fileWriteError != 0) return fileWriteError;
    std::string& content = files[file.path];
    // Writing 3 bytes at position 4 of a 10-byte file keeps its length; 8 bytes make it grow to 12
    // first, so that replace overwrites and never inserts.
    if (content.size() < file.position + size) content.resize(file.position + size);
    content.replace(file.position, size, data, size);
    file.position += size;
    reach(Moment::Kind::AfterFileWrite, &content);
    return 0;
}

int MemorySystem::closeFile(int handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EBADF;
    endOpenLine(it->second);
    handles_.erase(it);
    --openFiles;
    return 0;
}

void MemorySystem::exitProcess(int status) {
    throw ProcessExit{status};
}

void MemorySystem::reach(Moment::Kind kind, const std::string* file) {
    if (!happening || happened_ || happening->at.kind != kind) return;
    const std::string& ending = happening->at.fileEndsWith;
    if (!ending.empty() && (file == nullptr || !file->ends_with(ending))) return;
    // This mark and the faults are set before arrive, because a stop throws out of this method,
    // and endOpenLine looks at fileWriteError when files are closed.
    happened_ = true;
    if (happening->outputError != 0) outputError = happening->outputError;
    if (happening->fileWriteError != 0) fileWriteError = happening->fileWriteError;
    if (happening->stop) arrive(*happening->stop);
}

void MemorySystem::arrive(StopEvent event) {
    if (holdDepth_ > 0 || heldForGood_) {
        // The first stop held wins; a later one is dropped.
        if (!heldStop_) heldStop_ = event;
        return;
    }
    stopProcess(*this, event);
}

void MemorySystem::deliverHeldStop() {
    if (holdDepth_ > 0 || heldForGood_ || !heldStop_) return;
    StopEvent event = *heldStop_;
    heldStop_.reset();
    stopProcess(*this, event);
}

// As the host: the bytes written reach the file's end and their last one is not a line feed.
// Where the line end cannot be written, the file is cut back to the end of its last whole line.
void MemorySystem::endOpenLine(OpenFile& file) {
    std::string& content = files[file.path];
    if (!file.writable || file.position == 0 || file.position != content.size()) return;
    if (content.back() == '\n') return;
    if (fileWriteError != 0) {
        // A whole line of 5 bytes followed by 3 bytes of an open one is cut from 8 to 5; with no
        // line feed the file is emptied.
        std::size_t lineEnd = content.rfind('\n');
        content.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    } else {
        content.append(kFileLineEnd);
    }
    file.position = content.size();
}

void MemorySystem::closeEveryFile() {
    for (auto& [handle, file] : handles_)
        endOpenLine(file);
    openFiles -= static_cast<int>(handles_.size());
    handles_.clear();
}

}  // namespace realbits::os
