/*
 * Writes the numeric limits of one kind to the console and the result file, then a legend to the
 * result file only. The run-time kind is turned into a type once, and that type supplies the
 * layouts, limits and wording to both steps.
 */
#include "dialogue/range_summary.h"

#include "report/kinds.h"

namespace realbits::dialogue {
namespace {

using textio::Layout;
using textio::Sink;

const Layout kLegendStart("(/,a)");
const Layout kLegendLine("(a)");
const Layout kLegendLineThenEmpty("(a,/)");
const Layout kLegendEmptyThenLine("(/, a)");
// The slash between the two texts ends the first line, so one call writes two lines.
const Layout kLegendTwoLines("(a, /,a)");

constexpr std::string_view kLegendSeparator =
    "---------------------------------------------------------------";

}  // namespace

// The range lines come before the legend in the result file, so the order of the two calls
// matters.
void RangeSummary::write(std::int32_t kind) {
    report::withKind(kind, [&](auto k) {
        rangeLines<decltype(k)>();
        legend<decltype(k)>();
    });
}

template <class K>
void RangeSummary::rangeLines() {
    const report::KindLayout& layout = K::layout;
    const report::RangeLayouts& layouts = K::range;
    // One set of limits serves both outputs, so console and file show the same values. The file
    // lines add Emax and Emin, and each list must follow the order of the fields in its layout.
    const auto [xmax, xmin, xminSub] = report::rangeOf<K>();
    writer_.writeFormatted(Sink::Console, layouts.consoleXmax, {" xmax:", xmax});
    writer_.writeFormatted(Sink::Console, layouts.consoleXmin,
                           {" xmin:", xmin, xminSub, " (denormal)"});
    writer_.writeFormatted(Sink::ResultFile, layouts.fileXmax,
                           {" xmax:", xmax, "Emax =", layout.Emax});
    writer_.writeFormatted(Sink::ResultFile, layouts.fileXmin,
                           {" xmin:", xmin, xminSub, " (denormal)", "Emin =", layout.Emin});
}

template <class K>
void RangeSummary::legend() {
    writer_.writeFormatted(Sink::ResultFile, kLegendStart, {" bx: reprezentarea in format"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLine, {"  S: bit de semn"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLine, {"Exp: camp exponent"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLineThenEmpty, {"  T: camp semnificand"});
    // The only legend line that depends on the kind.
    writer_.writeFormatted(Sink::ResultFile, kLegendLine, {K::fractionLegend});
    writer_.writeFormatted(Sink::ResultFile, kLegendEmptyThenLine,
                           {"E_stocat  = exponentul cu deplasare; E = exponent;"});
    writer_.writeFormatted(Sink::ResultFile, kLegendTwoLines,
                           {"Sig = semnificand;", "(Fr = fractia in model)"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLineThenEmpty, {kLegendSeparator});
}

}  // namespace realbits::dialogue
