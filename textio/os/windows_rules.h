// What the Windows program decides from Windows' own numbers, kept apart from the calls that give
// them (windows_system.cpp) so that tests on any system can hold it to its rules: which refusals
// of the opening are asked again for reading only, the failure number of an opening that Windows
// refused, the names that Windows takes for its devices, and the stop event of each console
// control event.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "textio/failure.h"
#include "textio/os/stop_event.h"

namespace realbits::os::windows {

// Windows' numbers, as <windows.h> defines them (windows_system.cpp checks that they agree).
namespace code {
inline constexpr unsigned long kFileNotFound = 2;          // ERROR_FILE_NOT_FOUND
inline constexpr unsigned long kPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
inline constexpr unsigned long kTooManyOpenFiles = 4;      // ERROR_TOO_MANY_OPEN_FILES
inline constexpr unsigned long kAccessDenied = 5;          // ERROR_ACCESS_DENIED
inline constexpr unsigned long kInvalidDrive = 15;         // ERROR_INVALID_DRIVE
inline constexpr unsigned long kWriteProtect = 19;         // ERROR_WRITE_PROTECT
inline constexpr unsigned long kSharingViolation = 32;     // ERROR_SHARING_VIOLATION
inline constexpr unsigned long kLockViolation = 33;        // ERROR_LOCK_VIOLATION
inline constexpr unsigned long kInvalidName = 123;         // ERROR_INVALID_NAME
inline constexpr unsigned long kBadPathname = 161;         // ERROR_BAD_PATHNAME
inline constexpr unsigned long kFilenameExcedRange = 206;  // ERROR_FILENAME_EXCED_RANGE
inline constexpr unsigned long kDirectory = 267;           // ERROR_DIRECTORY

inline constexpr unsigned long kCtrlC = 0;         // CTRL_C_EVENT
inline constexpr unsigned long kCtrlBreak = 1;     // CTRL_BREAK_EVENT
inline constexpr unsigned long kCtrlClose = 2;     // CTRL_CLOSE_EVENT
inline constexpr unsigned long kCtrlLogoff = 5;    // CTRL_LOGOFF_EVENT
inline constexpr unsigned long kCtrlShutdown = 6;  // CTRL_SHUTDOWN_EVENT
}  // namespace code

// The folder separators, after the last of which a path's last component begins.
template <class Char>
inline constexpr Char kFolderSeparators[] = {Char('\\'), Char('/'), Char(0)};

// Writing refused (access denied, a write-protected medium): the opening is asked again for
// reading only.
inline bool isAccessRefusal(unsigned long error) {
    return error == code::kAccessDenied || error == code::kWriteProtect;
}

// The failure number of an opening that Windows refused with `error` (GetLastError).
inline int openFailureNumber(unsigned long error) {
    using namespace textio::failure;
    switch (error) {
        case code::kFileNotFound:
        case code::kPathNotFound:
        case code::kInvalidDrive:
            return kFileNotFound;
        case code::kAccessDenied:
        case code::kWriteProtect:
            return kPermissionDenied;
        case code::kInvalidName:
        case code::kBadPathname:
        case code::kFilenameExcedRange:
        case code::kDirectory:
            return kFileNameError;
        default:  // a sharing or lock violation, too many open files and every other refusal
            return kOpenFailure;
    }
}

// Whether `stem`, with the blanks after it dropped, is CON, PRN, AUX, NUL, COM1 to COM9 or LPT1
// to LPT9 (either case, and COM or LPT with a superscript 1, 2 or 3).
template <class Char>
bool isDeviceStem(std::basic_string_view<Char> stem) {
    while (!stem.empty() && stem.back() == Char(' '))
        stem.remove_suffix(1);
    auto upper = [](Char c) { return c >= Char('a') && c <= Char('z') ? Char(c - 'a' + 'A') : c; };
    auto is = [&](std::string_view word) {
        if (stem.size() < word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (upper(stem[i]) != Char(word[i])) return false;
        }
        return true;
    };
    if (stem.size() == 3) return is("CON") || is("PRN") || is("AUX") || is("NUL");
    if (stem.size() != 4 || !(is("COM") || is("LPT"))) return false;
    const Char digit = stem[3];
    return (digit >= Char('1') && digit <= Char('9')) || digit == Char(0xB9) ||
           digit == Char(0xB2) || digit == Char(0xB3);
}

// Whether Windows takes the file name `path` for one of its devices rather than a file: a piece
// of its last component, between its start, a colon (which ends a drive's name and a device's)
// and its end, is a device's name up to its first dot (isDeviceStem). So "LPT1.txt-4.rez",
// "a\con.b-4.rez", "aux:-4.rez", "con:a-4.rez" and "c:nul.x-4.rez" name devices, "con-4.rez" and
// "lpt10.a" do not. `Char` is the character type of the text, UTF-16 on Windows.
template <class Char>
bool isDeviceName(std::basic_string_view<Char> path) {
    const std::size_t start =
        path.find_last_of(std::basic_string_view<Char>(kFolderSeparators<Char>)) + 1;
    std::basic_string_view<Char> rest = path.substr(start);
    for (;;) {
        const std::size_t colon = rest.find(Char(':'));
        const std::basic_string_view<Char> piece = rest.substr(0, colon);
        if (isDeviceStem(piece.substr(0, piece.find(Char('.'))))) return true;
        if (colon == std::basic_string_view<Char>::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// The stop event of a console control event; none for the others, which are left to Windows.
inline std::optional<StopEvent> stopEventOf(unsigned long controlType) {
    switch (controlType) {
        case code::kCtrlC:
            return StopEvent::ControlC;
        case code::kCtrlBreak:
            return StopEvent::ControlBreak;
        case code::kCtrlClose:
        case code::kCtrlLogoff:
        case code::kCtrlShutdown:
            return StopEvent::WindowClose;
        default:
            return std::nullopt;
    }
}

}  // namespace realbits::os::windows
