// What the numeric module's printf-style conversions give back as their length.
#pragma once

#include <cstddef>

namespace realbits::numeric {

// The length of the text a printf-style call wrote into a buffer of `size` bytes, or 0 where it
// failed or the text (with its NUL) did not fit.
inline std::size_t printedLength(int length, std::size_t size) {
    return length < 0 || static_cast<std::size_t>(length) >= size
               ? 0
               : static_cast<std::size_t>(length);
}

}  // namespace realbits::numeric
