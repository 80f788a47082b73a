// The layout notation: a text such as "(a, 1pE11.3, 4x,1pE11.3,a, t49,a,I4/)", parsed once into
// a sequence of items that the record writer walks.
//
// Items: A, Aw, Iw[.m], Bw[.m], B, Ew.d[Ee], Dw.d, Fw.d, Gw.d[Ee]; kP (scale factor); Tn; nX;
// [n]/ (record end); \ (the last record goes without line end); n( ... ) (group). Blanks are
// ignored, letters may be of either case, and a width or minimum digit count written as <name>
// is computed when the statement runs: the statement supplies a value for each name.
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
