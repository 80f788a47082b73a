// The compact form of a captured run's calls, which the floor replays: per call its kind,
// descriptor and size; an open's path follows its record. A fallback record notes a call of the
// C library's own binary128 conversions (strtof128, strfromf128), which the program takes only as
// a last resort; the floor skips it.
#pragma once

#include <cstdint>

namespace realbits::bench {

enum class CallKind : std::uint8_t { Read, Write, Open, Seek, Truncate, Close, Fallback };

struct CallRecord {
    CallKind kind;
    std::int8_t fd;
    std::uint16_t pathLength;
    std::int32_t flags;
    std::int64_t size;  // bytes asked for (read) or written (write); the length cut to (truncate)
};

}  // namespace realbits::bench
