#include "textio/os/memory_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace realbits::os {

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
}

OpenResult MemorySystem::openFile(const char* path, bool writeAccess) {
    if (*path == '\0') return {-1, ENOENT};
    if (int refusal = writeAccess ? openError : readOnlyOpenError; refusal != 0) {
        return {-1, refusal};
    }
    int handle = nextHandle_++;
    handles_[handle] = OpenFile{path, 0, writeAccess};
    files.try_emplace(path);
    ++openFiles;
    return {handle, 0};
}

int MemorySystem::writeFile(int handle, const char* data, std::size_t size) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EBADF;
    if (!it->second.writable) return EBADF;
    if (fileWriteError != 0) return fileWriteError;
    std::string& content = files[it->second.path];
    std::size_t& position = it->second.position;
    if (content.size() < position + size) content.resize(position + size);
    content.replace(position, size, data, size);
    position += size;
    return 0;
}

int MemorySystem::truncateFile(int handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return EBADF;
    if (truncateError != 0) return truncateError;
    files[it->second.path].resize(it->second.position);
    return 0;
}

int MemorySystem::closeFile(int handle) {
    if (handles_.erase(handle) == 0) return EBADF;
    --openFiles;
    return 0;
}

void MemorySystem::exitProcess(int status) {
    throw ProcessExit{status};
}

}  // namespace realbits::os
