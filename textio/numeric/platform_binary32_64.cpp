// binary32 and binary64 conversions: the standard library's std::to_chars and std::from_chars where
// it has them for floating point, the C library's printf and strtof/strtod (correctly rounded in
// the C libraries the program is built with) where it does not.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "textio/numeric/numeric.h"
#include "textio/numeric/platform.h"
#include "textio/numeric/printed_length.h"

#if defined(REALBITS_HAVE_FLOAT_CHARCONV)
#include <charconv>
#include <system_error>
#endif

namespace realbits::numeric {
namespace {

// A NUL-terminated copy of a text, on the stack when it is short.
class CText {
  public:
    explicit CText(std::string_view text) {
        if (text.size() < sizeof local_) {
            text.copy(local_, text.size());
            local_[text.size()] = '\0';
            data_ = local_;
        } else {
            heap_.assign(text);
            data_ = heap_.c_str();
        }
    }
    const char* c_str() const { return data_; }

  private:
    char local_[256];
    std::string heap_;
    const char* data_;
};

void fromCLibrary(std::string_view text, float& result) {
    result = std::strtof(CText(text).c_str(), nullptr);
}
void fromCLibrary(std::string_view text, double& result) {
    result = std::strtod(CText(text).c_str(), nullptr);
}

template <class T>
T fromDecimal(std::string_view text) {
    T result{};
#if defined(REALBITS_HAVE_FLOAT_CHARCONV)
    auto converted =
        std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::general);
    // Out of range leaves the result as it was: the C library gives the infinity or the zero.
    if (converted.ec == std::errc()) return result;
#endif
    fromCLibrary(text, result);
    return result;
}

template <class T>
std::size_t toText(T x, bool scientificForm, int digits, char* buffer, std::size_t size) {
#if defined(REALBITS_HAVE_FLOAT_CHARCONV)
    auto result = std::to_chars(
        buffer, buffer + size - 1, std::fabs(x),
        scientificForm ? std::chars_format::scientific : std::chars_format::fixed, digits);
    if (result.ec != std::errc()) return 0;
    *result.ptr = '\0';
    return static_cast<std::size_t>(result.ptr - buffer);
#else
    return printedLength(std::snprintf(buffer, size, scientificForm ? "%.*e" : "%.*f", digits,
                                       static_cast<double>(std::fabs(x))),
                         size);
#endif
}

}  // namespace

void decimalToBinary(std::string_view text, float& result) {
    result = fromDecimal<float>(text);
}
void decimalToBinary(std::string_view text, double& result) {
    result = fromDecimal<double>(text);
}

std::size_t scientific(float x, int precision, char* buffer, std::size_t size) {
    return toText(x, true, precision, buffer, size);
}
std::size_t scientific(double x, int precision, char* buffer, std::size_t size) {
    return toText(x, true, precision, buffer, size);
}
std::size_t fixed(float x, int places, char* buffer, std::size_t size) {
    return toText(x, false, places, buffer, size);
}
std::size_t fixed(double x, int places, char* buffer, std::size_t size) {
    return toText(x, false, places, buffer, size);
}

}  // namespace realbits::numeric
