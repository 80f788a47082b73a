// Failure numbers of the input and output statements, and the units that the fatal report names.
#pragma once

#include <string_view>

namespace realbits::textio {

namespace failure {
inline constexpr int kPermissionDenied = 9;
inline constexpr int kEndOfFile = 24;
inline constexpr int kFileNotFound = 29;
inline constexpr int kOpenFailure = 30;
inline constexpr int kWriteError = 38;
inline constexpr int kReadError = 39;
inline constexpr int kNoSuchDevice = 42;
inline constexpr int kFileNameError = 43;
inline constexpr int kReadOnlyFile = 47;
inline constexpr int kSyntaxError = 59;
inline constexpr int kTypeMismatch = 61;
inline constexpr int kConversionError = 64;
inline constexpr int kFormatExpression = 68;
inline constexpr int kOutOfMemory = 98;
}  // namespace failure

// The message of a failure number, with "%d" for the unit and "%s" for the file name.
std::string_view failureMessage(int number);

// The units as the fatal report names them.
struct Unit {
    int number;
    std::string_view fileName;
};
inline constexpr Unit kConsoleInput{-4, "CONIN$"};
inline constexpr Unit kConsoleOutput{-1, "CONOUT$"};
inline constexpr int kResultFileUnit = 1;

}  // namespace realbits::textio
