// Texts that several end-to-end tests expect, written out by hand once: the dialogue's console
// texts, the result file's header for kind 4 and the report of the REAL(4) value 1.5, how the
// fatal report names a file of the test's directory, and what a stop may leave in a file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/program_run.h"

namespace realbits::testing {

inline std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}
inline std::string zeros(std::size_t n) {
    return std::string(n, '0');
}
inline std::string dashes(std::size_t n) {
    return std::string(n, '-');
}

// The console (LF line ends; the answers are not echoed when the input is a pipe).
inline const std::string kKindPrompt = " REAL(kind). Introdu \"kind\" (4;8;16): ";
inline const std::string kKindFallback = "  \"kind\" invalid!\n  S-a luat kind =4.\n";
inline const std::string kNamePrompt = " Introdu C (<=8 char): ";
inline const std::string kNamePart = "\n Nume fisier de iesire = \"C-kind.rez\"\n" + kNamePrompt;
inline const std::string kRange4 =
    " xmax:  3.403E+38\n xmin:  1.175E-38      1.401E-45 (denormal)\n\n";
inline const std::string kValuePrompt = " Introdu x: ";
inline const std::string kQuestion = "\n\n Alt \"x\" (Y,y,/char): ";
// The console up to the first x prompt, kind 4.
inline const std::string kConsoleStart4 = kKindPrompt + kNamePart + kRange4 + kValuePrompt;

// The result file (CR LF line ends).
inline const std::string kTitle = " Reprezentarea numerelor reale\r\n";
// The header for kind 4: title, type line, range lines and legend.
inline const std::string kHeader4 = kTitle +
                                    " Tipul: REAL(4)\r\n"
                                    "\r\n"
                                    " xmax:  3.403E+38" +
                                    blanks(31) + "Emax = 127\r\n" +
                                    " xmin:  1.175E-38      1.401E-45 (denormal)" + blanks(5) +
                                    "Emin =-126\r\n"
                                    "\r\n"
                                    "\r\n"
                                    " bx: reprezentarea in format\r\n"
                                    "  S: bit de semn\r\n"
                                    "Exp: camp exponent\r\n"
                                    "  T: camp semnificand\r\n"
                                    "\r\n"
                                    "iT = T ca intreg\r\n"
                                    "\r\n"
                                    "E_stocat  = exponentul cu deplasare; E = exponent;\r\n"
                                    "Sig = semnificand;\r\n"
                                    "(Fr = fractia in model)\r\n" +
                                    dashes(63) + "\r\n\r\n";
// The report of the REAL(4) value 1.5 (3FC00000).
inline const std::string kReport15 =
    "x: 1.500000E+00\r\n"
    "bx:00111111 11000000 00000000 00000000 \r\n"
    "  S:0\r\n"
    "Exp:01111111\r\n"
    "  T:1" +
    zeros(22) +
    "  (1-23)\r\n"
    "iT:4194304\r\n"
    "\r\n"
    "E_stocat = 127;  E =0;\r\n"
    "Sig = 1.5000000;\r\n"
    "(Fr = 0.75000000)\r\n" +
    dashes(50) + "\r\n";
// The list-directed record with no items between two reports.
inline const std::string kBetweenReports = " \r\n";

inline const std::string kEndOfInput =
    "realbits: severe (24): end-of-file during read, unit -4, file CONIN$\n";

// The lines of the console's stop events.
inline const std::string kControlCLine =
    "realbits: error (200): program aborting due to control-C event\n";
inline const std::string kControlBreakLine =
    "realbits: error (200): program aborting due to control-BREAK event\n";
inline const std::string kWindowCloseLine =
    "realbits: error (200): program aborting due to window-CLOSE event\n";

// How the program names a file of the directory in its messages.
inline std::string fullPath(const TempDir& dir, const std::string& name) {
    return programPath(std::filesystem::canonical(dir.path()).string() + "/" + name);
}

inline std::set<std::string> filesIn(const TempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What a stop at some moment of a run left in its result file (`kept`), against the file of the
// same run without the stop (`whole`).
struct StoppedFile {
    // A prefix of `whole` made of whole lines, or nothing: a line of bit groups that the stop
    // found open has been ended with CR LF.
    bool whole = false;
    bool endedOpenLine = false;  // the stop ended a line of bit groups
};
inline StoppedFile stoppedFile(const std::string& kept, const std::string& whole) {
    StoppedFile file;
    std::string written = kept;
    if (!whole.starts_with(kept) && kept.ends_with("\r\n")) {
        written.resize(kept.size() - 2);
        // The line "bx:" and the groups, or for REAL(16) its second line: three blanks and the
        // groups.
        const std::string last = written.substr(written.rfind('\n') + 1);
        file.endedOpenLine =
            !written.ends_with("\n") && (last.starts_with("bx:") || last.starts_with("   "));
    }
    file.whole = whole.starts_with(written) &&
                 (written.empty() || file.endedOpenLine || written.ends_with("\r\n"));
    return file;
}

// A fatal report: its line on the error output and its number as the exit status.
inline void expectFailure(const RunResult& result, int number, const std::string& errorLine) {
    EXPECT_EQ(result.err, errorLine);
    EXPECT_EQ(result.exitStatus, number);
    EXPECT_EQ(result.signal, 0);
}

}  // namespace realbits::testing
