// The records of the standard input: the bytes up to each line feed (a carriage return directly
// before it dropped), a last line without line feed, and a record of the single byte 26 (Ctrl+Z)
// taken as the end of input. Lines of any length are read whole; the buffer grows by doubling
// and shrinks again after a long line.
#pragma once

#include <cstddef>
#include <string_view>

#include "textio/os/system.h"

namespace realbits::textio {

class ConsoleInput {
  public:
    static constexpr std::size_t kInitialBufferSize = 65536;
    static constexpr std::size_t kNoBufferLimit = static_cast<std::size_t>(-1);

    // The buffer starts at `initialSize` bytes and doubles while a line does not fit; a line that
    // would need more than `sizeLimit` bytes is failure 98, as when memory runs out.
    explicit ConsoleInput(os::System& system, std::size_t initialSize = kInitialBufferSize,
                          std::size_t sizeLimit = kNoBufferLimit);
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // Drops the current record and reads the next one: 0 when there is one, -1 at the end of
    // input, 39 when the operating system's read failed, 98 when the buffer cannot grow. The end
    // of input is not remembered: the next call asks the operating system again.
    int nextRecord();
    std::string_view record() const { return record_; }

  private:
    bool grow();
    void compact();

    os::System& system_;
    std::size_t initialSize_;
    std::size_t sizeLimit_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t start_ = 0;    // first byte not yet consumed
    std::size_t end_ = 0;      // end of the bytes read
    std::size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
    std::string_view record_;
};

}  // namespace realbits::textio
