#include "dialogue/range_summary.h"

#include "report/kind_layout.h"

namespace realbits::dialogue {
namespace {

using textio::Layout;
using textio::Sink;

struct RangeLayouts {
    Layout consoleXmax;
    Layout consoleXmin;
    Layout fileXmax;
    Layout fileXmin;
};

const RangeLayouts kRange4{Layout("(a, 1pE11.3)"), Layout("(a, 1pE11.3, 4x,1pE11.3, a,/)"),
                           Layout("(a, 1pE11.3, t49,a,I4)"),
                           Layout("(a, 1pE11.3, 4x,1pE11.3,a, t49,a,I4/)")};
const RangeLayouts kRange8{Layout("(a, 1pD13.3)"), Layout("(a, 1pD13.3, 4x,1pD11.3, a,/)"),
                           Layout("(a, 1pD13.3, t53,a,I5)"),
                           Layout("(a, 1pD13.3, 4x,1pD11.3,a, t53,a,I5/)")};
const RangeLayouts kRange16{Layout("(a, 1pD13.3)"), Layout("(a, 1pD13.3, 4x,1pD11.3, a,/)"),
                            Layout("(a, 1pD13.3, t53,a,I6)"),
                            Layout("(a, 1pD13.3, 4x,1pD11.3,a, t53,a,I6/)")};

const Layout kLegendStart("(/,a)");
const Layout kLegendLine("(a)");
const Layout kLegendLineThenEmpty("(a,/)");
const Layout kLegendEmptyThenLine("(/, a)");
const Layout kLegendTwoLines("(a, /,a)");

constexpr std::string_view kLegendSeparator =
    "---------------------------------------------------------------";

}  // namespace

void RangeSummary::write(std::int32_t kind) {
    switch (kind) {
        case 4: {
            auto range = report::range4();
            rangeLines(kind, range.xmax, range.xmin, range.xminSub);
            break;
        }
        case 8: {
            auto range = report::range8();
            rangeLines(kind, range.xmax, range.xmin, range.xminSub);
            break;
        }
        default: {
            auto range = report::range16();
            rangeLines(kind, range.xmax, range.xmin, range.xminSub);
            break;
        }
    }
    legend(kind);
}

template <class T>
void RangeSummary::rangeLines(std::int32_t kind, T xmax, T xmin, T xminSub) {
    const report::KindLayout& layout = report::forKind(kind);
    const RangeLayouts& layouts = kind == 4 ? kRange4 : kind == 8 ? kRange8 : kRange16;
    writer_.writeFormatted(Sink::Console, layouts.consoleXmax, {" xmax:", xmax});
    writer_.writeFormatted(Sink::Console, layouts.consoleXmin,
                           {" xmin:", xmin, xminSub, " (denormal)"});
    writer_.writeFormatted(Sink::ResultFile, layouts.fileXmax,
                           {" xmax:", xmax, "Emax =", layout.Emax});
    writer_.writeFormatted(Sink::ResultFile, layouts.fileXmin,
                           {" xmin:", xmin, xminSub, " (denormal)", "Emin =", layout.Emin});
}

void RangeSummary::legend(std::int32_t kind) {
    writer_.writeFormatted(Sink::ResultFile, kLegendStart, {" bx: reprezentarea in format"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLine, {"  S: bit de semn"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLine, {"Exp: camp exponent"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLineThenEmpty, {"  T: camp semnificand"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLine,
                           {kind == 16 ? "xT = T ca real (pentru REAL(16))" : "iT = T ca intreg"});
    writer_.writeFormatted(Sink::ResultFile, kLegendEmptyThenLine,
                           {"E_stocat  = exponentul cu deplasare; E = exponent;"});
    writer_.writeFormatted(Sink::ResultFile, kLegendTwoLines,
                           {"Sig = semnificand;", "(Fr = fractia in model)"});
    writer_.writeFormatted(Sink::ResultFile, kLegendLineThenEmpty, {kLegendSeparator});
}

}  // namespace realbits::dialogue
