// The layout notation: a text such as "(a, 1pE11.3, 4x,1pE11.3,a, t49,a,I4/)", parsed once into
// a sequence of items that the record writer walks.
//
// Items: A, Aw, Iw[.m], Bw[.m], B, Ew.d[Ee], Dw.d, Fw.d, Gw.d[Ee]; kP (scale factor); Tn; nX;
// [n]/ (record end); \ (the last record goes without line end); n( ... ) (group). Blanks are
// ignored, letters may be of either case, and a width or minimum digit count written as <name>
// is computed when the statement runs: the statement supplies a value for each name.
//
// Worked examples: a layout text, the items it is parsed into, and what a write statement with it
// gives (records between quotes, "|" for a line end):
//   "(a, 1pE11.3, t49,a,I4)"      A 1P E11.3 T49 A I4; with " xmax:", the largest REAL(4),
//                                 "Emax =" and 127: " xmax:  3.403E+38", blanks up to column 48,
//                                 then "Emax = 127|"
//   "(a, 0pf36.33, a)"            A 0P F36.33 A: a scale factor in front of F is an item of its own
//   " ( A , 2 a3 ,1 P e 1 1 . 3 ) "  A A3 A3 1P E11.3: blanks anywhere, letters of either case
//   "(//,a,\)"                    1/ 1/ A \; with "ab": "|", "|", then "ab" on a line left open
//   "(8(a8,a1,\))"                a group: 8( A8 A1 \ ); with "00111111" and " ": "00111111 " on
//                                 a line left open (the statement ends where its items do)
//   "(a,/)"                       with "ab": "ab|" and an empty record "|" (the / after the last
//                                 item is carried out)
//   "(a, 2(a1, a))"               with h 1 a 2 b 3 c: "h1a2b|" then, going back to the group at
//                                 the final ")", "3c|"
//   "(a,E23.16, a,f20.16,a)"      with "Sig =", 0.5 and ";": "Sig = 0.5000000000000000E+00;|"
//                                 (the items end at F20.16)
//   "(a,I<wT>)"                   A I<wT>; with "iT:", 2097152 and wT = 7: "iT:2097152|"
// and "(a", "(I)", "(E11)" or "(0a)" are not layouts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace realbits::textio {

struct LayoutItem {
    enum class Kind { Data, Scale, Tab, Skip, RecordEnd, NoAdvance, GroupOpen, GroupClose };

    Kind kind;
    char letter = 0;         // Data: 'A', 'I', 'B', 'E', 'D', 'F' or 'G'
    int w = -1;              // Data: width; -1 when not given
    int d = 0;               // Data: digits after the point
    int m = -1;              // Data: minimum digits; -1 when not given
    int e = 0;               // Data: exponent digits; 0 when not given
    bool wholeText = false;  // Data: A without a width, which writes a text as it stands
    bool wComputed = false;
    bool mComputed = false;
    int wName = -1;  // Data: index of a computed w's name in Layout::widthNames()
    int mName = -1;  // Data: index of a computed m's name
    int count = 1;   // Scale: k; Tab: column; Skip: columns; RecordEnd and GroupOpen: repeat count
    int match = -1;  // GroupOpen: index of its GroupClose, and the other way round
};

class Layout {
  public:
    // Parses a layout text; a text that is not a layout is a fault of the program (it throws
    // std::invalid_argument, naming the text).
    explicit Layout(std::string_view text);

    const std::vector<LayoutItem>& items() const { return items_.empty() ? steps_ : items_; }
    // Where the walk resumes when the final ")" is reached with items left: the last group of
    // the outer level, or the start.
    int revertIndex() const { return revertIndex_; }
    bool hasDataItems() const { return hasData_; }
    // The names of the computed widths, each once, in the order of their first appearance.
    const std::vector<std::string>& widthNames() const { return widthNames_; }
    const std::string& text() const { return text_; }

    // The items as the record writer walks them, decided once here: the same, except that a
    // group of few items is written out as its copies (the "8(a8,a1,\)" of the bit groups
    // becomes 24 items), and where the walk goes back to among them at the final ")".
    const std::vector<LayoutItem>& steps() const { return steps_; }
    int stepRevertIndex() const { return stepRevertIndex_; }
    // Whether the layout moves in its record (T or X): otherwise each field follows the last.
    bool positions() const { return positions_; }
    // Whether the steps hold only A items without a computed width, record ends, "\" and scale
    // factors (no group, T or X); and how many data items they have. A statement of no more
    // texts than that goes through such a layout in one pass.
    bool textsOnly() const { return textsOnly_; }
    std::size_t dataSteps() const { return dataSteps_; }
    // Such a layout as its texts' widths and what stands between them: the first entry holds the
    // steps before the first data item (its width unused), each further one a data item and the
    // steps after it up to the next one or the end. Of those steps only the line ends count and
    // whether a "\" is among them (a scale factor changes no text).
    struct TextField {
        int w = -1;
        int lineEnds = 0;
        bool noAdvance = false;
    };
    const std::vector<TextField>& textFields() const { return textFields_; }

  private:
    std::string text_;
    std::vector<LayoutItem> items_;  // empty when the layout has no group: the steps serve
    std::vector<std::string> widthNames_;
    int revertIndex_ = 0;
    bool hasData_ = false;
    std::vector<LayoutItem> steps_;
    int stepRevertIndex_ = 0;
    bool positions_ = false;
    bool textsOnly_ = false;
    std::size_t dataSteps_ = 0;
    std::vector<TextField> textFields_;  // for a layout of texts only
};

}  // namespace realbits::textio
