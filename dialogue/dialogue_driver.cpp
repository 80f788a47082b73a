/*
 * Runs a console session that turns typed numbers into reports. The kind is settled first, because
 * the file name, the type line, the range summary and the parsing of each value depend on it. The
 * result file is opened next, before the title and type line are written to it. The loop then
 * reads a value, parses it, reports it and asks whether to go on; a rejected value is noted on the
 * console and in the result file.
 */
#include "dialogue/dialogue_driver.h"

#include "dialogue/range_summary.h"
#include "report/kinds.h"
#include "report/representation_report.h"

namespace realbits::dialogue {
namespace {

using textio::Layout;
using textio::Sink;

// The backslash holds back the line end, so the answer is typed on the same line as the prompt.
const Layout kOpenPrompt("(a,\\)");
const Layout kEmptyLineThenText("(/,a)");
const Layout kDigit("(I1)");
const Layout kLine("(a)");
const Layout kLineThenEmpty("(a,/)");
const Layout kInvalidValue("(a,a,/)");
const Layout kQuestion("(//,a,\\)");

constexpr std::string_view kKindPrompt = " REAL(kind). Introdu \"kind\" (4;8;16): ";
constexpr std::string_view kInvalidKind = " \"kind\" invalid!";
constexpr std::string_view kKindTaken = " S-a luat kind =4.";
constexpr std::string_view kNamePattern = " Nume fisier de iesire = \"C-kind.rez\"";
constexpr std::string_view kNamePrompt = " Introdu C (<=8 char): ";
constexpr std::string_view kDefaultName = "x";
constexpr std::string_view kTitle = " Reprezentarea numerelor reale";
constexpr std::string_view kValuePrompt = " Introdu x: ";
constexpr std::string_view kInvalidValueConsole = " Valoare invalida!";
constexpr std::string_view kInvalidValueStart = " x = ";
constexpr std::string_view kInvalidValueEnd = ": Valoare invalida!";
constexpr std::string_view kAnotherValue = " Alt \"x\" (Y,y,/char): ";

// The kind taken when the answer is not one.
constexpr std::int32_t kFallbackKind = 4;
// The kind whose number is written whole in the file name and the type line; the others are
// written as the digit of an internal write.
constexpr std::int32_t kTwoDigitKind = 16;

constexpr std::size_t kNameLength = 8;
constexpr std::size_t kFileNameLength = 100;

// Trailing blanks removed; leading blanks stay.
std::string_view trimmed(std::string_view text) {
    // Text that is empty or all blanks has no last non-blank character and gives an empty view.
    // The view points into the caller's text, so it must not outlive it.
    std::size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

void DialogueDriver::run() {
    // 1. The kind.
    std::int32_t kind = 0;
    writer_.writeFormatted(Sink::Console, kOpenPrompt, {kKindPrompt});
    textio::ReadStatus status = reader_.readFreeInteger(kind);
    // A failed read and a number that is not a kind end the same way: kind 4 is taken and the
    // question is not repeated.
    if (status != 0 || !report::isKind(kind)) {
        kind = kFallbackKind;
        writer_.writeListDirected(Sink::Console, {kInvalidKind});
        writer_.writeListDirected(Sink::Console, {kKindTaken});
    }

    // 2. The base name.
    writer_.writeFormatted(Sink::Console, kEmptyLineThenText, {kNamePattern});
    writer_.writeFormatted(Sink::Console, kOpenPrompt, {kNamePrompt});
    std::string C;
    reader_.readFixedText(kNameLength, C);

    // 3. The result file.
    std::string kindDigit(1, ' ');
    std::string fileNameEnd;
    std::string typeLine;
    // I1 has room for one digit, so 16 is spelled out. Kind 8 gives "-8.rez" and " Tipul:
    // REAL(8)".
    if (kind == kTwoDigitKind) {
        fileNameEnd = "-16.rez";
        typeLine = " Tipul: REAL(16)";
    } else {
        writer_.writeInternal(kindDigit, kDigit, {kind});
        fileNameEnd = "-" + kindDigit + ".rez";
        typeLine = " Tipul: REAL(" + kindDigit + ")";
    }
    // A blank name becomes "x" padded to eight characters; with kind 4 the file is "x-4.rez".
    if (trimmed(C).empty()) {
        C = std::string(kDefaultName) + std::string(kNameLength - kDefaultName.size(), ' ');
    }
    // The padding goes before the suffix is joined, otherwise blanks would stand inside the name.
    // The finished name is padded again, to 100 characters.
    std::string resultFileName(trimmed(C));
    resultFileName += fileNameEnd;
    resultFileName.resize(kFileNameLength, ' ');
    writer_.resultFile().openResultFile(resultFileName);

    // 4. The header.
    writer_.writeFormatted(Sink::ResultFile, kLine, {kTitle});
    writer_.writeFormatted(Sink::ResultFile, kLineThenEmpty, {typeLine});
    // Only the variable of the chosen kind is given to the parser; the other two stay 1, though
    // the report receives all three.
    float x4 = 1.0f;
    double x8 = 1.0;
    real16 x16 = 1;
    RangeSummary(writer_).write(kind);

    // 5. The values. xText keeps the whole first value of each answer; before the first answer
    // it holds 20 NUL characters.
    report::RepresentationReport report(writer_);
    std::string xText(20, '\0');
    std::string answer;
    for (;;) {
        writer_.writeFormatted(Sink::Console, kOpenPrompt, {kValuePrompt});
        reader_.readFreeText(xText);
        status = report::withKind(kind, [&](auto k) {
            return textio::parseFreeReal(xText, report::valueOfKind<decltype(k)>(x4, x8, x16));
        });
        // Only a positive status rejects the input. A negative one goes on to the report as zero
        // does, with the variable as the parser left it.
        if (status > 0) {
            writer_.writeListDirected(Sink::Console, {kInvalidValueConsole});
            std::string rejected(kInvalidValueStart);
            rejected += trimmed(xText);
            writer_.writeFormatted(Sink::ResultFile, kInvalidValue, {rejected, kInvalidValueEnd});
            // Back to the value prompt, skipping the question about another value.
            continue;
        }
        report.write(kind, x4, x8, x16);
        writer_.writeFormatted(Sink::Console, kQuestion, {kAnotherValue});
        reader_.readFixedText(1, answer);
        if (answer != "Y" && answer != "y") return;
        writer_.writeListDirected(Sink::ResultFile, {});
    }
}

}  // namespace realbits::dialogue
