/*
 * Cuts the byte stream of the standard input into records inside one reusable buffer. The
 * unconsumed bytes lie between start_ and end_; nextRecord searches them for a line feed and,
 * finding none, compacts, grows if full, and reads more. A record is a view into that buffer, so
 * it holds only until the next call.
 */
#include "textio/console_input.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textio/failure.h"

namespace realbits::textio {

ConsoleInput::ConsoleInput(os::System& system, std::size_t initialSize, std::size_t sizeLimit)
    : system_(system), initialSize_(initialSize < 16 ? 16 : initialSize), sizeLimit_(sizeLimit) {}

ConsoleInput::~ConsoleInput() {
    std::free(buffer_);
}

bool ConsoleInput::grow() {
    std::size_t capacity = capacity_ == 0 ? initialSize_ : capacity_ * 2;
    // A doubling that overflows wraps to a smaller number, which the first test catches.
    if (capacity < capacity_ || capacity > sizeLimit_) return false;
    // On failure realloc leaves the old block intact, so buffer_ keeps its bytes and its owner.
    void* grown = std::realloc(buffer_, capacity);
    if (grown == nullptr) return false;
    buffer_ = static_cast<char*>(grown);
    capacity_ = capacity;
    return true;
}

// Moves the unconsumed bytes to the front, and gives back the memory of a long line once it has
// been consumed.
void ConsoleInput::compact() {
    std::size_t rest = end_ - start_;
    if (start_ > 0) {
        std::memmove(buffer_, buffer_ + start_, rest);
        start_ = 0;
        end_ = rest;
    }
    // Shrinking only when the rest is below the initial size loses no bytes and leaves room to
    // read.
    if (capacity_ > initialSize_ && rest < initialSize_) {
        if (void* shrunk = std::realloc(buffer_, initialSize_)) {
            buffer_ = static_cast<char*>(shrunk);
            capacity_ = initialSize_;
        }
    }
}

int ConsoleInput::nextRecord() {
    record_ = {};
    if (capacity_ > initialSize_ && end_ - start_ < initialSize_) compact();
    for (;;) {
        const char* lineFeed = nullptr;
        if (start_ + scanned_ < end_) {
            lineFeed = static_cast<const char*>(
                std::memchr(buffer_ + start_ + scanned_, '\n', end_ - start_ - scanned_));
        }
        bool atEnd = false;
        std::size_t length;
        if (lineFeed != nullptr) {
            length = static_cast<std::size_t>(lineFeed - (buffer_ + start_));
        } else {
            // Counted from start_, this stays right when the bytes move.
            scanned_ = end_ - start_;
            if (start_ > 0 || capacity_ > initialSize_) compact();
            // Also makes the first allocation (0 == 0), and keeps the read size above zero.
            if (end_ == capacity_ && !grow()) return failure::kOutOfMemory;
            os::ReadResult got = system_.readInput(buffer_ + end_, capacity_ - end_);
            if (got.count > 0) {
                end_ += static_cast<std::size_t>(got.count);
                continue;
            }
            // A broken pipe on the standard input is its end, like a read of no bytes.
            if (got.count < 0 && got.error != EPIPE) return failure::kReadError;
            if (start_ == end_) return -1;
            atEnd = true;  // a last line without line feed
            length = end_ - start_;
        }
        const char* begin = buffer_ + start_;
        // Consumes the line feed too: "ab\r\n" advances start_ by 4, while the record becomes
        // "ab".
        start_ += length + (atEnd ? 0 : 1);
        scanned_ = 0;
        if (!atEnd && length > 0 && begin[length - 1] == '\r') --length;
        if (length == 1 && begin[0] == '\x1a') return -1;  // Ctrl+Z: the end of input
        record_ = std::string_view(begin, length);
        return 0;
    }
}

}  // namespace realbits::textio
